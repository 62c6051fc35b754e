// The check of the data file at start-up: creating, the in-use and invalid cases, the backup offer.
#include "tests/store/StoreTestUtil.h"

#include "res/MarluneStrings.h"
#include "store/DataFolder.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// Runs the start-up check of the data file against a table of situations, and checks separately
// how the data folder is named and created. For each row the test prepares a fresh folder, calls
// OpenDataFileAtStartup with a RecordingUi that holds scripted answers, and compares the result,
// the questions and the messages with the row. It then closes its stores and opens the same path
// with a new one, to see what is left on disk. A row for a file in use depends on a second store
// staying open during the call.
enum class Setup { Missing, Valid, Invalid, InUse, ReadOnly };

struct StartupCase {
    const char* name;
    Setup setup;
    bool chosenByUser;
    bool backup;
    // Replies to the yes/no questions in the order they are asked; the rows give one per entry in
    // questions, so {false, true} with {Q183, Q184} declines the first and accepts the second.
    QList<bool> answers;
    bool locationAnswer;
    // In the table, 1 goes with a file opened or created, 0 with an ending after refusals, and 2
    // with a restored backup or another location accepted.
    int expected;
    QList<int> questions;
    QList<int> messages;
    bool fileAfter; // a valid data file exists afterwards
};

class StartupCheckCases : public ::testing::TestWithParam<StartupCase>
{
};

// A failed ASSERT returns from this helper alone, so the calling test still runs on after it.
void MakeValid(const QString& path)
{
    CDiaryStore s;
    s.SetPath(path);
    ASSERT_TRUE(s.Create(path));
}

TEST_P(StartupCheckCases, FollowsTheStartupRules)
{
    const StartupCase c = GetParam();
    const QString dir = testenv::NewDir(QStringLiteral("startup"));
    const QString path = DataFilePath(dir);
    StartupCheck check;
    check.folder = dir;
    check.folderChosenByUser = c.chosenByUser;
    if (c.backup) {
        check.backupPath = dir + QStringLiteral("/Marlune42.backup");
        MakeValid(check.backupPath);
    }
    // Declared outside the switch so that the file it opens for InUse is still held when the check
    // runs; in the other cases it is never opened.
    CDiaryStore holder;
    switch (c.setup) {
    case Setup::Missing:
        break;
    case Setup::Valid:
    case Setup::ReadOnly:
        MakeValid(path);
        // The permission can be reduced only after MakeValid has written the file.
        if (c.setup == Setup::ReadOnly)
            QFile::setPermissions(path, QFile::ReadOwner);
        break;
    // The braces end the life of f, which closes the file and flushes its 256 bytes before the
    // check reads them.
    case Setup::Invalid: {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(256, 'x'));
        break;
    }
    case Setup::InUse:
        MakeValid(path);
        holder.SetPath(path);
        ASSERT_EQ(holder.Open(), CDiaryStore::Opened);
        break;
    }
    RecordingUi ui;
    ui.answers = c.answers;
    ui.locationAnswer = c.locationAnswer;
    CDiaryStore store(&ui);
    EXPECT_EQ(OpenDataFileAtStartup(store, check, ui), c.expected);
    // Whole lists are compared, so an extra, missing or reordered question fails the case too.
    EXPECT_EQ(ui.questions, c.questions);
    EXPECT_EQ(ui.messages, c.messages);
    // An existing valid file stays open for the run (its chain is not walked twice); a created one,
    // and every file the run does not go on with, is closed.
    const bool existed = c.setup == Setup::Valid || c.setup == Setup::ReadOnly;
    EXPECT_EQ(store.IsOpen(), existed && c.expected == StartupOpened);
    if (store.IsOpen()) {
        EXPECT_EQ(store.IsReadOnly(), c.setup == Setup::ReadOnly);
        EXPECT_TRUE(store.Verify());
    }
    store.Close();
    // The holder must let go before the path is opened again, or the InUse rows, which expect a
    // valid file afterwards, would find it still in use.
    holder.Close();
    CDiaryStore after;
    after.SetPath(path);
    // Verify runs only if the open succeeded. For InvalidWithoutBackupEnds the bytes of 'x' are
    // still there, so valid is false, as the row expects.
    const bool valid = after.Open() == CDiaryStore::Opened && after.Verify();
    EXPECT_EQ(valid, c.fileAfter);
    after.Close();
    // Gives the owner write permission back so that the file can be removed later; where no file
    // exists the call fails and its result is ignored.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

const int Q183 = Str::DataFileMissingCreate, Q184 = Str::ChangeDataLocation, Q188 = Str::InUseChangeLocation,
          Q244 = Str::BackupFound, M142 = Str::DataInvalid, M186 = Str::ReadOnly;

// The lambda at the end turns each row's name into the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupCheckCases,
    ::testing::Values(
        StartupCase{"DefaultFolderCreatesSilently", Setup::Missing, false, false, {}, false, 1, {}, {}, true},
        StartupCase{"ChosenFolderAsksBeforeCreating",
                    Setup::Missing,
                    true,
                    false,
                    {true},
                    false,
                    1,
                    {Q183},
                    {},
                    true},
        StartupCase{"DeclinedCreateAsksForAnotherPlace",
                    Setup::Missing,
                    true,
                    false,
                    {false, true},
                    true,
                    2,
                    {Q183, Q184},
                    {},
                    false},
        StartupCase{"DeclinedCreateAndPlaceEnds",
                    Setup::Missing,
                    true,
                    false,
                    {false, false},
                    false,
                    0,
                    {Q183, Q184},
                    {},
                    false},
        StartupCase{
            "MissingFileRestoredFromBackup", Setup::Missing, false, true, {true}, false, 2, {Q244}, {}, true},
        StartupCase{
            "BackupDeclinedThenCreated", Setup::Missing, false, true, {false}, false, 1, {Q244}, {}, true},
        StartupCase{"ValidFileOpens", Setup::Valid, false, true, {}, false, 1, {}, {}, true},
        StartupCase{
            "InUseAsksForAnotherPlace", Setup::InUse, false, false, {true}, true, 2, {Q188}, {}, true},
        StartupCase{"InUseDeclinedEnds", Setup::InUse, false, false, {false}, false, 0, {Q188}, {}, true},
        StartupCase{
            "InvalidRestoredFromBackup", Setup::Invalid, false, true, {true}, false, 2, {Q244}, {M142}, true},
        StartupCase{"InvalidWithoutBackupEnds",
                    Setup::Invalid,
                    false,
                    false,
                    {false},
                    false,
                    0,
                    {Q184},
                    {M142},
                    false},
        StartupCase{"ReadOnlyIsToldAndOpens", Setup::ReadOnly, false, false, {}, false, 1, {}, {M186}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataFolder, DefaultIsTheProgramFolderInTheUserDataFolder)
{
    const QString folder = DefaultDataFolder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/マルーン")));
    // Keeps the default folder under the test root, away from the real user's data.
    EXPECT_TRUE(folder.startsWith(testenv::Root())) << folder.toStdString();
}

TEST(DataFolder, FileInPlaceOfTheFolderAndUncreatableFolderAreTold)
{
    RecordingUi ui;
    const QString dir = testenv::NewDir();
    QFile f(dir + QStringLiteral("/notafolder"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(EnsureDataFolder(f.fileName(), ui));
    // The parent of this path is a plain file, so no folder can be made there, which gives the
    // second message rather than the first.
    EXPECT_FALSE(EnsureDataFolder(f.fileName() + QStringLiteral("/below"), ui));
    EXPECT_EQ(ui.messages, (QList<int>{Str::DataFolderInvalid, Str::DataFolderNotFound}));
    // Neither "new" nor "folder" exists yet, so this also covers creating several levels at once.
    EXPECT_TRUE(EnsureDataFolder(dir + QStringLiteral("/new/folder"), ui));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/new/folder")).isDir());
}
} // namespace
