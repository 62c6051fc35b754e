// The diary in numbers: the figures of a year and of all years, and keeping them right while the
// file changes without reading the unchanged bodies again.
#include "stats/CDiaryStatistics.h"
#include "store/Progress.h"
#include "tests/stats/StatsFixture.h"

namespace
{
class Statistics : public StatsFixture
{
protected:
    void SetUp() override
    {
        StatsFixture::SetUp();
        Save({2023, 12, 30}, QString(), QStringLiteral("ab"));
        Save({2023, 12, 31}, QString(), QStringLiteral("c\r\nd"));
        Save({2024, 1, 1}, QString(), QStringLiteral("😀x"));
        Save({2024, 1, 3}, QStringLiteral("題"), QString()); // a title alone is a day written
        Save({2024, 1, 4}, QString(), QStringLiteral("e"));
        Save({2024, 1, 5}, QString(), QStringLiteral("ff"));
        Save({2024, 1, 0}, QStringLiteral("月"), QStringLiteral("zzz")); // a note is no day
        Attach({2024, 1, 4}, 1, QStringLiteral("a.png"), true);
        Attach({2024, 1, 4}, 2, QStringLiteral("b.png"), true);
        Attach({2024, 1, 5}, 1, QStringLiteral("memo.txt"));
    }
    const QDate today{2024, 1, 5};
};

struct Expected {
    int year;
    int days, daysInPeriod, longest;
    DiaryDate longestEnd;
    int current;
    int64_t chars;
    int withPictures, pictures, month, weekday;
};

TEST_F(Statistics, FiguresOfAYearAndOfAllYears)
{
    const Expected cases[] = {
        {0, 6, 7, 3, {2024, 1, 1}, 3, 9, 1, 2, 1, 1},
        {2024, 4, 5, 3, {2024, 1, 5}, 3, 5, 1, 2, 1, 1},
        {2023, 2, 365, 2, {2023, 12, 31}, 3, 4, 0, 0, 12, 6},
        {2022, 0, 365, 0, {}, 3, 0, 0, 0, 0, 0},
    };
    CDiaryStatistics stats(store);
    for (const Expected& e : cases) {
        const DiaryFigures f = stats.Compute(e.year, today);
        SCOPED_TRACE(e.year);
        EXPECT_EQ(f.daysWritten, e.days);
        EXPECT_EQ(f.daysInPeriod, e.daysInPeriod);
        EXPECT_DOUBLE_EQ(f.share, e.daysInPeriod ? double(e.days) / e.daysInPeriod : 0);
        EXPECT_EQ(f.longestRun, e.longest);
        EXPECT_EQ(f.longestRunEnd, e.longestEnd);
        EXPECT_EQ(f.currentRun, e.current);
        EXPECT_EQ(f.characters, e.chars);
        EXPECT_EQ(f.entriesWithPictures, e.withPictures);
        EXPECT_EQ(f.pictures, e.pictures);
        EXPECT_EQ(f.mostWrittenMonth, e.month);
        EXPECT_EQ(f.mostWrittenWeekday, e.weekday);
    }
    const DiaryFigures y2023 = stats.Compute(2023, today);
    EXPECT_EQ(y2023.days, (std::vector<DayLength>{{{2023, 12, 30}, 2}, {{2023, 12, 31}, 2}}));
}

TEST_F(Statistics, CurrentRunCountsFromYesterdayUntilTodayIsWritten)
{
    CDiaryStatistics stats(store);
    EXPECT_EQ(stats.Compute(0, QDate(2024, 1, 6)).currentRun, 3);
    EXPECT_EQ(stats.Compute(0, QDate(2024, 1, 7)).currentRun, 0);
    EXPECT_EQ(stats.Compute(0, QDate(2024, 1, 2)).currentRun, 3); // 12-30 .. 01-01
}

TEST_F(Statistics, KeptLengthsFollowSavesAndDeletesAndMatchAFreshCount)
{
    CDiaryStatistics stats(store);
    const DiaryFigures first = stats.Compute(0, today);
    EXPECT_EQ(stats.BodiesRead(), 6); // the titled day keeps an empty body
    EXPECT_EQ(stats.Compute(0, today), first);
    EXPECT_EQ(stats.BodiesRead(), 0); // nothing changed: nothing read

    Save({2024, 1, 4}, QString(), QStringLiteral("longer"));
    ASSERT_TRUE(store.DeleteEntry({2023, 12, 30}, true, true));
    Save({2024, 1, 2}, QString(), QStringLiteral("gg"));
    const DiaryFigures changed = stats.Compute(0, today);
    EXPECT_LE(stats.BodiesRead(), 2);
    EXPECT_EQ(changed.characters, 9 - 2 - 1 + 6 + 2);
    EXPECT_EQ(changed.longestRun, 6);
    EXPECT_EQ(changed.currentRun, 6);
    CDiaryStatistics fresh(store);
    EXPECT_EQ(fresh.Compute(0, today), changed);

    // A file reopened (as after a merge, an import or a migration) is read again in full.
    store.Close();
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    EXPECT_EQ(stats.Compute(0, today), changed);
    EXPECT_EQ(stats.BodiesRead(), 6);
}

// The window's count runs with a progress window: cancelled, it gives nothing but keeps what it
// read; the next count reads only the rest.
class CancelAfter : public IProgress
{
public:
    explicit CancelAfter(int steps) : m_steps(steps) {}
    void Begin(int titleId) override { began = titleId; }
    bool Step(int) override { return --m_steps > 0; }
    void End() override { ended = true; }
    int began = 0;
    bool ended = false;

private:
    int m_steps;
};

TEST_F(Statistics, ACancelledCountGivesNothingAndKeepsWhatItRead)
{
    CDiaryStatistics stats(store);
    CancelAfter cancel(8);
    EXPECT_FALSE(stats.Compute(0, today, cancel, 77).has_value());
    EXPECT_EQ(cancel.began, 77);
    EXPECT_TRUE(cancel.ended);
    const int readBeforeCancel = stats.BodiesRead();
    EXPECT_GT(readBeforeCancel, 0);
    EXPECT_LT(readBeforeCancel, 6);

    CancelAfter never(1000);
    const std::optional<DiaryFigures> all = stats.Compute(0, today, never, 77);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(stats.BodiesRead(), 6 - readBeforeCancel);
    EXPECT_EQ(*all, CDiaryStatistics(store).Compute(0, today));
    EXPECT_EQ(stats.Years(), (std::vector<int>{2023, 2024}));
}
} // namespace
