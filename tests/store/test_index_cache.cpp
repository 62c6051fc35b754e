// The cache of a data file's index in the user's cache folder: taken only for the very file it was
// made from, unchanged; anything else (another writer's change with the size and time kept, a
// damaged, cut or foreign cache, a replaced file) is walked, and every answer is the file's.
#include "store/WholeFileOps.h"
#include "store/internal/HeadIndexCache.h"
#include "store/internal/StoreAccess.h"
#include "tests/store/StoreTestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace
{
const DiaryDate kFirst{2023, 4, 1}, kMoved{2023, 4, 2};

struct IndexCacheFixture : StoreFixture {
    void SetUp() override
    {
        headcache::SetNoSettleTimeForTesting(true);
        StoreFixture::SetUp();
        for (int day = 1; day <= 28; day += 3) {
            EntryData e;
            e.date = DiaryDate{2023, 4, day};
            e.title = QStringLiteral("四月 %1 日").arg(day);
            e.body = QStringLiteral("本文 %1").arg(day);
            ASSERT_TRUE(store.SaveEntry(e));
        }
        store.Close();
    }
    void TearDown() override { headcache::SetNoSettleTimeForTesting(false); }

    // What a reader sees: every day with its title and body, and the year's list.
    static QStringList Answers(CDiaryStore& s)
    {
        QStringList out;
        for (const DiaryDate& d : s.EntryDates(QString(), QString())) {
            QString title;
            static_cast<void>(s.ReadEntryHead(d, &title, nullptr, nullptr));
            out << d.Key() + QLatin1Char(' ') + title + QLatin1Char(' ') + s.ReadPlainBodyText(d);
        }
        for (const YearRecord& r : s.ScanYear(2023, false))
            out << QStringLiteral("list %1 %2").arg(r.date.Key(), r.head.title);
        return out;
    }
    // Opens the file for reading as the command line does; `cached` tells whether the index came
    // from the cache.
    QStringList ReadAsCommand(bool* cached, bool useCache = true)
    {
        CDiaryStore s;
        s.SetUi(&ui);
        s.SetPath(path);
        s.UseIndexCache(useCache);
        EXPECT_EQ(s.Open(true), CDiaryStore::Opened);
        EXPECT_TRUE(s.Verify());
        *cached = RecordFileOf(s).IndexWasCached();
        return Answers(s);
    }
    // The answers of a walk, without any cache.
    QStringList Walked()
    {
        bool cached = true;
        QStringList out = ReadAsCommand(&cached, false);
        EXPECT_FALSE(cached);
        return out;
    }
    Unit UnitOfHead(const DiaryDate& d)
    {
        EXPECT_EQ(store.Open(true), CDiaryStore::Opened);
        Unit unit = 0;
        for (const IndexEntry& e : RecordFileOf(store).Index().Entries())
            if (e.type == rec::EntryHead && e.SameDate(d))
                unit = e.unit;
        store.Close();
        return unit;
    }
};

TEST_F(IndexCacheFixture, AWalkIsKeptAndTheNextCommandTakesIt)
{
    const QStringList walked = Walked();
    bool cached = true;
    EXPECT_EQ(ReadAsCommand(&cached), walked);
    EXPECT_FALSE(cached); // no cache yet: walked, and kept
    EXPECT_TRUE(QFile::exists(headcache::PathFor(path)));
    EXPECT_EQ(ReadAsCommand(&cached), walked);
    EXPECT_TRUE(cached);
}

// Each way the cache may stop standing for the file; after it the command answers from the file,
// and a walk keeps a cache that is right again.
TEST_F(IndexCacheFixture, ACacheThatDoesNotStandForTheFileIsWalkedPast)
{
    const std::vector<std::pair<const char*, std::function<void()>>> spoilers = {
        {"another writer moved a day, size and time kept",
         [&] {
             const Unit head = UnitOfHead(kFirst);
             ASSERT_NE(head, 0u);
             const QDateTime written = QFileInfo(path).lastModified();
             PatchUnit(path, head, [](uint8_t* p) { p[5] = uint8_t(kMoved.day); });
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
         }},
        {"a byte of the cache changed",
         [&] {
             QFile f(headcache::PathFor(path));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray bytes = f.readAll();
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
             ASSERT_TRUE(f.seek(0));
             ASSERT_EQ(f.write(bytes), bytes.size());
         }},
        {"the cache cut short", [&] { ASSERT_TRUE(QFile::resize(headcache::PathFor(path), 100)); }},
        {"the cache of another file",
         [&] {
             const QString other = dir + QStringLiteral("/other.dat");
             ASSERT_TRUE(QFile::copy(path, other));
             CDiaryStore o;
             o.SetUi(&ui);
             o.SetPath(other);
             o.UseIndexCache(true);
             ASSERT_EQ(o.Open(true), CDiaryStore::Opened);
             o.Close();
             ASSERT_TRUE(QFile::remove(headcache::PathFor(path)));
             ASSERT_TRUE(QFile::copy(headcache::PathFor(other), headcache::PathFor(path)));
         }},
        {"the file replaced by a copy of itself",
         [&] {
             const QString copy = path + QStringLiteral(".copy");
             ASSERT_TRUE(QFile::copy(path, copy));
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(copy, path));
         }},
    };
    for (const auto& [name, spoil] : spoilers) {
        bool cached = false;
        ReadAsCommand(&cached); // makes sure a cache is there
        ReadAsCommand(&cached);
        ASSERT_TRUE(cached) << name;
        spoil();
        const QStringList walked = Walked();
        EXPECT_EQ(ReadAsCommand(&cached), walked) << name;
        EXPECT_FALSE(cached) << name;
        EXPECT_EQ(ReadAsCommand(&cached), walked) << name;
        EXPECT_TRUE(cached) << name;
    }
    // The moved day reads where the file now has it.
    store.SetUi(&ui);
    ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
    QString title;
    EXPECT_TRUE(store.ReadEntryHead(kMoved, &title, nullptr, nullptr));
    EXPECT_EQ(title, QStringLiteral("四月 1 日"));
}

// No cache where the walk alone is right: a file with a step not carried out (its journal changes
// what reads show), a sealed file (its dates are not written anywhere in clear), a writable open.
TEST_F(IndexCacheFixture, NoCacheForAStepNotCarriedOutASealedFileOrAWriter)
{
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    EntryData old;
    old.date = kFirst;
    old.title = QStringLiteral("元");
    EntryData cut = old;
    cut.title = QStringLiteral("途中");
    ASSERT_TRUE(SaveCutAfterCommit(store, old, cut));
    store.Close();
    bool cached = true;
    const QStringList walked = ReadAsCommand(&cached);
    EXPECT_TRUE(walked.join(QLatin1Char('\n')).contains(QStringLiteral("途中")));
    EXPECT_FALSE(QFile::exists(headcache::PathFor(path)));

    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    ASSERT_TRUE(store.Recover());
    store.UseIndexCache(true);
    store.Close();
    ASSERT_EQ(store.Open(), CDiaryStore::Opened); // a writer: walks and keeps nothing
    EXPECT_FALSE(RecordFileOf(store).IndexWasCached());
    EXPECT_FALSE(QFile::exists(headcache::PathFor(path)));

    SetFastPassphraseStretchForTesting(true);
    QString recovery;
    CNoProgress progress;
    ASSERT_EQ(SealDataFile(store, QStringLiteral("合言葉"), &recovery, progress), BulkResult::Done);
    SetFastPassphraseStretchForTesting(false);
    store.Close();
    CDiaryStore sealed;
    sealed.SetUi(&ui);
    sealed.SetPath(path);
    sealed.SetPassphrase(QStringLiteral("合言葉"));
    sealed.UseIndexCache(true);
    ASSERT_EQ(sealed.Open(true), CDiaryStore::Opened);
    EXPECT_TRUE(sealed.IsSealed());
    EXPECT_FALSE(QFile::exists(headcache::PathFor(path)));
}
} // namespace
