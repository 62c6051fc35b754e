// The same day across the years and the diary in numbers: what the この日 and 統計 windows show.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "holiday/CCheckHoliday.h"
#include "stats/CDiaryStatistics.h"
#include "stats/COnThisDay.h"

#include <QDate>
#include <QJsonArray>

namespace
{
// "MM-DD": exactly five characters, a month and a day that month can have in a leap year.
DiaryDate ParseMonthDay(const QString& text, int year)
{
    // The length is checked first, which keeps the fixed indexes up to 4 below inside the text.
    if (text.size() != 5 || text[2] != QLatin1Char('-'))
        throw UsageError(text);
    // isDigit also accepts digits of other scripts, such as full-width ones; the comparison with
    // '9' turns those away.
    for (int k : {0, 1, 3, 4})
        if (!text[k].isDigit() || text[k].unicode() > '9')
            throw UsageError(text);
    const int month = ParseNumber(text.left(2), 1, 12);
    // The year 2000 is a leap year, so 02-29 passes and 02-30 does not, whatever the current year.
    // The result can therefore be 29 February of a year that has none. The month is already known
    // to be 1 to 12 when DaysInMonth gets it.
    const int day = ParseNumber(text.mid(3), 1, DiaryDate::DaysInMonth(2000, month));
    return DiaryDate{year, month, day};
}

// Prints one JSON line per item of COnThisDay::List. An empty list prints nothing and still
// returns 0, unlike a search without hits.
int OnThisDay(CCliContext& c, QStringList args)
{
    COnThisDay::Options options;
    options.feb28InOtherYears = TakeFlag(args, QStringLiteral("--feb28"));
    // Read once, so that the year and the default month and day come from the same date even
    // around midnight.
    const QDate today = QDate::currentDate();
    DiaryDate active{today.year(), today.month(), today.day()};
    if (!args.isEmpty())
        active = ParseMonthDay(args.takeFirst(), today.year());
    ExpectNoMore(args);
    // Without the holiday rules the list is still worth having; the days just carry no holiday.
    CCheckHoliday holidays;
    const bool haveHolidays = holidays.Load(CCheckHoliday::ProgramFolderPath());
    CDiaryStore& s = c.OpenStore(true);
    for (const OnThisDayItem& i : COnThisDay::List(s, active, haveHolidays ? &holidays : nullptr, options)) {
        QJsonObject o;
        o[QStringLiteral("date")] = i.date.DashText();
        o[QStringLiteral("years_ago")] = i.yearsAgo;
        o[QStringLiteral("weekday")] = i.weekday;
        // Null marks a day that is no holiday; the key stays, so each line has the same set of
        // keys.
        o[QStringLiteral("holiday")] = i.isHoliday ? QJsonValue(i.holiday) : QJsonValue();
        o[QStringLiteral("title")] = i.title;
        o[QStringLiteral("title_colour_rgb")] = ColourText(i.colours.titleColour);
        o[QStringLiteral("excerpt")] = i.excerpt;
        o[QStringLiteral("attachments")] = QJsonArray::fromStringList(i.attachments);
        PrintJson(o);
    }
    return 0;
}

// The caller must pass an n no larger than the array behind the pointer, as nothing here can check
// it. The array keeps the order of the counts.
QJsonArray Counts(const int* counts, int n)
{
    QJsonArray a;
    for (int k = 0; k < n; ++k)
        a.append(counts[k]);
    return a;
}

int Stats(CCliContext& c, QStringList args)
{
    const QString yearText = TakeOption(args, QStringLiteral("--year"));
    const bool withDays = TakeFlag(args, QStringLiteral("--days"));
    ExpectNoMore(args);
    // 0 stands for no --year, and the lower limit of 1900 keeps a typed year from being taken for
    // it. Further down it is printed as null.
    const int year = yearText.isNull() ? 0 : ParseNumber(yearText, 1900, 9999);
    CDiaryStore& s = c.OpenStore(true);
    CDiaryStatistics statistics(s);
    const DiaryFigures f = statistics.Compute(year, QDate::currentDate());
    // QJsonObject keeps its keys sorted, so the order of these assignments does not set the order
    // of the output.
    QJsonObject o;
    o[QStringLiteral("year")] = year == 0 ? QJsonValue() : QJsonValue(year);
    o[QStringLiteral("days_written")] = f.daysWritten;
    o[QStringLiteral("days_in_period")] = f.daysInPeriod;
    o[QStringLiteral("share")] = f.share;
    o[QStringLiteral("longest_run")] = f.longestRun;
    // With a longest run of 0 there is no last day to name, so null is written instead of a date.
    o[QStringLiteral("longest_run_end")] =
        f.longestRun ? QJsonValue(f.longestRunEnd.DashText()) : QJsonValue();
    o[QStringLiteral("current_run")] = f.currentRun;
    o[QStringLiteral("characters")] = qint64(f.characters);
    o[QStringLiteral("entries_with_pictures")] = f.entriesWithPictures;
    o[QStringLiteral("pictures")] = f.pictures;
    o[QStringLiteral("most_written_month")] = f.mostWrittenMonth;
    o[QStringLiteral("most_written_weekday")] = f.mostWrittenWeekday;
    o[QStringLiteral("days_per_month")] = Counts(f.daysPerMonth.data(), 12);
    o[QStringLiteral("days_per_weekday")] = Counts(f.daysPerWeekday.data(), 7);
    // Without --days the key is left out altogether, not written as null or as an empty array.
    if (withDays) {
        QJsonArray days;
        for (const DayLength& d : f.days)
            days.append(QJsonObject{{QStringLiteral("date"), d.date.DashText()},
                                    {QStringLiteral("chars"), qint64(d.chars)}});
        o[QStringLiteral("days")] = days;
    }
    PrintJson(o);
    return 0;
}

// The second string is the usage line that main prints for "onthisday --help" and after a usage
// error, so it has to follow the options OnThisDay takes.
const RegisterCommand kOnThisDay("onthisday", "onthisday [MM-DD] [--feb28]", OnThisDay);
const RegisterCommand kStats("stats", "stats [--year YEAR] [--days]", Stats);
} // namespace
