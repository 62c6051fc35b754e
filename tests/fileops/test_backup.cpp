// Backups, restore and copy.
#include "tests/fileops/FileOpsTestUtil.h"

namespace
{
QDateTime At(int y, int m, int d, int hour = 10)
{
    return QDateTime(QDate(y, m, d), QTime(hour, 0));
}

// Each test starts with an open store holding one entry, dated 2024-03-13, and a backup folder of
// its own.
struct BackupTest : StoreFixture {
    void SetUp() override
    {
        // The base fixture goes first, because the store is used a few lines below.
        StoreFixture::SetUp();
        backups = testenv::NewDir(QStringLiteral("backups"));
        settings.locationDefault = false;
        settings.location = backups;
        ASSERT_TRUE(store.SaveEntry(Entry({2024, 3, 13}, QStringLiteral("one"), QStringLiteral("body"))));
    }
    // Writes to the day after the fixture's entry, so the data file differs from an earlier backup
    // while the first entry stays as it was.
    void Change(const QString& title)
    {
        ASSERT_TRUE(store.SaveEntry(Entry({2024, 3, 14}, title, QStringLiteral("more"))));
    }
    QString backups;
    BackupSettings settings;
    CNoProgress none;
};

struct NameCase {
    const char* name;
    bool weekday;
    QDate date;
    const char* expected;
};

// Joins the fixture with the name cases, so every case gets a fresh store and folder.
class BackupNames : public BackupTest, public ::testing::WithParamInterface<NameCase>
{
};

// Only the path is computed here and no backup is made. The weekday comes from the time passed in,
// not from the clock: 2024-03-13 was a Wednesday, hence 水.
TEST_P(BackupNames, CarryTheWeekdayInJapanese)
{
    settings.weekday = GetParam().weekday;
    EXPECT_EQ(BackupPath(path, settings, QDateTime(GetParam().date, QTime(9, 0))),
              backups + QLatin1Char('/') + QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupNames,
    ::testing::Values(NameCase{"Wednesday", true, QDate(2024, 3, 13), "Marlune42(水).backup"},
                      NameCase{"Sunday", true, QDate(2024, 3, 17), "Marlune42(日).backup"},
                      NameCase{"Saturday", true, QDate(2024, 3, 16), "Marlune42(土).backup"},
                      NameCase{"NoWeekday", false, QDate(2024, 3, 13), "Marlune42.backup"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupTest, MissingFolderMeansNoBackup)
{
    // The parent folder exists but "gone" does not, and the three calls must agree on that: no
    // path, no backup, nothing to restore.
    settings.location = backups + QStringLiteral("/gone");
    EXPECT_TRUE(BackupPath(path, settings, At(2024, 3, 13)).isEmpty());
    EXPECT_FALSE(Backup(store, false, settings, At(2024, 3, 13), none));
    EXPECT_TRUE(NewestBackup(path, settings).isEmpty());
}

TEST_F(BackupTest, OnceADayByTheBackupsDate)
{
    // Without the weekday the 13th and the 14th share one file name, so a single target shows
    // whether a copy was made.
    settings.weekday = false;
    const QString target = BackupPath(path, settings, At(2024, 3, 13));
    ASSERT_TRUE(Backup(store, false, settings, At(2024, 3, 13, 8), none));
    EXPECT_TRUE(store.IsOpen()); // reopened after the copy
    const QByteArray first = Checksum(target);
    // The store is closed while its file is read, so the checksum covers what is on disk, and
    // opened again because the test goes on to change it.
    EXPECT_EQ(first, [&] {
        store.Close();
        auto c = Checksum(path);
        EXPECT_EQ(store.Open(), CDiaryStore::Opened);
        return c;
    }());

    Change(QStringLiteral("two"));
    // Skipping the copy still counts as success, so the result alone can't tell the two apart and
    // the checksum has to.
    ASSERT_TRUE(Backup(store, false, settings, At(2024, 3, 13, 22), none));
    EXPECT_EQ(Checksum(target), first) << "a second automatic backup on the same day copies nothing";
    ASSERT_TRUE(Backup(store, true, settings, At(2024, 3, 13, 23), none));
    EXPECT_NE(Checksum(target), first) << "a manual backup always copies";

    const QByteArray manual = Checksum(target);
    Change(QStringLiteral("three"));
    // Only nine hours after the manual backup at 23:00, but on another date: the calendar day
    // decides, not the time passed.
    ASSERT_TRUE(Backup(store, false, settings, At(2024, 3, 14, 8), none));
    EXPECT_NE(Checksum(target), manual) << "the next day copies again";
}

TEST_F(BackupTest, CancelKeepsThePreviousBackup)
{
    settings.weekday = false;
    ASSERT_TRUE(Backup(store, true, settings, At(2024, 3, 13), none));
    const QString target = BackupPath(path, settings, At(2024, 3, 13));
    const QByteArray good = Checksum(target);
    // Thirty blocks of 100000 bytes make about 3 MB. Runs of a single byte would shrink to almost
    // nothing if compressed, and .zip is an ending the compression pass leaves raw.
    for (int i = 0; i < 30; ++i) // large enough for several progress steps
        ASSERT_TRUE(AddAttachment(store, {2024, 3, 13}, uint32_t(i + 1), QStringLiteral("f.zip"),
                                  QByteArray(100000, char(i))));
    // The first step is let through and the second one cancels.
    ScriptedProgress cancelling(2);
    EXPECT_FALSE(Backup(store, true, settings, At(2024, 3, 13), cancelling));
    EXPECT_EQ(ui.messages.last(), 224);
    EXPECT_EQ(Checksum(target), good);
    // The folder holds the earlier backup alone, so the cancelled copy left no partial file
    // behind.
    EXPECT_EQ(FilesBelow(backups), QStringList{QStringLiteral("Marlune42.backup")});
}

class BackupCrash : public BackupTest, public ::testing::WithParamInterface<FileState>
{
};

TEST_P(BackupCrash, LeavesTheOldOrTheNewBackup)
{
    settings.weekday = false;
    ASSERT_TRUE(Backup(store, true, settings, At(2024, 3, 13), none));
    const QString target = BackupPath(path, settings, At(2024, 3, 13));
    const QByteArray old = Checksum(target);
    Change(QStringLiteral("two"));
    // Closed before the checksum, so that it describes the very bytes the interrupted backup works
    // from.
    store.Close();
    const QByteArray data = Checksum(path);
    {
        StopAtState stop(GetParam());
        static_cast<void>(Backup(store, true, settings, At(2024, 3, 13), none)); // cut off on purpose
    }
    // The swap is the only point where the target changes: stopped at WorkWritten or WorkFlushed
    // it still has the old bytes, at Swapped it has all the new ones.
    EXPECT_EQ(Checksum(target), GetParam() == FileState::Swapped ? data : old);
}

INSTANTIATE_TEST_SUITE_P(States, BackupCrash,
                         ::testing::Values(FileState::WorkWritten, FileState::WorkFlushed,
                                           FileState::Swapped),
                         [](const auto& info) { return std::string(StateName(info.param)); });

TEST_F(BackupTest, RestorePicksTheNewestBackupNotTodays)
{
    // The weekday stays in the names here, so Monday's and Friday's backups are two files and the
    // later one has to be chosen.
    ASSERT_TRUE(Backup(store, true, settings, At(2024, 3, 11), none)); // 月
    Change(QStringLiteral("newest"));
    ASSERT_TRUE(Backup(store, true, settings, At(2024, 3, 15), none)); // 金
    store.Close();
    const QByteArray newest = Checksum(backups + QStringLiteral("/Marlune42(金).backup"));
    EXPECT_EQ(NewestBackup(path, settings), backups + QStringLiteral("/Marlune42(金).backup"));

    // With the store closed and the data file gone, the file checked below can only have come from
    // the restore.
    QFile::remove(path);
    ui.answers = {true};
    ASSERT_TRUE(RestoreFromBackup(store, settings, none));
    EXPECT_EQ(ui.questions, QList<int>{244});
    EXPECT_EQ(Checksum(path), newest);
}

TEST_F(BackupTest, CopyAsksBeforeReplacingAndTellsTheResult)
{
    const QString folder = testenv::NewDir(QStringLiteral("copy"));
    const QString target = folder + QStringLiteral("/Marlune42.dat");
    // The folder is still empty, so this first copy needs no scripted answer.
    ASSERT_TRUE(CopyDataFile(store, folder, none));
    EXPECT_EQ(ui.messages.last(), 169);
    EXPECT_TRUE(store.IsOpen());
    const QByteArray first = Checksum(target);

    Change(QStringLiteral("two"));
    // A refusal returns false and leaves the earlier copy byte for byte the same, although the
    // store has changed since.
    ui.answers = {false};
    EXPECT_FALSE(CopyDataFile(store, folder, none));
    EXPECT_EQ(ui.questions.last(), 263);
    EXPECT_EQ(Checksum(target), first);

    ui.answers = {true};
    ASSERT_TRUE(CopyDataFile(store, folder, none));
    // Both files are compared only after the store has let go of its own.
    store.Close();
    EXPECT_EQ(Checksum(target), Checksum(path));
    EXPECT_EQ(FilesBelow(folder), QStringList{QStringLiteral("Marlune42.dat")});
}
} // namespace
