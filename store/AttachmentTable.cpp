/*
 * Turns attachments into plain rows, sums chosen rows into totals with a rate of space saved, and
 * formats dates, numbers and that rate as text, keeping no state between calls.
 */
#include "store/AttachmentTable.h"

#include <QLocale>
#include <algorithm>

ManagedRow RowOf(const DatedAttachment& a)
{
    ManagedRow row;
    row.date = a.date;
    row.name = a.info.name;
    row.size = a.info.fileSize;
    row.stored = a.info.compressed ? a.info.storedSize : a.info.fileSize;
    row.number = a.info.number;
    return row;
}

QString ManagedDateText(const DiaryDate& d)
{
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString text = QStringLiteral("%1年").arg(d.year, 4, 10, QLatin1Char('0'));
    if (d.month != 0)
        text += two(d.month) + QStringLiteral("月");
    // The month is tested again so that a day without a month is dropped: 2024, 0, 5 gives only
    // the year.
    if (d.month != 0 && d.day != 0)
        text += two(d.day) + QStringLiteral("日");
    return text;
}

QString GroupedNumber(uint64_t n)
{
    // The fixed English locale keeps the comma whatever the user's locale is.
    return QLocale(QLocale::English).toString(qulonglong(n));
}

QString AttachmentTotals::RateText() const
{
    return QStringLiteral("%1.%2").arg(rateTenths / 10).arg(rateTenths % 10);
}

// Truncating the quotient rounds the saving up: 1000 stored of 3000 gives 333, so 667 tenths.
AttachmentTotals TotalsOf(const std::vector<ManagedRow>& rows, const std::vector<int>& indices)
{
    AttachmentTotals t;
    const auto add = [&](const ManagedRow& r) {
        t.size += r.size;
        t.stored += r.stored;
    };
    // Indices out of range are skipped, and a repeated one counts twice.
    if (indices.empty())
        for (const ManagedRow& r : rows)
            add(r);
    else
        for (int i : indices)
            if (i >= 0 && size_t(i) < rows.size())
                add(rows[size_t(i)]);
    // A stored size above the original (incompressible data in a larger stream) saves nothing.
    if (t.size > 0)
        t.rateTenths = 1000 - int(std::min<uint64_t>(t.stored * 1000 / t.size, 1000));
    return t;
}
