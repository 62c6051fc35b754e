/*
 * Turns each end of the period into a text key of year, month and day. KeyOf checks one end and
 * fills what was left empty, with "00" at the start and "99" at the end: 2024 alone runs from
 * "20240000" to "20249999", which takes in the whole year and its notes.
 */
#include "app/ExportPeriod.h"

#include "res/MarluneStrings.h"

#include <QDate>

namespace
{
constexpr int kFirstYear = 1900;

// One end of the period; `fill` is what stands for an empty month or day ("00" or "99").
bool KeyOf(const QString& year, const QString& month, const QString& day, int firstField, const QString& fill,
           ExportPeriodResult& r, QString* key)
{
    auto fail = [&](int id, int offset) {
        r.messageId = id;
        // The end's fields start at 3, so a wrong end month gives 3 + 1 = 4.
        r.field = firstField + offset;
        return false;
    };
    // Non-numeric text counts as 0, as the dialog's number edits read it.
    if (year.isEmpty())
        return fail(Str::EnterYear, 0);
    const int y = year.toInt();
    if (y < kFirstYear)
        return fail(Str::YearFrom1900, 0);
    if (month.isEmpty()) {
        if (!day.isEmpty())
            return fail(Str::EnterMonth, 1);
        *key = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0')) + fill + fill;
        return true;
    }
    const int m = month.toInt();
    if (m < 1 || m > 12)
        return fail(Str::WrongMonth, 1);
    const QString yearMonth =
        QStringLiteral("%1%2").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
    if (day.isEmpty()) {
        *key = yearMonth + fill;
        return true;
    }
    const int d = day.toInt();
    if (d < 1 || d > QDate(y, m, 1).daysInMonth())
        return fail(Str::WrongDay, 2);
    *key = yearMonth + QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
    return true;
}
} // namespace

ExportPeriodResult CheckExportPeriod(const std::array<QString, 6>& texts)
{
    ExportPeriodResult r;
    std::array<QString, 6> t;
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = texts[i].trimmed();
    // Stays as it is when the end year is empty, since KeyOf is then not called for the end.
    QString from, to = QStringLiteral("99999999");
    if (!KeyOf(t[0], t[1], t[2], 0, QStringLiteral("00"), r, &from))
        return r;
    if (!t[3].isEmpty() && !KeyOf(t[3], t[4], t[5], 3, QStringLiteral("99"), r, &to))
        return r;
    // Zero-padded keys sort as text in date order: "20240500" comes before "20240501".
    if (from > to) {
        r.messageId = Str::StartAfterEnd;
        r.field = 0;
        return r;
    }
    r.fromKey = from;
    r.toKey = to;
    return r;
}
