// The walks over a real data file: stepping to the next and previous hit, the hit list, and the
// kept texts staying exact after the file changes.
#include "search/CSearchEngine.h"
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "store/Progress.h"
#include "store/internal/StoreAccess.h"
#include "tests/support/SmallDiary.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace
{
// The tests write entries and attachments through a real store, then ask a search engine working
// on that same store for the next hit, the previous hit or the whole list. Hits are turned into
// short strings, so one comparison covers date, part and order. The engine stays in place while
// the store is changed, so a repeated search shows whether the texts it kept still agree with the
// data. Dates may lack a day or a month, and impossible ones such as year 0 or 9999-99-99 serve as
// starting points before or after everything.
DiaryDate D(int y, int m = 0, int d = 0)
{
    return DiaryDate{y, m, d};
}

// Cancels at the `cancelAt`-th step.
class CancellingProgress : public IProgress
{
public:
    explicit CancellingProgress(int cancelAt) : m_cancelAt(cancelAt) {}
    void Begin(int) override {}
    // It counts calls and ignores the position passed in. With a limit of 5 the first four calls
    // return true; the fifth and every later one return false.
    bool Step(int) override { return ++m_steps < m_cancelAt; }
    void End() override {}

private:
    int m_cancelAt;
    int m_steps = 0;
};

class SearchWalks : public SmallDiaryTest
{
protected:
    // The caller picks the number, so a test can make the order of numbers differ from the order
    // of names. The assertions leave only this helper, and the test goes on after a failure here.
    void AttachNamed(const DiaryDate& date, int number, const QString& name)
    {
        const QString file = dir + QLatin1Char('/') + name;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
        // Closing writes out the buffered bytes, so the store finds the complete file on disk when
        // it attaches it.
        f.close();
        ASSERT_TRUE(store.Attach(file, date, number, nullptr, false));
    }

    SearchConditions Conditions(const QString& first)
    {
        // Only the first text is set, and Prepare follows it. Tests that need a period add it to
        // the returned copy afterwards.
        SearchConditions c;
        c.firstText = first;
        c.Prepare();
        return c;
    }

    // The date and part of a hit: "20240105/2" (1 title, 2 body, 4 attachment, with "#number").
    static QString At(const std::optional<SearchHit>& hit)
    {
        // Running out of hits is an ordinary answer at either end of the diary, so it gets a text
        // of its own to compare with.
        if (!hit)
            return QStringLiteral("none");
        const int part = hit->part == SearchHit::Part::Title ? 1 : hit->part == SearchHit::Part::Body ? 2 : 4;
        QString s = hit->date.Key() + QLatin1Char('/') + QString::number(part);
        if (hit->part == SearchHit::Part::Attachment)
            s += QLatin1Char('#') + QString::number(hit->attachment);
        return s;
    }

    // The base class members exist before this one and outlive it, so the store is ready when the
    // engine is built on it.
    CSearchEngine engine{store};
};

TEST_F(SearchWalks, StepsAcrossEntriesByThePartOrder)
{
    Save(D(2024, 1, 5), QStringLiteral("Tokyo trip"), QStringLiteral("we saw tokyo tower"));
    Save(D(2024, 2, 1), QStringLiteral("home"), QStringLiteral("back from TOKYO"));
    Save(D(2024, 3, 1), QStringLiteral("plain"), QStringLiteral("nothing here"));
    // Number 1 has the later name and number 2 the earlier one, so a walk that went by file name
    // would give the wrong attachment in the checks below.
    AttachNamed(D(2024, 3, 1), 1, QStringLiteral("tokyo-b.jpg"));
    AttachNamed(D(2024, 3, 1), 2, QStringLiteral("tokyo-a.jpg"));
    const SearchConditions c = Conditions(QStringLiteral("tokyo"));

    // Forward: the title before the body on one date; the lowest attachment number on a tie.
    EXPECT_EQ(At(engine.FindMatchAfter(c, D(0))), QStringLiteral("20240105/1"));
    // The starting date itself is left out: the body of 5 January matches as well, yet the step
    // goes straight on to 1 February.
    EXPECT_EQ(At(engine.FindMatchAfter(c, D(2024, 1, 5))), QStringLiteral("20240201/2"));
    EXPECT_EQ(At(engine.FindMatchAfter(c, D(2024, 2, 1))), QStringLiteral("20240301/4#1"));
    EXPECT_EQ(At(engine.FindMatchAfter(c, D(2024, 3, 1))), QStringLiteral("none"));
    // Backward: the body before the title; the highest attachment number.
    EXPECT_EQ(At(engine.FindMatchBefore(c, D(9999, 99, 99))), QStringLiteral("20240301/4#2"));
    EXPECT_EQ(At(engine.FindMatchBefore(c, D(2024, 2, 1))), QStringLiteral("20240105/2"));
    EXPECT_EQ(At(engine.FindMatchBefore(c, D(2024, 1, 5))), QStringLiteral("none"));

    // A period leaves out what lies outside it.
    SearchConditions p = c;
    p.period = true;
    // Day 00 and day 99 enclose the whole of February, so the forward walk passes over 5 January
    // and the backward walk over 1 March, and both stop at the same hit.
    p.fromKey = QStringLiteral("20240200");
    p.toKey = QStringLiteral("20240299");
    EXPECT_EQ(At(engine.FindMatchAfter(p, D(0))), QStringLiteral("20240201/2"));
    EXPECT_EQ(At(engine.FindMatchBefore(p, D(9999, 99, 99))), QStringLiteral("20240201/2"));
}

TEST_F(SearchWalks, HitListIsOrderedWithExcerptsFromTheUnfoldedBody)
{
    // This one day has a hit in its title, body and attachment name, which fixes their order in
    // the list. The year and month entries must come before the days they contain, though they are
    // saved after it.
    Save(D(2024, 1, 5), QStringLiteral("Kyoto"),
         QString::fromUtf16(u"ｶﾞｶﾞｶﾞｶﾞｶﾞｶﾞｶﾞｶﾞ kyoto station and more"));
    AttachNamed(D(2024, 1, 5), 1, QStringLiteral("kyoto.png"));
    Save(D(2024, 1), QString(), QStringLiteral("month of kyoto"));
    Save(D(2024), QString(), QStringLiteral("kyoto"));
    Save(D(2023, 12, 31), QString(), QStringLiteral("abc kyoto"));
    std::vector<FindListInfo> hits;
    CNoProgress progress;
    ASSERT_EQ(engine.BuildHitList(Conditions(QString::fromUtf16(u"きょうと")), progress, &hits),
              CSearchEngine::ListResult::NoHits);
    // The body hit is at 9 in the folded text, and the excerpt starts six characters earlier, at
    // 3, which is index 6 in the original because each "ｶﾞ" takes two places there. From there it
    // runs for 32 characters of the original, ending in "mor". In "month of kyoto" the hit is at 9
    // too, so the excerpt starts at "th"; "abc kyoto" has fewer than six characters in front and
    // is shown from its beginning.
    ASSERT_EQ(engine.BuildHitList(Conditions(QStringLiteral("KYOTO")), progress, &hits),
              CSearchEngine::ListResult::Found);
    QStringList rows;
    for (const FindListInfo& h : hits)
        rows << h.dateText + QLatin1Char('|') + h.text + QLatin1Char('|') + QString::number(h.kind);
    EXPECT_EQ(rows, QStringList({QString::fromUtf16(u"2023年12月31日|abc kyoto|1"),
                                 QString::fromUtf16(u"2024年|kyoto|1"),
                                 QString::fromUtf16(u"2024年01月|th of kyoto|1"),
                                 QString::fromUtf16(u"2024年01月05日|Kyoto|0"),
                                 // six folded characters before the hit are ten in the body
                                 QString::fromUtf16(u"2024年01月05日|ｶﾞｶﾞｶﾞｶﾞｶﾞ kyoto station and mor|1"),
                                 QString::fromUtf16(u"2024年01月05日|kyoto.png|3")}));
}

TEST_F(SearchWalks, CancelKeepsTheHitsSoFar)
{
    for (int d = 1; d <= 20; ++d)
        Save(D(2024, 5, d), QString(), QStringLiteral("walk %1").arg(d));
    std::vector<FindListInfo> hits;
    CancellingProgress progress(5);
    EXPECT_EQ(engine.BuildHitList(Conditions(QStringLiteral("walk")), progress, &hits),
              CSearchEngine::ListResult::Cancelled);
    // Stopping early must neither throw away what was found nor run on to the end, so the count
    // has to lie strictly between 0 and 20.
    EXPECT_FALSE(hits.empty());
    EXPECT_LT(hits.size(), 20u);

    // Bodies read but not yet matched when it stopped are read again by the next search.
    CNoProgress all;
    EXPECT_EQ(engine.BuildHitList(Conditions(QStringLiteral("walk")), all, &hits),
              CSearchEngine::ListResult::Found);
    // The vector still held the hits of the cancelled search, so exactly 20 also shows that a new
    // search replaces the contents instead of adding to them.
    EXPECT_EQ(hits.size(), 20u);
}

TEST_F(SearchWalks, HitListOverManyBatchesMixesKeptAndFreshBodies)
{
    // More records than the walk reads in one go, so bodies are inflated batch after batch; the
    // first search keeps one year, then every fifth day changes, so the second walk mixes kept
    // bodies with bodies read afresh.
    const QDate first(2020, 1, 1);
    // The map is sorted by date, so walking it gives the expected rows in the order of the hit
    // list. Saving a day again replaces its body here just as in the store.
    std::map<QDate, QString> bodies;
    const auto save = [&](int i, const QString& suffix) {
        const QDate d = first.addDays(i);
        bodies[d] = QStringLiteral("day %1 of the diary%2").arg(i).arg(suffix);
        Save(D(d.year(), d.month(), d.day()), QStringLiteral("t%1").arg(i), bodies[d]);
    };
    for (int i = 0; i < 1100; ++i)
        save(i, i % 3 == 0 ? QStringLiteral(" mark") : QString());
    SearchConditions year = Conditions(QStringLiteral("mark"));
    year.period = true;
    year.fromKey = QStringLiteral("20200101");
    year.toKey = QStringLiteral("20201231");
    std::vector<FindListInfo> hits;
    CNoProgress progress;
    ASSERT_EQ(engine.BuildHitList(year, progress, &hits), CSearchEngine::ListResult::Found);
    // 2020 has 366 days, numbered 0 to 365, and every third one is marked: 0, 3, up to 363, which
    // makes 122.
    EXPECT_EQ(hits.size(), 122u);
    // Multiples of ten now end in "mark!" and the other multiples of five lose the word: day 10
    // gains a hit, day 15 loses one and day 30 changes its text. A body kept from before the
    // change would show up in each of these cases.
    for (int i = 0; i < 1100; i += 5)
        save(i, i % 2 == 0 ? QStringLiteral(" mark!") : QString());

    ASSERT_EQ(engine.BuildHitList(Conditions(QStringLiteral("mark")), progress, &hits),
              CSearchEngine::ListResult::Found);
    QStringList rows, expected;
    for (const FindListInfo& h : hits)
        rows << h.dateText + QLatin1Char('|') + h.text;
    // The expected rows are worked out from the plain bodies, without the engine: up to six
    // characters before the word and 32 in all, so day 30 gives "diary mark!". The titles never
    // contain "mark" and add no rows.
    for (const auto& [date, body] : bodies)
        if (const int at = int(body.indexOf(QStringLiteral("mark"))); at >= 0)
            expected << date.toString(QStringLiteral("yyyy年MM月dd日")) + QLatin1Char('|') +
                            body.mid(std::max(0, at - 6), 32);
    EXPECT_EQ(rows, expected);
}

TEST_F(SearchWalks, RepeatedSearchStaysExactAfterSaveRenameAndDelete)
{
    Save(D(2024, 1, 1), QStringLiteral("a"), QStringLiteral("old words"));
    Save(D(2024, 1, 2), QStringLiteral("b"), QStringLiteral("other words"));
    AttachNamed(D(2024, 1, 3), 1, QStringLiteral("plain.txt"));
    const SearchConditions fresh = Conditions(QStringLiteral("fresh"));
    // This search finds nothing but has to look at every text, so whatever the engine keeps dates
    // from before the changes that follow.
    EXPECT_EQ(At(engine.FindMatchAfter(fresh, D(0))), QStringLiteral("none"));

    Save(D(2024, 1, 1), QStringLiteral("a"), QStringLiteral("fresh words"));
    EXPECT_EQ(At(engine.FindMatchAfter(fresh, D(0))), QStringLiteral("20240101/2"));
    // The old body must be gone as well: finding the new word is not enough if the replaced text
    // can still be hit.
    EXPECT_EQ(At(engine.FindMatchAfter(Conditions(QStringLiteral("old")), D(0))), QStringLiteral("none"));

    ASSERT_TRUE(store.RenameAttachment(D(2024, 1, 3), 1, QStringLiteral("fresh.txt")));
    // Searching backward meets 3 January first, so the renamed attachment is found before the body
    // of 1 January, which matches too.
    EXPECT_EQ(At(engine.FindMatchBefore(fresh, D(9999, 99, 99))), QStringLiteral("20240103/4#1"));

    ASSERT_TRUE(store.DeleteEntry(D(2024, 1, 1), true, true));
    ASSERT_TRUE(store.DeleteAttachment(D(2024, 1, 3), 1));
    EXPECT_EQ(At(engine.FindMatchAfter(fresh, D(0))), QStringLiteral("none"));
    std::vector<FindListInfo> hits;
    CNoProgress progress;
    EXPECT_EQ(engine.BuildHitList(fresh, progress, &hits), CSearchEngine::ListResult::NoHits);

    // A file opened again is read again.
    store.Close();
    // The engine is not rebuilt here; the same object has to work with the store after it was
    // closed and opened again.
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    EXPECT_EQ(At(engine.FindMatchAfter(Conditions(QStringLiteral("other")), D(0))),
              QStringLiteral("20240102/2"));
}
} // namespace
