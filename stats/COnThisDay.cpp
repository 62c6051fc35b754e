#include "stats/COnThisDay.h"

#include "holiday/CCheckHoliday.h"

#include <QDate>
#include <algorithm>

namespace
{
// Whether `d` is one of the days the list for `month`/`day` shows.
bool Matches(const DiaryDate& d, int month, int day, bool feb28InOtherYears)
{
    if (d.day == 0)
        return false; // month and year notes are not day entries
    if (d.month == month && d.day == day)
        return true;
    return feb28InOtherYears && month == 2 && day == 29 && d.month == 2 && d.day == 28 &&
           !DiaryDate::IsLeapYear(d.year);
}
} // namespace

QString COnThisDay::Excerpt(const QString& body, int lines, int chars)
{
    QStringList kept;
    qsizetype start = 0;
    while (start < body.size() && kept.size() < lines) {
        qsizetype end = start;
        while (end < body.size() && body[end] != QLatin1Char('\r') && body[end] != QLatin1Char('\n'))
            ++end;
        const QString line = body.mid(start, end - start).trimmed();
        if (!line.isEmpty())
            kept.append(line);
        start = end + 1;
    }
    QString text = kept.join(QLatin1Char('\n'));
    if (text.size() > chars) {
        qsizetype cut = chars;
        if (cut > 0 && text[cut - 1].isHighSurrogate())
            --cut; // never half a character
        text.truncate(cut);
    }
    return text;
}

std::vector<OnThisDayItem> COnThisDay::List(CDiaryStore& store, const DiaryDate& active,
                                            const CCheckHoliday* holidays, const Options& options)
{
    std::vector<OnThisDayItem> items;
    if (active.month < 1 || active.month > 12 || active.day < 1 || active.day > 31)
        return items;
    // The walk sees each record's kind and date without reading it; only the matching days are read.
    // Attachments count: a day with only a picture is a day kept.
    const CDiaryStore::CReadSession session(store);
    std::vector<DiaryDate> dates;
    for (const WalkedRecord& r :
         session.Records({RecordKind::EntryHead, RecordKind::PlainBody, RecordKind::Attachment}))
        if (Matches(r.date, active.month, active.day, options.feb28InOtherYears) &&
            std::find(dates.begin(), dates.end(), r.date) == dates.end())
            dates.push_back(r.date);
    std::sort(dates.begin(), dates.end(),
              [](const DiaryDate& a, const DiaryDate& b) { return a.year > b.year; });

    for (const DiaryDate& d : dates) {
        OnThisDayItem item;
        item.date = d;
        EntryHeadFields head;
        if (store.ReadEntryHead(d, &head)) {
            item.title = head.title;
            item.colours = head.colours;
        }
        item.excerpt = Excerpt(store.ReadPlainBodyText(d), options.excerptLines, options.excerptChars);
        for (const AttachmentInfo& a : store.ListAttachments(d))
            item.attachments.append(a.name);
        if (item.title.trimmed().isEmpty() && item.excerpt.isEmpty() && item.attachments.isEmpty())
            continue;
        item.yearsAgo = active.year - d.year;
        const QDate qd(d.year, d.month, d.day);
        item.weekday = qd.dayOfWeek();
        if (holidays) {
            if (const std::optional<QString> name = holidays->HolidayName(qd)) {
                item.isHoliday = true;
                item.holiday = *name;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}
