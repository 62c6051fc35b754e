// The same day across the years: which entries are listed, in what order, and what each shows.
#include "holiday/CCheckHoliday.h"
#include "stats/COnThisDay.h"
#include "tests/stats/StatsFixture.h"

namespace
{
// Reduces the items to their dates in list order, so one comparison checks which entries are
// listed, how many and in what order.
QStringList Dates(const std::vector<OnThisDayItem>& items)
{
    QStringList out;
    for (const OnThisDayItem& i : items)
        out.append(i.date.DashText());
    return out;
}

class OnThisDay : public StatsFixture
{
};

TEST_F(OnThisDay, ListsTheDayNewestFirstWithWhatEachYearHolds)
{
    // Four lines of text with a blank one between and spaces around the second: the excerpt
    // expected below has the first three, trimmed, with the blank line not counted.
    Save({2024, 5, 3}, QStringLiteral("今年"),
         QStringLiteral("一行目\r\n\r\n  二行目  \r\n三行目\r\n四行目"));
    Save({2020, 5, 3}, QString(), QStringLiteral("x"));
    Save({2019, 5, 3}, QStringLiteral("   "), QString()); // nothing written: not a year shown
    Attach({2018, 5, 3}, 1, QStringLiteral("memo.txt"));  // an attachment alone is an entry
    Save({2023, 5, 0}, QStringLiteral("月のメモ"), QStringLiteral("note")); // notes are not days
    Save({2023, 0, 0}, QStringLiteral("年のメモ"), QStringLiteral("note"));
    Save({2023, 5, 4}, QStringLiteral("翌日"), QStringLiteral("y"));

    QFile xml(dir + QStringLiteral("/holiday.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    // The rule covers 3 May from 1949 to 9999, so the entry of 2024 falls under it.
    xml.write("<holidays><holiday><fromYear>1949</fromYear><toYear>9999</toYear><name>憲法記念日</name>"
              "<month>5</month><kind>1</kind><day>3</day></holiday></holidays>");
    // Closing writes out what is still buffered; `Load` opens the file by its name and could
    // otherwise find it incomplete.
    xml.close();
    CCheckHoliday holidays;
    ASSERT_TRUE(holidays.Load(xml.fileName()));

    const auto items = COnThisDay::List(store, {2025, 5, 3}, &holidays);
    // Asserted rather than expected, because the lines below index three items. The years ago are
    // counted from the day asked for: 2025 - 2020 = 5.
    ASSERT_EQ(Dates(items), (QStringList{QStringLiteral("2024-05-03"), QStringLiteral("2020-05-03"),
                                         QStringLiteral("2018-05-03")}));
    EXPECT_EQ(items[0].yearsAgo, 1);
    EXPECT_EQ(items[0].weekday, 5); // a Friday
    EXPECT_TRUE(items[0].isHoliday);
    EXPECT_EQ(items[0].holiday, QStringLiteral("憲法記念日"));
    EXPECT_EQ(items[0].title, QStringLiteral("今年"));
    EXPECT_EQ(items[0].excerpt, QStringLiteral("一行目\n二行目\n三行目"));
    EXPECT_EQ(items[1].yearsAgo, 5);
    EXPECT_EQ(items[1].excerpt, QStringLiteral("x"));
    EXPECT_EQ(items[2].attachments, QStringList{QStringLiteral("memo.txt")});
    EXPECT_TRUE(items[2].excerpt.isEmpty());

    // Without holiday rules no day is a holiday; the list is otherwise the same.
    const auto plain = COnThisDay::List(store, {2025, 5, 3}, nullptr);
    ASSERT_EQ(Dates(plain), Dates(items));
    EXPECT_FALSE(plain[0].isHoliday);

    // The list follows the file: a deleted year is gone.
    ASSERT_TRUE(store.DeleteEntry({2020, 5, 3}, true, true));
    // The same store is asked again without being reopened, so the deletion must show at once.
    EXPECT_EQ(Dates(COnThisDay::List(store, {2025, 5, 3}, nullptr)),
              (QStringList{QStringLiteral("2024-05-03"), QStringLiteral("2018-05-03")}));
}

struct LeapCase {
    DiaryDate active;
    bool feb28;
    QStringList expected;
};

TEST_F(OnThisDay, TwentyNinthOfFebruaryTakesThe28thOfOtherYearsOnlyWhenAsked)
{
    // 2024 and 2016 have an entry on the 29th, and 2023, a common year, on the 28th. 2020 is a
    // leap year with only its 28th written, and 1 March 2021 must never stand in for a 29th.
    for (const DiaryDate& d : {DiaryDate{2024, 2, 29}, DiaryDate{2023, 2, 28}, DiaryDate{2020, 2, 28},
                               DiaryDate{2021, 3, 1}, DiaryDate{2016, 2, 29}})
        Save(d, QStringLiteral("t"), QStringLiteral("b"));
    // The option works in one direction only: asked for 28 February, the list leaves out the 29ths
    // of 2024 and 2016 even with it on.
    const LeapCase cases[] = {
        {{2028, 2, 29}, false, {QStringLiteral("2024-02-29"), QStringLiteral("2016-02-29")}},
        // 2020 had a 29th: its 28th stays out.
        {{2028, 2, 29},
         true,
         {QStringLiteral("2024-02-29"), QStringLiteral("2023-02-28"), QStringLiteral("2016-02-29")}},
        {{2025, 2, 28}, true, {QStringLiteral("2023-02-28"), QStringLiteral("2020-02-28")}},
        {{2025, 3, 1}, true, {QStringLiteral("2021-03-01")}},
        {{2025, 0, 0}, true, {}}, // a note is no day to list
    };
    for (const LeapCase& c : cases) {
        COnThisDay::Options o;
        o.feb28InOtherYears = c.feb28;
        EXPECT_EQ(Dates(COnThisDay::List(store, c.active, nullptr, o)), c.expected)
            << c.active.DashText().toStdString() << " feb28=" << c.feb28;
    }
}

TEST(OnThisDayExcerpt, KeepsTheFirstNonEmptyLinesAndCutsWholeCharacters)
{
    // `lines` counts the lines kept, after trimming and without blank ones; a lone carriage return
    // ends a line too. `chars` counts UTF-16 units: the emoji takes two, so "ab" and the emoji
    // make 4, and a cut at 3 would split the pair. The cut moves back to 2 and leaves "ab".
    struct Case {
        QString body;
        int lines, chars;
        QString expected;
    } cases[] = {
        {QStringLiteral("a\r\nb\r\nc\r\nd"), 2, 100, QStringLiteral("a\nb")},
        {QStringLiteral("\n\r\n  a  \rb"), 3, 100, QStringLiteral("a\nb")},
        {QStringLiteral("abcdef"), 1, 3, QStringLiteral("abc")},
        {QStringLiteral("ab😀"), 1, 3, QStringLiteral("ab")}, // not half of the pair
        {QString(), 3, 100, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COnThisDay::Excerpt(c.body, c.lines, c.chars), c.expected) << c.body.toStdString();
}
} // namespace
