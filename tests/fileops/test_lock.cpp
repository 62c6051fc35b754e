// Whole-file operations keep the data file locked from their first read to the swap, so that no other
// writer can slip a change into a file about to be replaced; a store whose file was replaced under it
// refuses to write rather than write into the old one.
#include "tests/fileops/FileOpsTestUtil.h"

#include "res/MarluneStrings.h"

#include <QDateTime>
#include <cstdio>

namespace
{
// Runs compaction, merge and restore on a live data file and, at each state the running operation
// reports, tries to open the same path from a second store. The table supplies the operation as a
// callable, the fixture supplies the open store, its path and its folder, and the results gathered
// by the hook are judged once the operation has returned. Two plain tests cover the opposite
// sides: operations started while another store holds the file, and a store whose path has come to
// name another file.
const DiaryDate kDay{2024, 6, 1};

struct LockCase {
    const char* name;
    std::function<bool(CDiaryStore& store, const QString& dir)> run;
};

BackupSettings BackupsIn(const QString& folder)
{
    BackupSettings s;
    s.locationDefault = false;
    s.location = folder;
    s.weekday = false;
    return s;
}

class HeldThroughout : public StoreFixture, public ::testing::WithParamInterface<LockCase>
{
};

TEST_P(HeldThroughout, NoOtherOpenerBetweenFirstReadAndSwap)
{
    ASSERT_TRUE(store.SaveEntry(Entry(kDay, QStringLiteral("ours"), QStringLiteral("body"))));
    // Every state the operation passes: another opener (a second process takes the same lock) is
    // refused at each of them.
    QList<FileState> seen;
    QList<int> otherOpens;
    // The hook runs inside the operation, so each probe meets the lock exactly as it stands at
    // that state. Returning false lets the operation go on to its end, which the check of ok below
    // relies on.
    SetFileStateHookForTesting([&](FileState state) {
        seen.append(state);
        CDiaryStore other;
        other.SetPath(path);
        otherOpens.append(other.Open(false));
        return false;
    });
    const bool ok = GetParam().run(store, dir);
    // Cleared before the first ASSERT that follows, which may leave the test at once: the lambda
    // refers to locals of this test and would dangle afterwards.
    SetFileStateHookForTesting({});
    ASSERT_TRUE(ok) << GetParam().name;
    ASSERT_FALSE(seen.isEmpty());
    // One InUse is expected for each state seen, four for four states. Without the emptiness check
    // above, an operation that reported nothing would compare two empty lists and pass.
    EXPECT_EQ(otherOpens, QList<int>(seen.size(), CDiaryStore::InUse)) << GetParam().name;
    // The store goes on with the new file and writes into it.
    ASSERT_TRUE(store.IsOpen());
    ASSERT_TRUE(store.SaveEntry(Entry({2024, 6, 2}, QStringLiteral("after"), QStringLiteral("b"))));
    store.Close();
    // Reopening by path reads what is now on disk, so an entry written into the replaced file
    // would be missing here.
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    EXPECT_EQ(Title(store, {2024, 6, 2}), QStringLiteral("after"));
    EXPECT_EQ(Title(store, kDay), QStringLiteral("ours"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldThroughout,
    ::testing::Values(LockCase{"compaction",
                               [](CDiaryStore& s, const QString&) {
                                   ScriptedProgress p;
                                   return Compact(s, p) == BulkResult::Done;
                               }},
                      LockCase{"merge",
                               [](CDiaryStore& s, const QString& dir) {
                                   const QString folder = testenv::NewDir(QStringLiteral("source"));
                                   CDiaryStore source;
                                   if (!source.Create(folder + QStringLiteral("/Marlune42.dat")) ||
                                       source.OpenBeside(s, folder + QStringLiteral("/Marlune42.dat"),
                                                         false) != CDiaryStore::Opened ||
                                       !source.SaveEntry(Entry({2023, 1, 1}, QStringLiteral("theirs"),
                                                               QStringLiteral("x"))))
                                       return false;
                                   source.Close();
                                   Q_UNUSED(dir);
                                   ArgsUi ui;
                                   ui.answers = {true};
                                   s.SetUi(&ui);
                                   ScriptedProgress p;
                                   const bool merged = MergeDataFile(s, folder, MergeOptions{}, p);
                                   // ui dies with this lambda while the store lives on and saves
                                   // again, so the pointer must be taken back first.
                                   s.SetUi(nullptr);
                                   return merged && Title(s, {2023, 1, 1}) == QStringLiteral("theirs");
                               }},
                      LockCase{"restore",
                               [](CDiaryStore& s, const QString&) {
                                   const BackupSettings settings =
                                       BackupsIn(testenv::NewDir(QStringLiteral("backups")));
                                   ScriptedProgress p;
                                   // The backup is taken after the test saved its entry, so the
                                   // restored file still has the title checked at the end.
                                   if (!Backup(s, true, settings, QDateTime::currentDateTime(), p))
                                       return false;
                                   ArgsUi ui;
                                   ui.answers = {true};
                                   s.SetUi(&ui);
                                   const bool restored = RestoreFromBackup(s, settings, p);
                                   s.SetUi(nullptr);
                                   return restored;
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, WholeFileOperationsRefuseAFileHeldElsewhere)
{
    ASSERT_TRUE(store.SaveEntry(Entry(kDay, QStringLiteral("ours"), QStringLiteral("body"))));
    const BackupSettings settings = BackupsIn(testenv::NewDir(QStringLiteral("backups")));
    ScriptedProgress p;
    ASSERT_TRUE(Backup(store, true, settings, QDateTime::currentDateTime(), p));
    store.Close();
    const QByteArray before = Checksum(path);

    CDiaryStore holder; // the window program, say
    holder.SetPath(path);
    ASSERT_EQ(holder.Open(), CDiaryStore::Opened);
    CDiaryStore mine(&ui);
    mine.SetPath(path);
    ui.answers = {true};
    EXPECT_FALSE(RestoreFromBackup(mine, settings, p));
    EXPECT_EQ(Compact(mine, p), BulkResult::Failed);
    EXPECT_EQ(ui.messages, (QList<int>{Str::DataInUse, Str::DataInUse}));
    // Compared before the holder saves below, as that save changes the file.
    EXPECT_EQ(Checksum(path), before);
    EXPECT_TRUE(holder.SaveEntry(Entry(kDay, QStringLiteral("still the holder's"), QStringLiteral("b"))));
}

TEST_F(StoreFixture, AStoreWhoseFileWasReplacedRefusesToWrite)
{
    ASSERT_TRUE(store.SaveEntry(Entry(kDay, QStringLiteral("old"), QStringLiteral("body"))));
    // Another program puts a different file in place (as a restore of old did under a running window).
    const QString other = dir + QStringLiteral("/other.dat");
    // The copy has the same bytes but is another file, so the contents cannot give the replacement
    // away; only the identity of the file behind the path differs.
    ASSERT_TRUE(QFile::copy(path, other));
    // The C library's rename replaces an existing target in one step, whereas QFile::rename
    // refuses when the target exists.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    ui.messages.clear();
    EXPECT_FALSE(store.SaveEntry(Entry(kDay, QStringLiteral("lost?"), QStringLiteral("b"))));
    EXPECT_EQ(ui.messages, QList<int>{Str::DiskWriteFailed});
}
} // namespace
