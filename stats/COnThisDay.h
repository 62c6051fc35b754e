// The entries of one month and day across the years, newest first: what "この日の日記" lists and
// `marlune-cli onthisday` prints.
#pragma once

#include "store/CDiaryStore.h"

#include <QString>
#include <QStringList>
#include <vector>

class CCheckHoliday;

struct OnThisDayItem {
    DiaryDate date;
    int yearsAgo = 0;       // the active year minus the entry's: 0 this year, negative for later years
    int weekday = 0;        // 1 Monday ... 7 Sunday
    QString holiday;        // empty on a working day
    bool isHoliday = false; // a rule may name a holiday with an empty name
    QString title;
    EntryColours colours;
    QString excerpt;         // the body's first non-empty lines, joined by "\n"
    QStringList attachments; // names in file order
    bool operator==(const OnThisDayItem&) const = default;
};

class COnThisDay
{
public:
    struct Options {
        // On 29 February, also 28 February of the years that have no 29th.
        bool feb28InOtherYears = false;
        int excerptLines = 3;
        int excerptChars = 200; // the excerpt is cut here, lines included
    };

    // Every day entry dated `month`/`day` in any year, newest first. `active` is the date the list is
    // for; it sets month and day and the years ago. An entry with no title, body or attachment is
    // left out: a head saved empty is not a year the user wrote in. `holidays` may be null.
    static std::vector<OnThisDayItem> List(CDiaryStore& store, const DiaryDate& active,
                                           const CCheckHoliday* holidays, const Options& options);
    static std::vector<OnThisDayItem> List(CDiaryStore& store, const DiaryDate& active,
                                           const CCheckHoliday* holidays)
    {
        return List(store, active, holidays, Options{});
    }

    // The first `lines` non-empty lines of `body` (CR LF, CR or LF), trimmed, at most `chars` long.
    static QString Excerpt(const QString& body, int lines, int chars);
};
