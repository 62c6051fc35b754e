// The search window's logic without the window: the check of its input, the text history, and the
// hit list's model.
#include "app/FindForm.h"
#include "app/HitListModel.h"
#include "res/MarluneStrings.h"

#include <gtest/gtest.h>

namespace
{
// Drives three pieces of search logic directly and compares their results with literal values.
// Each table row is turned into a form input, passed to CheckFindForm, and matched against the
// expected error, the field to focus and the two date keys. The history cases enter texts into a
// fresh history and compare the order shown, while the hit list is filled, read through the model
// interface and cleared. No state passes from one case to the next.
struct FormCase {
    const char* first;
    bool period;
    // Year, month and day, in that order. An initialiser of {} leaves null pointers, which the
    // test turns into empty strings.
    std::array<const char*, 3> from, to;
    int errorId;
    FindField focus;
    const char *fromKey, *toKey;
};

// Keys are eight digits, year, month, day. A blank month or day becomes 00 in the from key and 99
// in the to key, so 2023 up to 2024/5 gives 20230000 and 20240599. A refused side keeps its widest
// bound, 00000000 or 99999999, but a from date already accepted stays when the to date fails.
// Reversed dates fill both keys and name no field to focus.
const FormCase kForms[] = {
    {"", false, {}, {}, Str::EnterSearchText, FindField::FirstText, "00000000", "99999999"},
    // An empty first text is refused before a bad period is looked at.
    {"", true, {"x", "", ""}, {}, Str::EnterSearchText, FindField::FirstText, "00000000", "99999999"},
    {"海", false, {"1", "99", "99"}, {}, 0, FindField::None, "00000000", "99999999"},
    {"海", true, {"", "", ""}, {"", "", ""}, 0, FindField::None, "00000000", "99999999"},
    {"海", true, {"2023", "", ""}, {"2024", "5", ""}, 0, FindField::None, "20230000", "20240599"},
    {"海", true, {"2023", "2", "28"}, {"2023", "2", "28"}, 0, FindField::None, "20230228", "20230228"},
    {"海", true, {"", "3", ""}, {}, Str::EnterYear, FindField::FromYear, "00000000", "99999999"},
    {"海", true, {"1899", "", ""}, {}, Str::YearFrom1900, FindField::FromYear, "00000000", "99999999"},
    {"海", true, {"2023", "", "4"}, {}, Str::EnterMonth, FindField::FromMonth, "00000000", "99999999"},
    {"海", true, {"2023", "13", ""}, {}, Str::WrongMonth, FindField::FromMonth, "00000000", "99999999"},
    {"海", true, {"2023", "2", "29"}, {}, Str::WrongDay, FindField::FromDay, "00000000", "99999999"},
    {"海",
     true,
     {"2024", "2", "29"},
     {"2024", "0", ""},
     Str::WrongMonth,
     FindField::ToMonth,
     "20240229",
     "99999999"},
    {"海", true, {}, {"2024", "4", "31"}, Str::WrongDay, FindField::ToDay, "00000000", "99999999"},
    {"海",
     true,
     {"2024", "", ""},
     {"2023", "", ""},
     Str::FromAfterTo,
     FindField::None,
     "20240000",
     "20239999"},
};

class FindFormChecks : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(FindFormChecks, RefuseTheFirstWrongFieldInReadingOrder)
{
    const FormCase& c = GetParam();
    FindFormInput in;
    in.first = QString::fromUtf8(c.first);
    in.period = c.period;
    for (size_t i = 0; i < 3; ++i) {
        in.from[i] = QString::fromLatin1(c.from[i] ? c.from[i] : "");
        in.to[i] = QString::fromLatin1(c.to[i] ? c.to[i] : "");
    }
    const FindFormCheck check = CheckFindForm(in);
    EXPECT_EQ(check.errorId, c.errorId);
    EXPECT_EQ(check.focus, c.focus);
    EXPECT_EQ(check.fromKey, QString::fromLatin1(c.fromKey));
    EXPECT_EQ(check.toKey, QString::fromLatin1(c.toKey));
}

INSTANTIATE_TEST_SUITE_P(All, FindFormChecks, ::testing::ValuesIn(kForms));

TEST(SearchHistory, KeepsTheNewestTenWithoutRepeatsOrEmptyTexts)
{
    // Entering a text again moves it to the front instead of adding a copy: after 1 to 10, a
    // second 1 leads the list and 2 stays last, whereas a new 11 pushes 1 out.
    const struct {
        std::vector<const char*> entered;
        std::vector<const char*> shown;
    } cases[] = {
        {{"a", "b", "a"}, {"a", "b"}},
        {{"a", "", "b"}, {"b", "a"}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         {"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "1"},
         {"1", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
    };
    for (const auto& c : cases) {
        CSearchHistory history;
        for (const char* text : c.entered)
            history.Enter(QString::fromLatin1(text));
        QStringList shown;
        for (const char* text : c.shown)
            shown << QString::fromLatin1(text);
        EXPECT_EQ(history.Shown(), shown);
        EXPECT_LE(history.Entries().size(), CSearchHistory::kSize);
    }
}

TEST(HitListModel, ShowsEachHitOnOneLineAndFindsItsRow)
{
    CHitListModel model;
    EXPECT_EQ(model.rowCount(), 0);
    std::vector<FindListInfo> hits(100000);
    hits[0] = {QStringLiteral("2024年05月01日"), QStringLiteral("一行目\r\n二行目\t終"), 1, {2024, 5, 1}};
    hits[99999] = {QStringLiteral("2024年"), QStringLiteral("写真.jpg"), 3, {2024, 0, 0}};
    model.SetHits(std::move(hits));
    // Stops the test on a wrong count, because the checks below dereference the hit at row 99999.
    ASSERT_EQ(model.rowCount(), 100000);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("2024年05月01日"));
    // Each control character becomes one space, so the CR LF pair leaves two and the tab one. The
    // tooltip keeps the original text.
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("一行目  二行目 終"));
    EXPECT_EQ(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("一行目\r\n二行目\t終"));
    EXPECT_EQ(model.Hit(99999)->kind, 3);
    // The row count itself is the first invalid row; it and negative rows give a null pointer.
    EXPECT_EQ(model.Hit(100000), nullptr);
    EXPECT_EQ(model.Hit(-1), nullptr);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), MarluneString(Str::HitDateColumn));
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}
} // namespace
