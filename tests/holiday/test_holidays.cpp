// The holiday rules: reading holiday.xml, the rule kinds, the derived holidays, and the shipped file
// against Japan's official holiday calendar.
#include "holiday/CCheckHoliday.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Lists of lines are compared as UTF-8 so that a failure prints them readably.
std::vector<std::string> Utf8(const QStringList& lines)
{
    std::vector<std::string> list;
    for (const QString& line : lines)
        list.push_back(line.toStdString());
    return list;
}

// Turns the literals of a case table into strings, so that comparing them with a listing compares
// the text and not the pointers.
std::vector<std::string> Lines(const std::vector<const char*>& lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}

std::string Num(int value)
{
    return std::to_string(value);
}

// Builds one complete rule. `extra` carries the child that depends on the kind: a day for kind 1,
// a week for kind 2, nothing for the equinox kinds 3 and 4. The name goes in unescaped, so it must
// not contain XML special characters.
std::string Element(int from, int to, const std::string& name, int month, int kind, const std::string& extra)
{
    return "<holiday><fromYear>" + Num(from) + "</fromYear><toYear>" + Num(to) + "</toYear><name>" + name +
           "</name><month>" + Num(month) + "</month><kind>" + Num(kind) + "</kind>" + extra + "</holiday>";
}

// A fixed date that applies in one year only.
std::string Fixed(int year, int month, int day, const std::string& name = "H")
{
    return Element(year, year, name, month, 1, "<day>" + Num(day) + "</day>");
}

// Kind 2 is the week-th Monday of a month: year 2024, month 1, week 2 gives 8 January.
std::string Monday(int year, int month, int week)
{
    return Element(year, year, "M", month, 2, "<week>" + Num(week) + "</week>");
}

// Kinds 3 and 4 compute their own day, so these rules carry no day or week, but they still need a
// month from 1 to 12.
std::string Equinoxes(int from, int to)
{
    return Element(from, to, "Vernal", 3, 3, "") + Element(from, to, "Autumnal", 9, 4, "");
}

// The default folder is evaluated at each call, so files written without a `dir` do not overwrite
// one another. The file is closed when the function ends, which puts the content on disk before
// the caller loads it.
QString WriteFile(const QByteArray& content, const QString& dir = testenv::NewDir())
{
    const QString path = QDir(dir).filePath(QStringLiteral("holiday.xml"));
    QFile file(path);
    // EXPECT is used because ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// The root gets no period attributes here. Tests that need a bounded period write their own root
// element.
QString WriteRules(const std::string& elements)
{
    return WriteFile(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<holidays>") +
                     QByteArray::fromStdString(elements) + QByteArray("</holidays>\n"));
}

// A failed load marks the test failed but still returns the object, which then holds no rules.
CCheckHoliday LoadRules(const std::string& elements)
{
    CCheckHoliday holidays;
    EXPECT_TRUE(holidays.Load(WriteRules(elements)));
    return holidays;
}

// ---- Rule kinds and derived holidays: the whole year list is compared, so extras show up too.

struct YearCase {
    const char* label;
    std::string rules;
    int year;
    // The complete output of ListYear in date order, each line an ISO date, a space and the name.
    std::vector<const char*> expected;
};

// googletest finds this by the type of its argument and uses it to describe a failing case by its
// label instead of its raw bytes.
void PrintTo(const YearCase& c, std::ostream* os)
{
    *os << c.label;
}

class HolidayYear : public testing::TestWithParam<YearCase>
{
};

TEST_P(HolidayYear, ListsExactlyTheExpectedDays)
{
    const YearCase& c = GetParam();
    EXPECT_EQ(Utf8(LoadRules(c.rules).ListYear(c.year)), Lines(c.expected));
}

// A substitute moves past holidays in a row: 3 May 2020 is a Sunday and 4 and 5 May are taken, so
// it falls on 6 May. With 4 May free it lands there, before a citizens' holiday could claim the
// day. In 2025, 4 May is itself a Sunday and stays plain between two holidays. In February 2024
// the substitute on the 12th and the holiday on the 14th do not make the 13th a holiday. February
// 2024 has Mondays on 5, 12, 19 and 26, so a fifth one gives nothing.
const YearCase kYearCases[] = {
    {"EquinoxesOf2024",
     Equinoxes(2000, 2100),
     2024,
     {"2024-03-20 Vernal", "2024-09-22 Autumnal", "2024-09-23 振替休日"}},
    // The leap correction rounds down for years before 2000; truncating it lost a day.
    {"EquinoxesOf1999",
     Equinoxes(1900, 2099),
     1999,
     {"1999-03-21 Vernal", "1999-03-22 振替休日", "1999-09-23 Autumnal"}},
    {"EquinoxesOf1979", Equinoxes(1900, 2099), 1979, {"1979-03-21 Vernal", "1979-09-24 Autumnal"}},
    {"SecondMonday", Monday(2024, 1, 2), 2024, {"2024-01-08 M"}},
    {"FifthMondayWhereThereIsOne", Monday(2024, 4, 5), 2024, {"2024-04-29 M"}},
    {"FifthMondayOfAFourMondayMonth", Monday(2024, 2, 5), 2024, {}},
    {"MondayZeroAndBelow", Monday(2024, 3, 0) + Monday(2024, 3, -1), 2024, {}},
    {"ImpossibleFixedDates",
     Fixed(2023, 4, 31) + Fixed(2023, 2, 29) + Fixed(2023, 2, 30) + Fixed(2023, 6, 0),
     2023,
     {}},
    {"LeapDay", Fixed(2024, 2, 29), 2024, {"2024-02-29 H"}},
    {"OneYearRuleBefore", Fixed(2020, 6, 1), 2019, {}},
    {"OneYearRuleIn", Fixed(2020, 6, 1), 2020, {"2020-06-01 H"}},
    {"OneYearRuleAfter", Fixed(2020, 6, 1), 2021, {}},
    {"FromAfterToNeverApplies", Element(2021, 2020, "H", 6, 1, "<day>1</day>"), 2020, {}},
    {"SubstituteAfterSunday", Fixed(2020, 5, 3), 2020, {"2020-05-03 H", "2020-05-04 振替休日"}},
    {"SubstituteSkipsARunOfHolidays",
     Fixed(2020, 5, 3) + Fixed(2020, 5, 4) + Fixed(2020, 5, 5),
     2020,
     {"2020-05-03 H", "2020-05-04 H", "2020-05-05 H", "2020-05-06 振替休日"}},
    {"SubstituteFillsTheGapBeforeCitizens",
     Fixed(2020, 5, 3) + Fixed(2020, 5, 5),
     2020,
     {"2020-05-03 H", "2020-05-04 振替休日", "2020-05-05 H"}},
    {"SubstituteIntoNextYearIsNotListed", Fixed(2023, 12, 31), 2023, {"2023-12-31 H"}},
    {"CitizensHolidayBetweenTwo",
     Fixed(2023, 5, 3) + Fixed(2023, 5, 5),
     2023,
     {"2023-05-03 H", "2023-05-04 国民の休日", "2023-05-05 H"}},
    {"NoCitizensHolidayOnSunday",
     Fixed(2025, 5, 3) + Fixed(2025, 5, 5),
     2025,
     {"2025-05-03 H", "2025-05-05 H"}},
    {"TwoCitizensHolidays",
     Fixed(2023, 5, 1) + Fixed(2023, 5, 3) + Fixed(2023, 5, 5),
     2023,
     {"2023-05-01 H", "2023-05-02 国民の休日", "2023-05-03 H", "2023-05-04 国民の休日", "2023-05-05 H"}},
    // A substitute holiday is not one of the two days that enclose a citizens' holiday.
    {"SubstituteDoesNotEnclose",
     Fixed(2024, 2, 11) + Fixed(2024, 2, 14),
     2024,
     {"2024-02-11 H", "2024-02-12 振替休日", "2024-02-14 H"}},
    {"FirstRuleOfADayNamesIt",
     Fixed(2024, 6, 3, "First") + Fixed(2024, 6, 3, "Second"),
     2024,
     {"2024-06-03 First"}},
};

// The label becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, HolidayYear, testing::ValuesIn(kYearCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Reading one <holiday> element: accepted or skipped, judged by whether its day is a holiday.

struct ElementCase {
    const char* label;
    // Goes between the root tags as it stands, so a case can also nest its element deeper or leave
    // parts out.
    std::string xml;
    QDate date;
    bool holiday;
};

void PrintTo(const ElementCase& c, std::ostream* os)
{
    *os << c.label;
}

class HolidayElement : public testing::TestWithParam<ElementCase>
{
};

// A skipped element does not make the file fail to load. LoadRules still expects success, and the
// missing holiday is the sign of the rejection.
TEST_P(HolidayElement, IsAcceptedOrSkipped)
{
    const ElementCase& c = GetParam();
    EXPECT_EQ(LoadRules(c.xml).IsHoliday(c.date), c.holiday);
}

// 3 June 2024 is a Monday, the first of its month. A reader that took a missing week as 1 would
// therefore make this day a holiday and be caught.
const QDate kJune3(2024, 6, 3);
// The vernal equinox day of 2024, the same date that the EquinoxesOf2024 case expects.
const QDate kVernal(2024, 3, 20);
// Everything a rule needs except its kind and its day or week, so that a case can vary just those.
const std::string kHead = "<fromYear>2024</fromYear><toYear>2024</toYear><name>X</name><month>6</month>";

// Numbers are read leniently: leading blanks and a plus sign are passed over and the reading stops
// at the first other character, so the text with +3rd gives 3. Text that starts with a letter
// gives 0, and day 0 is no date. An equinox rule with month 7 still falls in March, but months 0
// and 13 reject it. A name may have 63 characters, not 64. A day nested in another child counts if
// it comes first in the document.
const ElementCase kElementCases[] = {
    {"Complete", "<holiday>" + kHead + "<kind>1</kind><day>3</day></holiday>", kJune3, true},
    {"ChildrenInAnyOrder",
     "<holiday><day>3</day><kind>1</kind><month>6</month><name>X</name><toYear>2024</toYear>"
     "<fromYear>2024</fromYear></holiday>",
     kJune3, true},
    {"DeepInTheDocument", "<a><b>" + Fixed(2024, 6, 3) + "</b></a>", kJune3, true},
    {"MissingFromYear",
     "<holiday><toYear>2024</toYear><name>X</name><month>6</month><kind>1</kind><day>3</day></holiday>",
     kJune3, false},
    {"MissingToYear",
     "<holiday><fromYear>2024</fromYear><name>X</name><month>6</month><kind>1</kind><day>3</day></holiday>",
     kJune3, false},
    {"MissingName",
     "<holiday><fromYear>2024</fromYear><toYear>2024</toYear><month>6</month><kind>1</kind><day>3</day></"
     "holiday>",
     kJune3, false},
    {"MissingDayOfFixedDate", "<holiday>" + kHead + "<kind>1</kind><week>1</week></holiday>", kJune3, false},
    {"MissingWeekOfNthMonday", "<holiday>" + kHead + "<kind>2</kind><day>3</day></holiday>", kJune3, false},
    {"NamesAreCaseSensitive", "<holiday>" + kHead + "<kind>1</kind><Day>3</Day></holiday>", kJune3, false},
    {"KindZero", "<holiday>" + kHead + "<kind>0</kind><day>3</day></holiday>", kJune3, false},
    {"KindFive", "<holiday>" + kHead + "<kind>5</kind><day>3</day></holiday>", kJune3, false},
    {"EquinoxIgnoresAValidMonth", Element(2024, 2024, "V", 7, 3, ""), kVernal, true},
    {"EquinoxNeedsAMonth", Element(2024, 2024, "V", 0, 3, ""), kVernal, false},
    {"EquinoxMonthAbove12", Element(2024, 2024, "V", 13, 3, ""), kVernal, false},
    {"Name63Characters", Element(2024, 2024, std::string(63, 'n'), 6, 1, "<day>3</day>"), kJune3, true},
    {"Name64Characters", Element(2024, 2024, std::string(64, 'n'), 6, 1, "<day>3</day>"), kJune3, false},
    {"EmptyNameIsStillAHoliday", Element(2024, 2024, "", 6, 1, "<day>3</day>"), kJune3, true},
    {"NumberWithBlanksSignAndTail", "<holiday>" + kHead + "<kind> 1</kind><day>\n +3rd</day></holiday>",
     kJune3, true},
    {"NumberWithoutDigitsIsZero", "<holiday>" + kHead + "<kind>1</kind><day>x3</day></holiday>", kJune3,
     false},
    {"FirstDescendantWins",
     "<holiday>" + kHead + "<kind>1</kind><note><day>3</day></note><day>4</day></holiday>", kJune3, true},
};

INSTANTIATE_TEST_SUITE_P(Elements, HolidayElement, testing::ValuesIn(kElementCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(HolidayLimits, OnlyTheFirstHundredElementsAreRead)
{
    // Element k applies on 1 June of year 2000 + k; the first one is rejected but still counts.
    std::string rules = "<holiday><fromYear>2001</fromYear></holiday>";
    // Years 2002 to 2101 follow the rejected first element, which makes 101 elements in all.
    for (int k = 2; k <= 101; ++k)
        rules += Fixed(2000 + k, 6, 1);
    const CCheckHoliday holidays = LoadRules(rules);
    // Year 2100 belongs to element 100, the last one read, and 2101 to element 101. If the
    // rejected element were not counted, 2101 would be a holiday too.
    EXPECT_TRUE(holidays.IsHoliday(QDate(2100, 6, 1)));
    EXPECT_FALSE(holidays.IsHoliday(QDate(2101, 6, 1)));
}

TEST(HolidayLimits, AYearHoldsAtMostAHundredDays)
{
    // A hundred holidays on every other day from Sunday 1 January leave no room for the substitute
    // or the citizens' holidays they would otherwise bring.
    std::string rules;
    // Every other day from 1 January, a hundred times, ends on 18 July, so all the dates stay
    // inside 2023. The hundred elements also just fit the limit on elements.
    for (int k = 0; k < 100; ++k) {
        const QDate day = QDate(2023, 1, 1).addDays(2 * k);
        rules += Fixed(2023, day.month(), day.day());
    }
    const CCheckHoliday holidays = LoadRules(rules);
    EXPECT_EQ(holidays.ListYear(2023).size(), 100);
    // 1 January 2023 is a Sunday, so with room left in the year the next day would be its
    // substitute. It also lies between two holidays.
    EXPECT_FALSE(holidays.IsHoliday(QDate(2023, 1, 2)));
}

TEST(HolidayLimits, PathMustFitIn260Characters)
{
    const QByteArray rules =
        QByteArray("<holidays>") + QByteArray::fromStdString(Fixed(2024, 6, 3)) + "</holidays>";
    // A folder whose holiday.xml has a path of exactly 259 characters, and a sibling one character longer.
    const qsizetype fileName = QStringLiteral("/holiday.xml").size();
    QString dir = testenv::NewDir();
    // Leaves enough space to pad the path up to its exact length with the folder names added
    // below.
    ASSERT_LT(dir.size() + fileName, 100);
    // Each turn adds 101 characters, a slash and a name of 100. Splitting the padding keeps the
    // single names short enough for the file system, which limits a name as well as a path.
    while (259 - fileName - dir.size() > 150)
        dir += u'/' + QString(100, u'd');
    // The last name fills what is left after its slash. With a starting folder of 40 characters,
    // one turn gives 141, this adds a slash and 105 letters to make 247, and the file name with
    // its slash brings the path to 259.
    dir += u'/' + QString(259 - fileName - dir.size() - 1, u'e');
    const QString longer = dir + u'x';
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QDir().mkpath(longer));

    const QString fits = WriteFile(rules, dir);
    // Confirms the arithmetic above, since the test says nothing about the limit if the path is
    // not exactly 259 characters long.
    ASSERT_EQ(fits.size(), 259);
    CCheckHoliday loaded;
    EXPECT_TRUE(loaded.Load(fits));
    EXPECT_TRUE(loaded.IsHoliday(QDate(2024, 6, 3)));

    CCheckHoliday refused;
    // The content is the same as in the accepted file and writing it succeeds, so the one extra
    // character in the path is what makes the load fail.
    EXPECT_FALSE(refused.Load(WriteFile(rules, longer)));
    EXPECT_FALSE(refused.IsHoliday(QDate(2024, 6, 3)));
}

// ---- A file that cannot be read changes nothing.

struct BadFileCase {
    const char* label;
    // An empty string is different from nullptr here: it creates a file of no bytes.
    const char* content; // nullptr: no file at all
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.label;
}

class HolidayBadFile : public testing::TestWithParam<BadFileCase>
{
};

// Loads a good rule for 3 June first, then a bad file. A load that cleared the old rules early, or
// kept what it had read before the error, would fail one of the last two checks.
TEST_P(HolidayBadFile, KeepsTheRulesAlreadyLoaded)
{
    CCheckHoliday holidays = LoadRules(Fixed(2024, 6, 3));
    // A separate folder, because the missing-file case needs a place that holds no holiday.xml at
    // all.
    const QString dir = testenv::NewDir();
    const QString path = GetParam().content ? WriteFile(GetParam().content, dir)
                                            : QDir(dir).filePath(QStringLiteral("holiday.xml"));
    EXPECT_FALSE(holidays.Load(path));
    EXPECT_TRUE(holidays.IsHoliday(QDate(2024, 6, 3)));
    // The bad files that have content carry a complete rule for 1 July, which must not get
    // through.
    EXPECT_FALSE(holidays.IsHoliday(QDate(2024, 7, 1)));
}

// In the unclosed file the rule is read in full before the end of the input shows the error. In
// the last one the root is already closed, and XML allows no second element after it, so the file
// is refused as a whole.
const BadFileCase kBadFiles[] = {
    {"Missing", nullptr},
    {"Empty", ""},
    {"Unclosed", "<holidays><holiday><fromYear>2024</fromYear><toYear>2024</toYear><name>X</name>"
                 "<month>7</month><kind>1</kind><day>1</day></holiday>"},
    {"ContentAfterTheRoot", "<holidays/><holiday><fromYear>2024</fromYear><toYear>2024</toYear><name>X</name>"
                            "<month>7</month><kind>1</kind><day>1</day></holiday>"},
};

INSTANTIATE_TEST_SUITE_P(Files, HolidayBadFile, testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// A successful load replaces the old rules and does not add to them.
TEST(HolidayLoad, AnotherFileReplacesTheRules)
{
    CCheckHoliday holidays = LoadRules(Fixed(2024, 6, 3));
    EXPECT_TRUE(holidays.Load(WriteRules(Fixed(2024, 7, 1))));
    EXPECT_FALSE(holidays.IsHoliday(QDate(2024, 6, 3)));
    EXPECT_TRUE(holidays.IsHoliday(QDate(2024, 7, 1)));
}

// The root's optional attributes bound the derived holidays, as a date or a whole year; a value
// that is neither leaves that side open.
TEST(HolidayLoad, DerivedHolidaysKeepToTheirPeriods)
{
    // 1 January 2023 and 3 March 2024 are Sundays and test the substitutes. The pairs on 1 and 3
    // May 2024 and on 3 and 5 May 2022 each enclose one weekday and test the citizens' holidays.
    const std::string rules = Fixed(2023, 1, 1) + Fixed(2024, 3, 3) + Fixed(2024, 5, 1) + Fixed(2024, 5, 3) +
                              Fixed(2022, 5, 3) + Fixed(2022, 5, 5);
    // Covers the three kinds of value: a full date, the word soon, which sets no bound, and a bare
    // year.
    const QString path = WriteFile(QByteArray("<holidays substituteFrom=\"2024-01-01\" citizensFrom=\"soon\" "
                                              "citizensTo=\"2023\">") +
                                   QByteArray::fromStdString(rules) + QByteArray("</holidays>"));
    CCheckHoliday holidays;
    ASSERT_TRUE(holidays.Load(path));
    EXPECT_FALSE(holidays.IsHoliday(QDate(2023, 1, 2))); // a Sunday before substitutes began
    EXPECT_TRUE(holidays.IsHoliday(QDate(2024, 3, 4)));  // a Sunday after
    EXPECT_FALSE(holidays.IsHoliday(QDate(2024, 5, 2))); // citizens' holidays ended with 2023
    EXPECT_TRUE(holidays.IsHoliday(QDate(2022, 5, 4)));  // and had no start
    EXPECT_EQ(holidays.SubstitutePeriod().from, QDate(2024, 1, 1));
    // A bare year as an end means its last day, so all of 2023 still belongs to the period.
    EXPECT_EQ(holidays.CitizensPeriod().to, QDate(2023, 12, 31));
}

TEST(HolidayLoad, WithoutRulesNothingIsAHoliday)
{
    const CCheckHoliday holidays;
    EXPECT_FALSE(holidays.IsHoliday(QDate(2024, 1, 1)));
    // No holiday is an empty optional, not an empty string, because a holiday may itself have an
    // empty name.
    EXPECT_FALSE(holidays.HolidayName(QDate(2024, 1, 1)).has_value());
    EXPECT_TRUE(holidays.ListYear(2024).isEmpty());
}

// ---- The shipped holiday.xml against the official calendar.

CCheckHoliday& Shipped()
{
    // The file is loaded once, at the first call, and the tests by year and by day share the
    // result. If that load fails, the error is reported in whichever test ran first, and the later
    // ones just see missing holidays. Tests must not load other rules into this object.
    static CCheckHoliday holidays = [] {
        CCheckHoliday loaded;
        EXPECT_TRUE(loaded.Load(QStringLiteral(MARLUNE_HOLIDAY_XML)));
        return loaded;
    }();
    return holidays;
}

struct OfficialYear {
    int year;
    std::vector<const char*> days;
};

void PrintTo(const OfficialYear& c, std::ostream* os)
{
    *os << c.year;
}

class ShippedYear : public testing::TestWithParam<OfficialYear>
{
};

// The whole year is compared, so a day too many fails just as a missing one does.
TEST_P(ShippedYear, MatchesTheOfficialList)
{
    EXPECT_EQ(Utf8(Shipped().ListYear(GetParam().year)), Lines(GetParam().days));
}

// The years cover different combinations of rules. In 2019 the holidays on 29 April, 1 May and 3
// May turn both days between them into citizens' holidays, and the list has no 天皇誕生日. In 2020 the
// substitute for Sunday 3 May moves to 6 May. In 2020 and 2021 several summer holidays have dates
// of their own, such as 海の日 on 23 July and then on 22 July.
const OfficialYear kOfficialYears[] = {
    {1989,
     {"1989-01-01 元日", "1989-01-02 振替休日", "1989-01-15 成人の日", "1989-01-16 振替休日",
      "1989-02-11 建国記念の日", "1989-02-24 昭和天皇の大喪の礼", "1989-03-21 春分の日",
      "1989-04-29 みどりの日", "1989-05-03 憲法記念日", "1989-05-04 国民の休日", "1989-05-05 こどもの日",
      "1989-09-15 敬老の日", "1989-09-23 秋分の日", "1989-10-10 体育の日", "1989-11-03 文化の日",
      "1989-11-23 勤労感謝の日", "1989-12-23 天皇誕生日"}},
    {1999,
     {"1999-01-01 元日", "1999-01-15 成人の日", "1999-02-11 建国記念の日", "1999-03-21 春分の日",
      "1999-03-22 振替休日", "1999-04-29 みどりの日", "1999-05-03 憲法記念日", "1999-05-04 国民の休日",
      "1999-05-05 こどもの日", "1999-07-20 海の日", "1999-09-15 敬老の日", "1999-09-23 秋分の日",
      "1999-10-10 体育の日", "1999-10-11 振替休日", "1999-11-03 文化の日", "1999-11-23 勤労感謝の日",
      "1999-12-23 天皇誕生日"}},
    {2019,
     {"2019-01-01 元日",       "2019-01-14 成人の日",    "2019-02-11 建国記念の日",   "2019-03-21 春分の日",
      "2019-04-29 昭和の日",   "2019-04-30 国民の休日",  "2019-05-01 天皇の即位の日", "2019-05-02 国民の休日",
      "2019-05-03 憲法記念日", "2019-05-04 みどりの日",  "2019-05-05 こどもの日",     "2019-05-06 振替休日",
      "2019-07-15 海の日",     "2019-08-11 山の日",      "2019-08-12 振替休日",       "2019-09-16 敬老の日",
      "2019-09-23 秋分の日",   "2019-10-14 体育の日",    "2019-10-22 即位礼正殿の儀", "2019-11-03 文化の日",
      "2019-11-04 振替休日",   "2019-11-23 勤労感謝の日"}},
    {2020,
     {"2020-01-01 元日", "2020-01-13 成人の日", "2020-02-11 建国記念の日", "2020-02-23 天皇誕生日",
      "2020-02-24 振替休日", "2020-03-20 春分の日", "2020-04-29 昭和の日", "2020-05-03 憲法記念日",
      "2020-05-04 みどりの日", "2020-05-05 こどもの日", "2020-05-06 振替休日", "2020-07-23 海の日",
      "2020-07-24 スポーツの日", "2020-08-10 山の日", "2020-09-21 敬老の日", "2020-09-22 秋分の日",
      "2020-11-03 文化の日", "2020-11-23 勤労感謝の日"}},
    {2021,
     {"2021-01-01 元日", "2021-01-11 成人の日", "2021-02-11 建国記念の日", "2021-02-23 天皇誕生日",
      "2021-03-20 春分の日", "2021-04-29 昭和の日", "2021-05-03 憲法記念日", "2021-05-04 みどりの日",
      "2021-05-05 こどもの日", "2021-07-22 海の日", "2021-07-23 スポーツの日", "2021-08-08 山の日",
      "2021-08-09 振替休日", "2021-09-20 敬老の日", "2021-09-23 秋分の日", "2021-11-03 文化の日",
      "2021-11-23 勤労感謝の日"}},
    {2024,
     {"2024-01-01 元日",        "2024-01-08 成人の日",     "2024-02-11 建国記念の日", "2024-02-12 振替休日",
      "2024-02-23 天皇誕生日",  "2024-03-20 春分の日",     "2024-04-29 昭和の日",     "2024-05-03 憲法記念日",
      "2024-05-04 みどりの日",  "2024-05-05 こどもの日",   "2024-05-06 振替休日",     "2024-07-15 海の日",
      "2024-08-11 山の日",      "2024-08-12 振替休日",     "2024-09-16 敬老の日",     "2024-09-22 秋分の日",
      "2024-09-23 振替休日",    "2024-10-14 スポーツの日", "2024-11-03 文化の日",     "2024-11-04 振替休日",
      "2024-11-23 勤労感謝の日"}},
};

INSTANTIATE_TEST_SUITE_P(Japan, ShippedYear, testing::ValuesIn(kOfficialYears),
                         [](const auto& info) { return "Y" + std::to_string(info.param.year); });

// Single days around the law changes; nullptr: not a holiday.
struct OfficialDay {
    QDate date;
    const char* name;
};

void PrintTo(const OfficialDay& c, std::ostream* os)
{
    *os << c.date.toString(Qt::ISODate).toStdString();
}

class ShippedDay : public testing::TestWithParam<OfficialDay>
{
};

TEST_P(ShippedDay, HasTheOfficialName)
{
    const std::optional<QString> name = Shipped().HolidayName(GetParam().date);
    // A missing holiday is turned into (none), so the failure prints as a plain difference between
    // two names.
    if (GetParam().name)
        EXPECT_EQ(name.value_or(QStringLiteral("(none)")).toStdString(), GetParam().name);
    else
        EXPECT_FALSE(name.has_value()) << name->toStdString();
}

// Several entries stand on both sides of a change: 成人の日 is 10 January in 2000 and the 15th is
// plain, 山の日 is absent in 2015 and present in 2016, and 天皇誕生日 falls on 23 December in 2018 but on
// neither of its dates in 2019. 15 September 2003 fits both the old fixed date and the new rule,
// as it is the third Monday, while 20 September 2004 fits just the new one.
const OfficialDay kOfficialDays[] = {
    {QDate(1948, 5, 3), nullptr}, // before the holiday law
    {QDate(1948, 9, 23), "秋分の日"},
    {QDate(1948, 11, 3), "文化の日"},
    {QDate(1959, 4, 10), "皇太子明仁親王の結婚の儀"},
    {QDate(1960, 3, 20), "春分の日"}, // the one year the equinox formula misses
    {QDate(1966, 9, 15), "敬老の日"},
    {QDate(1966, 10, 10), "体育の日"},
    {QDate(1967, 2, 11), "建国記念の日"},
    {QDate(1979, 9, 24), "秋分の日"},
    {QDate(1988, 4, 29), "天皇誕生日"},
    {QDate(1990, 11, 12), "即位礼正殿の儀"},
    {QDate(1993, 6, 9), "皇太子徳仁親王の結婚の儀"},
    {QDate(1996, 7, 20), "海の日"},
    {QDate(2000, 1, 10), "成人の日"},
    {QDate(2000, 1, 15), nullptr},
    {QDate(2000, 10, 9), "体育の日"},
    {QDate(2003, 7, 21), "海の日"},
    {QDate(2003, 9, 15), "敬老の日"},
    {QDate(2004, 9, 20), "敬老の日"},
    {QDate(2006, 4, 29), "みどりの日"},
    {QDate(2007, 4, 29), "昭和の日"},
    {QDate(2007, 5, 4), "みどりの日"},
    {QDate(2015, 8, 11), nullptr},
    {QDate(2016, 8, 11), "山の日"},
    {QDate(2018, 12, 23), "天皇誕生日"},
    {QDate(2019, 12, 23), nullptr},
    {QDate(2019, 2, 23), nullptr},
    {QDate(2022, 7, 18), "海の日"},
    {QDate(2022, 10, 10), "スポーツの日"},
};

INSTANTIATE_TEST_SUITE_P(Japan, ShippedDay, testing::ValuesIn(kOfficialDays), [](const auto& info) {
    // The date is written without hyphens because test names do not allow them: 3 May 1948 becomes
    // D19480503.
    return "D" + info.param.date.toString(QStringLiteral("yyyyMMdd")).toStdString();
});

// Goes from 2020 to 2021 and back on one object. Days kept from the year asked before would give a
// wrong answer in the second or third check, since 24 July is a holiday in 2020 but not in 2021.
TEST(ShippedRules, AlternatingYearsGiveEachYearItsOwnDays)
{
    // An object of its own, so that the years asked for by other tests through Shipped() do not
    // affect the sequence.
    CCheckHoliday holidays;
    ASSERT_TRUE(holidays.Load(QStringLiteral(MARLUNE_HOLIDAY_XML)));
    EXPECT_TRUE(holidays.IsHoliday(QDate(2020, 7, 24)));
    EXPECT_FALSE(holidays.IsHoliday(QDate(2021, 7, 24)));
    EXPECT_TRUE(holidays.IsHoliday(QDate(2020, 7, 24)));
}

TEST(ShippedRules, AreFoundBesideTheRunningProgram)
{
    // QCoreApplication keeps references to argc and argv, so they are declared before it and live
    // longer. The list ends with a null pointer, as for a real main.
    int argc = 1;
    char name[] = "test_holidays";
    char* argv[] = {name, nullptr};
    // applicationDirPath needs an application object, so this has to exist before the path is
    // asked for.
    QCoreApplication app(argc, argv);
    const QString path = CCheckHoliday::ProgramFolderPath();
    EXPECT_EQ(path, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("holiday.xml")));
    CCheckHoliday holidays;
    // Checks more than the spelling of the path: holiday.xml must really lie beside the test
    // program and load from there.
    ASSERT_TRUE(holidays.Load(path));
    EXPECT_EQ(holidays.HolidayName(QDate(2024, 1, 1)).value_or(QString()).toStdString(), "元日");
}

} // namespace
