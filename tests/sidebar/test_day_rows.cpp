// The day list's row model: the days of a year, the filters, the excerpt rule and the attachment
// items, read from a real store.
#include "sidebar/DayRows.h"
#include "tests/sidebar/SidebarTestHost.h"

#include <gtest/gtest.h>

namespace
{

struct LeapCase {
    int year;
    int rows;
};

class LeapYears : public ::testing::TestWithParam<LeapCase>
{
};

TEST_P(LeapYears, OneRowPerDayWithFebruaryByTheCalendar)
{
    TestHost host;
    CDayRows rows;
    rows.Rebuild(host.store, GetParam().year, {});
    ASSERT_EQ(rows.Count(), GetParam().rows);
    EXPECT_EQ(rows.RowOf(2, 29) >= 0, GetParam().rows == 366);
    // Rows count from 0 at 1 January, so 1 March is row 31 + 28 = 59 in a common year and 60 in a
    // leap year. A date without a row, such as 29 February 1900, gives a negative number.
    EXPECT_EQ(rows.RowOf(3, 1), 31 + (GetParam().rows == 366 ? 29 : 28));
    EXPECT_EQ(rows.Row(rows.Count() - 1).month, 12);
    EXPECT_EQ(rows.Row(rows.Count() - 1).day, 31);
}

// 1900 is a common year because it divides by 100 but not by 400, while 2000 is a leap year; a
// plain divide-by-four rule would get 1900 wrong.
INSTANTIATE_TEST_SUITE_P(Years, LeapYears,
                         ::testing::Values(LeapCase{1900, 365}, LeapCase{2000, 366}, LeapCase{2023, 365},
                                           LeapCase{2024, 366}, LeapCase{9999, 365}));

// One day of each kind of content, and days without any.
class FilterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.Entry({2024, 1, 10}, QStringLiteral("written"));
        EntryColours colours;
        colours.backgroundSet = true;
        colours.backgroundColour = 0x80FFFF;
        colours.coloursSet = true;
        ASSERT_TRUE(host.store.SetEntryColours({2024, 2, 3}, colours));
        host.Attach({2024, 3, 4}, QStringLiteral("photo.png"));
        host.Attach({2024, 4, 5}, QStringLiteral("notes.txt"));
        // Shares the store but not the year, so the filtered lists for 2024 must leave 6 May out.
        host.Entry({2023, 5, 6}, QStringLiteral("another year"));
    }
    TestHost host;
};

struct FilterCase {
    bool entriesOnly;
    bool picturesOnly;
    std::vector<std::pair<int, int>> kept; // empty: every day
};

// FilterFixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Filters : public FilterFixture, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(Filters, KeepTheDaysWithTheirContent)
{
    CDayRows rows;
    rows.Rebuild(host.store, 2024, {GetParam().entriesOnly, GetParam().picturesOnly, true});
    if (GetParam().kept.empty()) {
        EXPECT_EQ(rows.Count(), 366);
        return;
    }
    std::vector<std::pair<int, int>> dates;
    for (int i = 0; i < rows.Count(); ++i)
        dates.emplace_back(rows.Row(i).month, rows.Row(i).day);
    EXPECT_EQ(dates, GetParam().kept);
    // RowOf has to be the inverse of Row in a filtered list too: with four days kept, 4 March is
    // row 2, not row 63 as in the full year.
    for (int i = 0; i < rows.Count(); ++i)
        EXPECT_EQ(rows.RowOf(rows.Row(i).month, rows.Row(i).day), i);
}

INSTANTIATE_TEST_SUITE_P(Cases, Filters,
                         ::testing::Values(FilterCase{false, false, {}},
                                           // A colour-only day and an attachment-only day count as written.
                                           FilterCase{true, false, {{1, 10}, {2, 3}, {3, 4}, {4, 5}}},
                                           FilterCase{false, true, {{3, 4}}},
                                           // Pictures-only wins when both are on.
                                           FilterCase{true, true, {{3, 4}}}));

TEST_F(FilterFixture, RowFieldsComeFromTheRecords)
{
    CDayRows rows;
    rows.Rebuild(host.store, 2024, {});
    const DayRow& written = rows.Row(rows.RowOf(1, 10));
    EXPECT_TRUE(written.entry);
    EXPECT_EQ(written.title, QStringLiteral("written"));
    const DayRow& coloured = rows.Row(rows.RowOf(2, 3));
    EXPECT_TRUE(coloured.colourSet);
    EXPECT_TRUE(coloured.backgroundOn);
    EXPECT_EQ(coloured.backgroundColour, 0x80FFFFu);
    EXPECT_FALSE(coloured.ShowsMark()); // a colour alone shows no content mark
    EXPECT_TRUE(rows.Row(rows.RowOf(3, 4)).pictures);
    EXPECT_TRUE(rows.Row(rows.RowOf(4, 5)).files);
    EXPECT_EQ(rows.PictureCount(), 1);
    const auto items = rows.AttachmentsOf(3, 4);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, QStringLiteral("photo.png"));
    EXPECT_FALSE(rows.Thumbnail(items[0]).isNull());
    EXPECT_TRUE(rows.Thumbnail(rows.AttachmentsOf(4, 5)[0]).isNull());
}

TEST(DayRowsThumbnails, ADayKeepsAtMostTwentyFive)
{
    TestHost host;
    // More pictures than the limit: 27 items must still be listed and numbered 1 to 27, while only
    // kMaxThumbnailsPerDay of them carry a thumbnail.
    for (int i = 0; i < 27; ++i)
        host.Attach({2024, 8, 8}, QStringLiteral("p%1.png").arg(i));
    CDayRows rows;
    rows.Rebuild(host.store, 2024, {});
    const auto items = rows.AttachmentsOf(8, 8);
    ASSERT_EQ(items.size(), 27u);
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](const AttachmentItem& i) { return bool(i.thumbnail); }),
        CDayRows::kMaxThumbnailsPerDay);
    EXPECT_EQ(items[0].number, 1);
    EXPECT_EQ(items[26].number, 27);
}

struct ExcerptCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    QString body;
    QString excerpt;
};

class Excerpts : public ::testing::TestWithParam<ExcerptCase>
{
};

TEST_P(Excerpts, FollowTheTimeLineRule)
{
    // The first line is dropped, with the line ends after it, when it holds a time and at most a
    // date besides; the rest is then cut to 80 characters. The order matters: "1:2\r\n" and 90
    // letters give 80 letters, where cutting first would leave 75. Only the first line counts, so
    // a time after an empty line stays.
    EXPECT_EQ(CDayRows::MakeExcerpt(GetParam().body), GetParam().excerpt);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, Excerpts,
    ::testing::Values(
        ExcerptCase{"DateAndTimeDropped", QStringLiteral("2024/01/05 10:30\r\n朝の散歩"),
                    QStringLiteral("朝の散歩")},
        ExcerptCase{"TimeAloneDropped", QStringLiteral("10:30\n\n\r\nafter"), QStringLiteral("after")},
        ExcerptCase{"TimeWithWordKept", QStringLiteral("10:30 会議\nnext"),
                    QStringLiteral("10:30 会議\nnext")},
        ExcerptCase{"DateWithoutColonKept", QStringLiteral("2024/01/05\nnext"),
                    QStringLiteral("2024/01/05\nnext")},
        ExcerptCase{"OnlyTimeLine", QStringLiteral("23:59"), QString()},
        ExcerptCase{"EmptyFirstLineKept", QStringLiteral("\n10:30\nx"), QStringLiteral("\n10:30\nx")},
        ExcerptCase{"CutAtEighty", QString(100, u'あ'), QString(80, u'あ')},
        ExcerptCase{"CutAfterTheTimeLine", QStringLiteral("1:2\r\n") + QString(90, u'x'), QString(80, u'x')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DayRowsExcerpt, OnlyWhileTextIsShownInTheSidebar)
{
    TestHost host;
    host.Entry({2024, 6, 1}, QString(), QStringLiteral("09:00\n本文"));
    CDayRows rows;
    rows.Rebuild(host.store, 2024, {false, false, true});
    EXPECT_EQ(rows.Row(rows.RowOf(6, 1)).excerpt, QStringLiteral("本文"));
    rows.Rebuild(host.store, 2024, {false, false, false});
    EXPECT_TRUE(rows.Row(rows.RowOf(6, 1)).excerpt.isEmpty());
}

TEST(DayRowsRefresh, UpdatesARowOrAsksForARebuild)
{
    TestHost host;
    CDayRows rows;
    rows.Rebuild(host.store, 2024, {true, false, true});
    ASSERT_EQ(rows.Count(), 0);
    // The store is empty and the filter hides empty days, so there is no row for 7 July; false
    // tells the caller that a rebuild is needed.
    EXPECT_FALSE(rows.RefreshDay({2024, 7, 7}, QStringLiteral("t"), QString(), {}));
    rows.Rebuild(host.store, 2024, {});
    EntryColours colours;
    colours.titleColour = 0x0000FF;
    colours.coloursSet = true;
    // Nothing is stored for this day: the row takes its title, excerpt and colours from the
    // arguments, and the time line is dropped here just as on a rebuild.
    ASSERT_TRUE(rows.RefreshDay({2024, 7, 7}, QStringLiteral("t"), QStringLiteral("12:00\nbody"), colours));
    const DayRow& row = rows.Row(rows.RowOf(7, 7));
    EXPECT_TRUE(row.entry);
    EXPECT_EQ(row.title, QStringLiteral("t"));
    EXPECT_EQ(row.excerpt, QStringLiteral("body"));
    EXPECT_EQ(row.titleColour, 0x0000FFu);
    EXPECT_TRUE(row.colourSet);
    // Day 0 addresses the month's note, which has no row among the days. The call succeeds and
    // marks the note as existing even with an empty title and text.
    ASSERT_TRUE(rows.RefreshDay({2024, 7, 0}, QString(), QString(), {}));
    EXPECT_TRUE(rows.MonthNote(7).exists);
}

} // namespace

// The rows read only the start of a long body; whatever its shape, the excerpt is the one the whole
// body gives.
TEST(DayRowsExcerpt, OfALongBodyIsTheWholeBodysExcerpt)
{
    // Text that hardly compresses, so that each body's record is long.
    uint32_t x = 12345;
    // The fixed seed gives the same text on each run, and x is captured by reference so that a
    // call goes on where the last one stopped. The upper bits are used because the low bits of
    // such a generator repeat quickly. The characters lie from U+4E00 to U+55CF, one UTF-16 unit
    // each.
    const auto filler = [&x](int length) {
        QString text;
        while (text.size() < length) {
            x = x * 1103515245u + 12345u;
            text += QChar(char16_t(0x4E00 + (x >> 16) % 2000));
        }
        return text;
    };
    QString pairs;
    // Each round adds three UTF-16 units, a surrogate pair and one filler character, so a read
    // that stops at an arbitrary place can fall inside a pair.
    while (pairs.size() < 2000)
        pairs += QString::fromUtf16(u"😀") + filler(1);
    const QString bodies[] = {
        filler(2000),
        QStringLiteral("2024/06/01 10:30\r\n") + filler(2000),
        QString(300, u'1') + QStringLiteral(":00\r\nafter") + filler(2000), // a time line past the start
        QStringLiteral("10:30") + QString(300, u'\n') + filler(2000),       // its line ends run past it
        QStringLiteral("10:30\r\n") + QString(250, u'x') + filler(2000),    // compressed well at first
        pairs.mid(1),
        QString(2000, u'あ'), // a long body in a short record
        QStringLiteral("朝の散歩"),
    };
    TestHost host;
    int day = 1;
    // The bodies go to 1 to 8 June in array order. The check below has to walk the array in the
    // same order, with day starting at 1 again.
    for (const QString& body : bodies)
        host.Entry({2024, 6, day++}, QStringLiteral("t"), body);
    CDayRows rows;
    rows.Rebuild(host.store, 2024, {false, false, true});
    day = 1;
    for (const QString& body : bodies) {
        SCOPED_TRACE(day);
        EXPECT_EQ(rows.Row(rows.RowOf(6, day++)).excerpt, CDayRows::MakeExcerpt(body));
    }
    EXPECT_TRUE(host.messages.isEmpty());
}
