// The data of the oldest versions at start-up and from the menu: the offer, the converter, the
// intake, the backup name, and the folder dialog of the manual migration.
#include "app/CConvertOldDlg.h"
#include "app/CMainFrame.h"
#include "app/Commands.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace
{
// Puts a fresh, empty diary and a copy of an old-version fixture into one new folder, the state in
// which the program offers a migration. The tests take that folder two ways: through the question
// at start-up, and through the menu's dialog, which is given another folder than the program's
// own. Both end with the old file renamed to .backup and its entry of 1 June 2003 in the new
// store. CheckFolder is tested by itself, without starting the program.
QString FolderWithOldDatabase(const QString& fixture)
{
    const QString folder = testenv::NewDir(QStringLiteral("oldstart"));
    CDiaryStore store;
    store.SetKey(FileKey(BuiltInKeyPhrase()));
    EXPECT_TRUE(store.Create(DataFilePath(folder)));
    store.SetPath(DataFilePath(folder));
    EXPECT_EQ(store.Open(), CDiaryStore::Opened);
    store.SetPlainTextMode(false); // the plain-text question is answered: only the migration asks
    store.Close();
    EXPECT_TRUE(
        QFile::copy(testenv::Fixture(QStringLiteral("olddb/") + fixture), QDir(folder).filePath(fixture)));
    // QFile::copy carries over the source's permissions, so a read-only fixture would otherwise
    // leave a copy that cannot be written.
    QFile::setPermissions(QDir(folder).filePath(fixture), QFile::ReadOwner | QFile::WriteOwner);
    return folder;
}

TEST(OldDatabaseAtStartup, OfferedMigratedAndNotOfferedAgain)
{
    const QString folder = FolderWithOldDatabase(QStringLiteral("Marlune17.dat"));
    {
        // The inner block ends this run completely before a second one opens the same folder.
        AppRun run;
        run.UseFolder(folder);
        run.prompts.answers = {Answer::Yes};
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(run.prompts.questions, QList<int>{Str::OlderDataFound});
        EXPECT_TRUE(run.prompts.messages.contains(Str::OldBackupSaved));
        EXPECT_TRUE(run.prompts.messages.contains(Str::OldMigrated));
        EXPECT_FALSE(run.prompts.messages.contains(Str::MigrationFailed));
        EXPECT_EQ(run.app->Store().ReadPlainBodyText({2003, 6, 1}),
                  QStringLiteral("古い版のデータファイル。\r\n中身は Jet 4.0 のデータベース。"));
        run.Stop();
    }
    // Marlune17.dat has become Marlune17.backup, so the second start finds no old file and gets by
    // without a scripted answer.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("Marlune17.dat"))));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Marlune17.backup"))));
    AppRun again;
    again.UseFolder(folder);
    ASSERT_TRUE(again.Start());
    EXPECT_TRUE(again.prompts.questions.isEmpty());
    again.Stop();
}

TEST(ConvertOldDlg, RefusesFoldersWithoutOlderData)
{
    const QString withData = FolderWithOldDatabase(QStringLiteral("Marlune.mdb"));
    const QString empty = testenv::NewDir(QStringLiteral("nothing"));
    // Message 0 means accepted. Blanks alone count as no name, and a path to a file is as invalid
    // as a missing folder. The last case shows that blanks around the path and a slash at its end
    // do no harm.
    const struct {
        QString text;
        int message;
    } cases[] = {{QStringLiteral("   "), Str::EnterFolderName},
                 {DataFilePath(withData), Str::FolderNameInvalid},
                 {QStringLiteral("/no/such/folder"), Str::FolderNameInvalid},
                 {empty + QLatin1Char('/'), Str::OlderDataNotFound},
                 {QStringLiteral("  ") + withData + QStringLiteral("/ "), 0}};
    for (const auto& c : cases) {
        QString folder;
        EXPECT_EQ(CConvertOldDlg::CheckFolder(c.text, &folder), c.message) << c.text.toStdString();
    }
}

TEST(ConvertOldDlg, StartMigratesTheChosenFolder)
{
    const QString data = FolderWithOldDatabase(QStringLiteral("Marlune17.dat"));
    // Without its old file the program's own folder gives no reason to ask at start, so the one
    // question counted below comes from the menu command.
    QFile::remove(QDir(data).filePath(QStringLiteral("Marlune17.dat")));
    const QString other = FolderWithOldDatabase(QStringLiteral("Marlune17.dat"));
    AppRun run;
    run.UseFolder(data);
    ASSERT_TRUE(run.Start());
    run.prompts.answers = {Answer::Yes};
    // The dialog runs inside ExecuteCommand, so its script and the answer to the question have to
    // be waiting before the command.
    run.prompts.dialogs.push_back([&](QDialog& d) {
        TypeInto(d, "oldFolderEdit", other);
        ClickButton(d, "startButton");
    });
    run.app->Frame()->ExecuteCommand(Cmd::MigrateOlder);
    EXPECT_EQ(run.prompts.dialogNames, QStringList{QStringLiteral("convertOldDialog")});
    EXPECT_EQ(run.prompts.questions, QList<int>{Str::OlderDataFound});
    EXPECT_TRUE(QFile::exists(QDir(other).filePath(QStringLiteral("Marlune17.backup"))));
    // The entry lay in the other folder's old file and must now be in the store the program has
    // open.
    EXPECT_TRUE(run.app->Store().HasEntry({2003, 6, 1}));
    run.Stop();
}
} // namespace
