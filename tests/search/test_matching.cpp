// The match rule, hit positions and the period bounds of the search window.
#include "res/MarluneStrings.h"
#include "search/SearchConditions.h"
#include "search/TextFind.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{
// The tables here feed small cases to the search conditions, the period bounds and the finder in
// open text, and compare plain results. A condition is filled, then prepared, and only then
// matched against text folded with the same options; the finder instead takes the text unfolded
// and answers in its positions. The period tests go both ways, from three edit texts to an
// eight-digit key and back. Each table names its cases by index, so a failing "/3" is the fourth
// row.
struct MatchCase {
    const char* text;
    const char* second;
    bool andMode, orMode, contain;
    bool matches;
};

class MatchRule : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(MatchRule, FollowsTheTable)
{
    // The first text is "apple" in each row, so a row varies only the text searched, the second
    // term and the three flags.
    const MatchCase& m = GetParam();
    SearchConditions c;
    c.firstText = QStringLiteral("apple");
    c.secondText = QString::fromUtf8(m.second);
    c.andMode = m.andMode;
    c.orMode = m.orMode;
    c.contain = m.contain;
    // Prepare comes after the terms and flags are set, and the text below is folded with c.fold,
    // so that "an APPLE" can meet the term "apple".
    c.Prepare();
    EXPECT_EQ(MatchesConditions(c, FoldText(QString::fromUtf8(m.text), c.fold)), m.matches);
}

// The columns are text, second term, and, or, contain, result. With "and" and contain off, the
// first term must be there and the second must not: "an APPLE" without "pear" matches, while the
// empty text fails because "apple" is missing, although "pear" is missing too.
INSTANTIATE_TEST_SUITE_P(Table, MatchRule,
                         ::testing::Values(
                             // neither and nor or: the first text alone
                             MatchCase{"an apple", "pear", false, false, true, true},
                             MatchCase{"a pear", "pear", false, false, true, false},
                             // an empty second text: the first text alone, whatever the mode
                             MatchCase{"an apple", "", true, false, false, true},
                             MatchCase{"a pear", "", false, true, true, false},
                             // or
                             MatchCase{"a pear", "pear", false, true, true, true},
                             MatchCase{"a plum", "pear", false, true, true, false},
                             // and, contains
                             MatchCase{"apple and pear", "pear", true, false, true, true},
                             MatchCase{"an apple", "pear", true, false, true, false},
                             // and, does not contain
                             MatchCase{"apple and pear", "pear", true, false, false, false},
                             MatchCase{"an APPLE", "pear", true, false, false, true},
                             MatchCase{"", "pear", true, false, false, false}),
                         [](const auto& info) { return std::to_string(info.index); });

// An empty term is found in a text with content, so an empty second term cannot simply be searched
// for: in "or" mode it would make "a pear" match, which the table above rules out.
TEST(MatchRule, EmptyTextContainsNothingAndEmptyTermIsEverywhere)
{
    EXPECT_FALSE(Contains(QString(), QString()));
    EXPECT_TRUE(Contains(QStringLiteral("x"), QString()));
}

TEST(FirstMatchPosition, TakesTheEarlierTermOnlyWhileContaining)
{
    SearchConditions c;
    c.firstText = QStringLiteral("b");
    c.secondText = QStringLiteral("a");
    c.andMode = true;
    c.Prepare();
    // In "xxaxb" the second term "a" is at 2 and the first term "b" at 4. From 0 the smaller
    // position, 2, wins; from 3 only the "b" at 4 is left.
    const QString text = FoldText(QStringLiteral("xxaxb"), c.fold);
    EXPECT_EQ(FirstMatchPosition(c, text, 0), 2);
    EXPECT_EQ(FirstMatchPosition(c, text, 3), 4);
    // With contain off the second term is one that must be absent, so it gives no position and the
    // answer is that of "b", 4. The flag takes effect without another Prepare, whereas the new
    // first text below is followed by one.
    c.contain = false;
    EXPECT_EQ(FirstMatchPosition(c, text, 0), 4);
    c.firstText = QStringLiteral("z");
    c.contain = true;
    c.Prepare();
    // "z" does not occur, so the second term alone decides: 2 from the start, and -1 once the
    // search starts behind it.
    EXPECT_EQ(FirstMatchPosition(c, text, 0), 2);
    EXPECT_EQ(FirstMatchPosition(c, text, 3), -1);
}

// An error of 0 means the bound is valid and only the key counts. Otherwise the key is ignored and
// field tells which edit is at fault: 0 year, 1 month, 2 day.
struct BoundCase {
    const char *year, *month, *day;
    bool upper;
    const char* key;
    int error;
    int field;
};

class PeriodBounds : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(PeriodBounds, FollowTheChecksInOrder)
{
    const BoundCase& b = GetParam();
    const PeriodBound r = MakePeriodBound(QString::fromUtf8(b.year), QString::fromUtf8(b.month),
                                          QString::fromUtf8(b.day), b.upper);
    EXPECT_EQ(r.errorId, b.error);
    if (b.error)
        EXPECT_EQ(r.field, b.field);
    else
        EXPECT_EQ(r.key, QString::fromUtf8(b.key));
}

// Parts left empty become zeros in a lower bound and nines in an upper one, so as text "20240300"
// sorts before "20240301" and "20240399" after "20240331". A part may be empty only if those after
// it are empty too: a month without a year asks for the year, a day without a month for the month.
// The day is checked against the real month, so 29 February passes in 2024 and fails in 2023.
INSTANTIATE_TEST_SUITE_P(Table, PeriodBounds,
                         ::testing::Values(BoundCase{"", "", "", false, "00000000", 0, 0},
                                           BoundCase{"", "", "", true, "99999999", 0, 0},
                                           BoundCase{"2024", "", "", false, "20240000", 0, 0},
                                           BoundCase{"2024", "", "", true, "20249999", 0, 0},
                                           BoundCase{"2024", "3", "", false, "20240300", 0, 0},
                                           BoundCase{"2024", "3", "", true, "20240399", 0, 0},
                                           BoundCase{"2024", "2", "29", false, "20240229", 0, 0},
                                           BoundCase{"2023", "2", "29", false, "", Str::WrongDay, 2},
                                           BoundCase{"", "3", "", false, "", Str::EnterYear, 0},
                                           BoundCase{"1899", "", "", false, "", Str::YearFrom1900, 0},
                                           BoundCase{"2024", "", "5", false, "", Str::EnterMonth, 1},
                                           BoundCase{"2024", "13", "", true, "", Str::WrongMonth, 1},
                                           BoundCase{"2024", "4", "31", true, "", Str::WrongDay, 2}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(PeriodBounds, ShowBackAsTheEditsWereFilled)
{
    // The same three strings serve all the calls, so each call has to overwrite what the last one
    // left; the year is "2024" before the final call and must come back empty.
    QString y, m, d;
    SplitPeriodBound(QStringLiteral("20249999"), true, &y, &m, &d);
    EXPECT_EQ(QStringList({y, m, d}), QStringList({QStringLiteral("2024"), QString(), QString()}));
    // The month comes back with the two digits of the key, "03", even if "3" was typed.
    SplitPeriodBound(QStringLiteral("20240300"), false, &y, &m, &d);
    EXPECT_EQ(QStringList({y, m, d}), QStringList({QStringLiteral("2024"), QStringLiteral("03"), QString()}));
    SplitPeriodBound(QStringLiteral("00000000"), false, &y, &m, &d);
    EXPECT_TRUE(y.isEmpty());
}
} // namespace

namespace
{
// The end is exclusive: in "ｶﾞ SEA sea" the kana with its mark covers 0 to 2, "SEA" 3 to 6 and
// "sea" 7 to 10.
struct InTextCase {
    const char16_t* text;
    int selStart, selEnd;
    bool forward;
    int start, end; // -1: not found
};

class FindInOpenText : public ::testing::TestWithParam<InTextCase>
{
};

// "sea" or "ｶﾞ" (and "and" with the second text "ガ"), positions in the unfolded text.
TEST_P(FindInOpenText, SelectsInTheUnfoldedText)
{
    const InTextCase& t = GetParam();
    SearchConditions c;
    c.firstText = QStringLiteral("sea");
    c.secondText = QString::fromUtf16(u"が");
    c.andMode = true;
    c.Prepare();
    // Folding joins "ｶﾞ" into one character, so "SEA" begins at 2 in the folded text but at 3 in
    // the original. The span returned must be mapped back, or the selection would slip by one for
    // each joined mark before it.
    const TextSpan s = FindInText(QString::fromUtf16(t.text), t.selStart, t.selEnd, c, t.forward);
    EXPECT_EQ(s.start, t.start);
    EXPECT_EQ(s.end, t.end);
}

// Forward the search goes on from the end of the selection, backward from its start, so repeating
// it with the last result steps through 0, 3 and 7 and then reports -1 without wrapping round.
// Backward a hit must also end by the selection start: in "sea" with the cursor at 2, the hit
// ending at 3 is not taken.
INSTANTIATE_TEST_SUITE_P(Table, FindInOpenText,
                         ::testing::Values(InTextCase{u"ｶﾞ SEA sea", 0, 0, true, 0, 2},
                                           InTextCase{u"ｶﾞ SEA sea", 0, 2, true, 3, 6},
                                           InTextCase{u"ｶﾞ SEA sea", 3, 6, true, 7, 10},
                                           InTextCase{u"ｶﾞ SEA sea", 7, 10, true, -1, -1},
                                           InTextCase{u"ｶﾞ SEA sea", 10, 10, false, 7, 10},
                                           InTextCase{u"ｶﾞ SEA sea", 7, 10, false, 3, 6},
                                           InTextCase{u"ｶﾞ SEA sea", 3, 6, false, 0, 2},
                                           InTextCase{u"ｶﾞ SEA sea", 0, 2, false, -1, -1},
                                           InTextCase{u"sea", 2, 2, false, -1, -1}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(FindInOpenText, TitleFindsTheFirstOccurrenceFromTheSelection)
{
    // The half-width "ﾊﾟﾝ" takes three positions, 0 to 3, and the hiragana "ぱん" starts at 4 after
    // "と". Both fold to "パン".
    const QString title = QString::fromUtf16(u"ﾊﾟﾝとぱん");
    EXPECT_EQ(FindTermInText(title, 0, QString::fromUtf16(u"パン"), FoldOptions{}).end, 3);
    const TextSpan second = FindTermInText(title, 3, QString::fromUtf16(u"パン"), FoldOptions{});
    EXPECT_EQ(second.start, 4);
    // With kana kept apart, "ﾊﾟﾝ" still becomes full-width katakana but no longer equals "ぱん", so
    // the first hit moves to 4.
    EXPECT_EQ(FindTermInText(title, 0, QString::fromUtf16(u"ぱん"), FoldOptions{false, false, true}).start,
              4);
}
} // namespace
