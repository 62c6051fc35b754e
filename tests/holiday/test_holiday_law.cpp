// The shipped holiday.xml against Japan's national holidays as the holiday law and its amendments
// give them, every year from 1948 to 2099. The expected days are derived here from the law's own
// rules, written down independently of the program's reader.
#include "holiday/CCheckHoliday.h"

#include <QDate>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int kVernal = -1;
constexpr int kAutumnal = -2;

// name, first and last year, month, and the day: a date, kVernal / kAutumnal, or (with week > 0)
// the week-th Monday. A first year of 1948 means from the law's start on 20 July 1948.
struct LawDay {
    const char* name;
    int from, to, month, day, week;
};

// clang-format off
const LawDay kLaw[] = {
    {"元日", 1949, 9999, 1, 1, 0},
    {"成人の日", 1949, 1999, 1, 15, 0},          {"成人の日", 2000, 9999, 1, 0, 2},
    {"建国記念の日", 1967, 9999, 2, 11, 0},
    {"天皇誕生日", 1949, 1988, 4, 29, 0},        {"天皇誕生日", 1989, 2018, 12, 23, 0},
    {"天皇誕生日", 2020, 9999, 2, 23, 0},
    {"春分の日", 1949, 9999, 3, kVernal, 0},
    {"みどりの日", 1989, 2006, 4, 29, 0},        {"昭和の日", 2007, 9999, 4, 29, 0},
    {"憲法記念日", 1949, 9999, 5, 3, 0},
    {"みどりの日", 2007, 9999, 5, 4, 0},
    {"こどもの日", 1949, 9999, 5, 5, 0},
    {"海の日", 1996, 2002, 7, 20, 0},            {"海の日", 2003, 2019, 7, 0, 3},
    {"海の日", 2020, 2020, 7, 23, 0},            {"海の日", 2021, 2021, 7, 22, 0},
    {"海の日", 2022, 9999, 7, 0, 3},
    {"山の日", 2016, 2019, 8, 11, 0},            {"山の日", 2020, 2020, 8, 10, 0},
    {"山の日", 2021, 2021, 8, 8, 0},             {"山の日", 2022, 9999, 8, 11, 0},
    {"敬老の日", 1966, 2002, 9, 15, 0},          {"敬老の日", 2003, 9999, 9, 0, 3},
    {"秋分の日", 1948, 9999, 9, kAutumnal, 0},
    {"体育の日", 1966, 1999, 10, 10, 0},         {"体育の日", 2000, 2019, 10, 0, 2},
    {"スポーツの日", 2020, 2020, 7, 24, 0},      {"スポーツの日", 2021, 2021, 7, 23, 0},
    {"スポーツの日", 2022, 9999, 10, 0, 2},
    {"文化の日", 1948, 9999, 11, 3, 0},
    {"勤労感謝の日", 1948, 9999, 11, 23, 0},
    {"皇太子明仁親王の結婚の儀", 1959, 1959, 4, 10, 0},
    {"昭和天皇の大喪の礼", 1989, 1989, 2, 24, 0},
    {"即位礼正殿の儀", 1990, 1990, 11, 12, 0},
    {"皇太子徳仁親王の結婚の儀", 1993, 1993, 6, 9, 0},
    {"天皇の即位の日", 2019, 2019, 5, 1, 0},
    {"即位礼正殿の儀", 2019, 2019, 10, 22, 0},
};
// clang-format on

// Substitute holidays from the amendment in force on 12 April 1973; citizens' holidays from the one
// in force on 27 December 1985; from 2007 a substitute goes to the first day that is no holiday.
const QDate kSubstitutesFrom(1973, 4, 12);
const QDate kCitizensFrom(1985, 12, 27);
const int kNextFreeDayFrom = 2007;

// The equinox days as the standard approximation gives them (which the announced days follow
// throughout 1948..2099).
int EquinoxDay(int year, bool autumnal)
{
    const double base = year <= 1979 ? (autumnal ? 23.2588 : 20.8357) : (autumnal ? 23.2488 : 20.8431);
    const int leapShift = year <= 1979 ? (year - 1983) / 4 : (year - 1980) / 4; // truncated toward 0
    return int(std::trunc(base + 0.242194 * (year - 1980) - leapShift));
}

std::map<QDate, std::string> Expected(int year)
{
    std::map<QDate, std::string> days; // the law's own days
    for (const LawDay& law : kLaw) {
        if (year < law.from || year > law.to)
            continue;
        QDate date;
        if (law.week > 0) {
            const QDate first(year, law.month, 1);
            date = first.addDays((8 - first.dayOfWeek()) % 7 + 7 * (law.week - 1));
        } else if (law.day == kVernal || law.day == kAutumnal) {
            date = QDate(year, law.month, EquinoxDay(year, law.day == kAutumnal));
        } else {
            date = QDate(year, law.month, law.day);
        }
        if (date >= QDate(1948, 7, 20))
            days.emplace(date, law.name);
    }
    std::map<QDate, std::string> all = days;
    for (const auto& [date, name] : days) {
        if (date.dayOfWeek() != Qt::Sunday || date < kSubstitutesFrom)
            continue;
        QDate substitute = date.addDays(1);
        if (year >= kNextFreeDayFrom) {
            while (days.count(substitute))
                substitute = substitute.addDays(1);
        }
        all.emplace(substitute, "振替休日");
    }
    for (const auto& [date, name] : days) {
        const QDate between = date.addDays(1);
        if (between >= kCitizensFrom && between.dayOfWeek() != Qt::Sunday && !all.count(between) &&
            days.count(date.addDays(2)))
            all.emplace(between, "国民の休日");
    }
    return all;
}

TEST(HolidayLaw, EveryYearFrom1948To2099IsExact)
{
    CCheckHoliday holidays;
    ASSERT_TRUE(holidays.Load(QStringLiteral(MARLUNE_HOLIDAY_XML)));
    int substitutesBefore1973 = 0;
    for (int year = 1948; year <= 2099; ++year) {
        std::vector<std::string> expected;
        for (const auto& [date, name] : Expected(year)) {
            if (date.year() == year)
                expected.push_back(date.toString(Qt::ISODate).toStdString() + ' ' + name);
        }
        std::vector<std::string> listed;
        for (const QString& line : holidays.ListYear(year)) {
            listed.push_back(line.toStdString());
            if (year < 1973 && line.contains(QStringLiteral("振替休日")))
                ++substitutesBefore1973;
        }
        EXPECT_EQ(listed, expected) << year;
    }
    EXPECT_EQ(substitutesBefore1973, 0);
}

// Spot checks of the derivation above against days everyone remembers.
TEST(HolidayLaw, TheDerivationGivesTheKnownDays)
{
    const auto at = [](int y, int m, int d) {
        const auto days = Expected(y);
        const auto it = days.find(QDate(y, m, d));
        return it == days.end() ? std::string() : it->second;
    };
    EXPECT_EQ(at(1973, 4, 30), "振替休日"); // the first substitute holiday
    EXPECT_EQ(at(1972, 5, 4), "");          // before substitutes and citizens' holidays
    EXPECT_EQ(at(1987, 5, 4), "振替休日");
    EXPECT_EQ(at(1988, 5, 4), "国民の休日"); // the first citizens' holiday
    EXPECT_EQ(at(1960, 3, 20), "春分の日");
    EXPECT_EQ(at(1979, 9, 24), "秋分の日");
    EXPECT_EQ(at(2008, 5, 6), "振替休日");    // after two holidays in a row
    EXPECT_EQ(at(2009, 9, 22), "国民の休日"); // between 敬老の日 and 秋分の日
    EXPECT_EQ(at(2015, 9, 22), "国民の休日");
    EXPECT_EQ(at(2019, 4, 30), "国民の休日");
    EXPECT_EQ(at(2019, 5, 2), "国民の休日");
    EXPECT_EQ(at(2021, 8, 9), "振替休日");
    EXPECT_EQ(at(2026, 9, 22), "国民の休日");
    EXPECT_EQ(at(2030, 3, 20), "春分の日");
    EXPECT_EQ(at(2032, 9, 21), "国民の休日");
}

} // namespace
