// The date rules: validity, the month lengths and the text forms with their parsers.
#include "store/DiaryDate.h"

#include <gtest/gtest.h>

namespace
{
// Parsing and validity are separate answers: a text can have the right form and still name no day
// of the diary.
struct FormCase {
    const char* text;
    bool parses;
    DiaryDate date;
    bool valid; // in the diary's range
};

class DashForm : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(DashForm, ParsesAndWritesBack)
{
    const FormCase& c = GetParam();
    DiaryDate d;
    const QString text = QString::fromLatin1(c.text);
    ASSERT_EQ(DiaryDate::FromDashText(text, &d), c.parses) << c.text;
    // After a refused text there is no date to compare, so the row ends here.
    if (!c.parses)
        return;
    EXPECT_EQ(d, c.date);
    EXPECT_EQ(d.IsValid(), c.valid) << c.text;
    // Writing the date back must give the very same text, including the short forms for a month or
    // a year alone.
    EXPECT_EQ(d.DashText(), text);
    DiaryDate slash;
    ASSERT_TRUE(DiaryDate::FromSlashText(d.SlashText(), &slash));
    EXPECT_EQ(slash, d);
}

// 2000 is a leap year because 400 divides it; 1900 is not. "2024-13" parses but is not valid,
// while "2024-00" does not parse at all: a missing month or day is left out, not written as zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, DashForm,
    ::testing::Values(
        FormCase{"2024-02-29", true, {2024, 2, 29}, true}, FormCase{"2023-02-29", true, {2023, 2, 29}, false},
        FormCase{"2000-02-29", true, {2000, 2, 29}, true}, FormCase{"1900-02-29", true, {1900, 2, 29}, false},
        FormCase{"2024-12", true, {2024, 12, 0}, true}, FormCase{"2024-13", true, {2024, 13, 0}, false},
        FormCase{"1899", true, {1899, 0, 0}, false}, FormCase{"2024", true, {2024, 0, 0}, true},
        FormCase{"2024-00", false, {}, false}, FormCase{"2024-01-00", false, {}, false},
        FormCase{"2024/01/05", false, {}, false}, FormCase{"2024-1-05", false, {}, false},
        FormCase{"２０２４", false, {}, false}, FormCase{"", false, {}, false}));

TEST(DiaryDateRules, MonthLengthsAndKeys)
{
    EXPECT_EQ(DiaryDate::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DiaryDate::DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DiaryDate::DaysInMonth(2024, 0), 0);
    EXPECT_EQ(DiaryDate::DaysInMonth(2024, 13), 0);
    // The argument moves the earliest accepted year, so year 1 passes here and fails with the
    // default.
    EXPECT_TRUE((DiaryDate{1, 1, 1}.IsValid(1)));
    EXPECT_FALSE((DiaryDate{1, 1, 1}.IsValid()));
    // A day without a month is no valid date, though a month without a day is one.
    EXPECT_FALSE((DiaryDate{2024, 0, 5}.IsValid()));
    DiaryDate d;
    ASSERT_TRUE(DiaryDate::FromKey(QStringLiteral("20240100"), &d));
    EXPECT_TRUE(d.IsMonthNote());
    EXPECT_FALSE(DiaryDate::FromKey(QStringLiteral("2024010x"), &d));
    // A month note has day 0 and so sorts before the first day of its month.
    EXPECT_LT(CompareKeys({2024, 1, 0}, {2024, 1, 1}), 0);
}
} // namespace
