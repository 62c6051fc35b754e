/*
 * Collects what was written on one month and day across the years, ready for display. List walks
 * the store once, groups the matching record ids by date, sorts the groups newest year first, and
 * only then reads the records and builds the items. Matches decides which dates belong, and
 * Excerpt shortens each body. The walk and the later reads share one read session, because the ids
 * gathered in the first are used in the second.
 */
#include "stats/COnThisDay.h"

#include "holiday/CCheckHoliday.h"

#include <QDate>
#include <algorithm>
#include <optional>

namespace
{
// Whether `d` is one of the days the list for `month`/`day` shows.
bool Matches(const DiaryDate& d, int month, int day, bool feb28InOtherYears)
{
    if (d.day == 0)
        return false; // month and year notes are not day entries
    if (d.month == month && d.day == day)
        return true;
    // An active date of 29 February also takes 28 February, but only from years without a 29th: 28
    // February 2023 matches, 28 February 2024 does not. So a year gives at most one valid matching
    // date.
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
        // Steps over one break character. In CR LF the LF then starts an empty line, which is
        // dropped, so the pair needs no case of its own.
        start = end + 1;
    }
    QString text = kept.join(QLatin1Char('\n'));
    // The limit counts UTF-16 units, the joining line breaks included.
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
    // A range check only: 29 February passes whatever the active year is.
    if (active.month < 1 || active.month > 12 || active.day < 1 || active.day > 31)
        return items;
    // The walk sees each record's kind and date without reading it; only the matching days' records
    // are read, by the ids the walk met (a look-up by date would search the file again for each).
    // Attachments count: a day with only a picture is a day kept.
    struct Found {
        DiaryDate date;
        std::optional<RecordId> head, body;
        std::vector<RecordId> attachments; // in file order
    };
    std::vector<Found> found;
    CDiaryStore::CReadSession session(store);
    for (const WalkedRecord& r :
         session.Records({RecordKind::EntryHead, RecordKind::PlainBody, RecordKind::Attachment})) {
        if (!Matches(r.date, active.month, active.day, options.feb28InOtherYears))
            continue;
        auto f = std::find_if(found.begin(), found.end(), [&](const Found& x) { return x.date == r.date; });
        if (f == found.end())
            f = found.insert(found.end(), Found{r.date, std::nullopt, std::nullopt, {}});
        // A second head or body for the same date replaces the first, while attachments add up.
        if (r.kind == RecordKind::EntryHead)
            f->head = r.id;
        else if (r.kind == RecordKind::PlainBody)
            f->body = r.id;
        else if (r.kind == RecordKind::Attachment)
            f->attachments.push_back(r.id);
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.date.year > b.date.year; });

    for (const Found& f : found) {
        const DiaryDate& d = f.date;
        OnThisDayItem item;
        item.date = d;
        EntryHeadFields head;
        if (f.head && session.ReadEntryHead(*f.head, &head)) {
            item.title = head.title;
            item.colours = head.colours;
        }
        if (f.body) {
            if (const auto bytes = session.ReadBodyBytes(*f.body)) {
                // Two bytes make one unit, so an odd last byte is ignored.
                QString body = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes->constData()),
                                                  bytes->size() / 2);
                if (const qsizetype nul = body.indexOf(QChar(0)); nul >= 0)
                    body.truncate(nul);
                item.excerpt = Excerpt(body, options.excerptLines, options.excerptChars);
            }
        }
        for (const RecordId& a : f.attachments) {
            QString name;
            int number = 0;
            if (session.ReadAttachmentName(a, &name, &number))
                item.attachments.append(name);
        }
        // Judged on what was read: a body of blank lines has an empty excerpt, and a record that
        // could not be read adds nothing, so neither keeps a day in the list.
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
