// Start-up and shut-down of the whole program: data folder and file checks, password, settings
// written at exit, donation date and the single running copy.
#include "app/CMainFrame.h"
#include "platform/CSingleInstance.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"
#include "store/Progress.h"
#include "store/WholeFileOps.h"
#include "tests/app/AppTestSupport.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUuid>
#include <gtest/gtest.h>

namespace
{
// A data file in a fresh folder, set up by `prepare` (with the store still open). Its plain-text
// mode is chosen (rich text) unless `modeChosen` is false, as in a file just created.
QString FolderWithDataFile(const std::function<void(CDiaryStore&)>& prepare = {}, bool modeChosen = true)
{
    const QString folder = testenv::NewDir(QStringLiteral("start"));
    CDiaryStore store;
    store.SetKey(FileKey(BuiltInKeyPhrase()));
    store.SetPath(DataFilePath(folder));
    EXPECT_TRUE(store.Create(DataFilePath(folder)));
    // EXPECT rather than ASSERT, because the function returns a value and ASSERT works only in
    // void functions.
    EXPECT_EQ(store.Open(), CDiaryStore::Opened);
    if (modeChosen)
        store.SetPlainTextMode(false);
    if (prepare)
        prepare(store);
    // The store has to let go of the file before the folder is used; a file still held by another
    // store makes the start ask the in-use question instead.
    store.Close();
    return folder;
}

TEST(Startup, FirstStartCreatesDefaultFolderAndFile)
{
    // No UseFolder call follows, so the start falls back on the default folder, and removing it
    // first makes this a true first start.
    QDir(DefaultDataFolder()).removeRecursively();
    AppRun run;
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(QFile::exists(DataFilePath(DefaultDataFolder())));
    EXPECT_TRUE(run.prompts.messages.isEmpty());
    // A new file leaves plain text unchosen, so the first start asks.
    EXPECT_EQ(run.prompts.questions, QList<int>{Str::AskPlainTextMode});
    EXPECT_TRUE(run.app->Store().IsOpen());
    EXPECT_EQ(run.app->WeatherChoices().value(0), QStringLiteral("晴れ"));
    run.Stop();
    // Read after Stop, because the settings reach the profile at a normal exit. The pair is the
    // program's own version, 4.70, and marks these settings as current.
    EXPECT_EQ(run.profile.values.value(QStringLiteral("VERSION/MAJOR")).toInt(), 4);
    EXPECT_EQ(run.profile.values.value(QStringLiteral("VERSION/MINOR")).toInt(), 70);
}

TEST(Startup, PlainTextQuestionUntilAnswered)
{
    const QString folder = FolderWithDataFile({}, false); // as created: the mode not chosen yet
    // Both runs share one file, and the order matters: Cancel leaves the mode unchosen, so the
    // second run must ask again, while Yes would settle it for good.
    for (const Answer answer : {Answer::Cancel, Answer::Yes}) {
        AppRun run;
        run.UseFolder(folder);
        run.prompts.answers = {answer};
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(run.prompts.questions, QList<int>{Str::AskPlainTextMode});
        EXPECT_EQ(run.app->Store().PlainTextModeChosen(), answer == Answer::Yes);
        // はい switches this run to plain text too: no format bar, and no menu item for it.
        EXPECT_EQ(run.app->PlainTextMode(), answer == Answer::Yes);
        EXPECT_EQ(run.app->Frame()->FormatBar()->isHidden(), answer == Answer::Yes);
        run.Stop();
        if (answer == Answer::Yes) {
            // The hidden format bar is also what the exit stores, so it can be checked only after
            // Stop.
            EXPECT_EQ(run.profile.values.value(QStringLiteral("EDITBAR/VISIBLE")).toInt(), 0);
        }
    }
}

struct FailureCase {
    // More than a label: the test body compares it with "InUse" and "ReadOnly" to prepare the
    // second store and to choose the expected read-only state, so renaming a case changes what is
    // tested.
    const char* name;
    // A function, so the folder is made when the case runs and not while the test table is being
    // built.
    std::function<QString()> folder; // the chosen data folder
    // Used up in the order in which the questions come.
    std::vector<Answer> answers;
    QList<int> messages, questions;
    // Whether Start() is to return true; a case can show a message and still go on, as ReadOnly
    // does.
    bool starts;
};

class StartupFailures : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(StartupFailures, ShowTheirMessagesAndEndOrGoOn)
{
    const FailureCase& c = GetParam();
    AppRun run;
    const QString folder = c.folder();
    run.UseFolder(folder);
    run.prompts.answers.assign(c.answers.begin(), c.answers.end());
    // A copy that holds the file, for the in-use case.
    CDiaryStore other;
    if (QString::fromLatin1(c.name) == QLatin1String("InUse")) {
        other.SetKey(FileKey(BuiltInKeyPhrase()));
        other.SetPath(DataFilePath(folder));
        // Opened before the start and kept open to the end of the test, so the program finds the
        // file taken during the whole run.
        ASSERT_EQ(other.Open(), CDiaryStore::Opened);
    }
    EXPECT_EQ(run.Start(), c.starts);
    EXPECT_EQ(run.prompts.messages, c.messages);
    EXPECT_EQ(run.prompts.questions, c.questions);
    if (c.starts) {
        EXPECT_EQ(run.app->IsReadOnly(), QString::fromLatin1(c.name) == QLatin1String("ReadOnly"));
    }
    run.Stop();
}

// Shows where a start gives up. In MissingFileDeclined the first No refuses to create the file and
// the second refuses another location, so it ends after two questions and no message.
// FolderMissing shows its message and ends without asking anything. MissingFileCreated goes on
// after one Yes and then meets the plain-text question.
INSTANTIATE_TEST_SUITE_P(
    Paths, StartupFailures,
    ::testing::Values(FailureCase{"InUse",
                                  [] { return FolderWithDataFile(); },
                                  {Answer::No},
                                  {},
                                  {Str::InUseChangeLocation},
                                  false},
                      FailureCase{"Invalid",
                                  [] {
                                      const QString folder = testenv::NewDir(QStringLiteral("bad"));
                                      QFile f(DataFilePath(folder));
                                      f.open(QIODevice::WriteOnly);
                                      // Plain filler that cannot pass for a data file. f is
                                      // flushed and closed as it leaves scope, so the bytes are on
                                      // disk before the program looks.
                                      f.write(QByteArray(256, 'x'));
                                      return folder;
                                  },
                                  {Answer::No},
                                  {Str::DataInvalid},
                                  {Str::ChangeDataLocation},
                                  false},
                      FailureCase{"ReadOnly",
                                  [] {
                                      const QString folder = FolderWithDataFile();
                                      // Write permission is taken away only after the store has
                                      // created and closed the file, which needed it. The test
                                      // must run as a user bound by file permissions, which root
                                      // is not.
                                      QFile::setPermissions(DataFilePath(folder),
                                                            QFile::ReadOwner | QFile::ReadUser);
                                      return folder;
                                  },
                                  {},
                                  {Str::ReadOnly},
                                  {},
                                  true},
                      FailureCase{"FolderMissing",
                                  [] { return QStringLiteral("/no/such/marlune/folder"); },
                                  {},
                                  {Str::DataLocationInvalid},
                                  {},
                                  false},
                      FailureCase{"MissingFileDeclined",
                                  [] { return testenv::NewDir(QStringLiteral("empty")); },
                                  {Answer::No, Answer::No},
                                  {},
                                  {Str::DataFileMissingCreate, Str::ChangeDataLocation},
                                  false},
                      FailureCase{"MissingFileCreated",
                                  [] { return testenv::NewDir(QStringLiteral("empty")); },
                                  {Answer::Yes},
                                  {},
                                  // the new file has its plain-text mode still to be chosen
                                  {Str::DataFileMissingCreate, Str::AskPlainTextMode},
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, FailedAutomaticBackupAsksWhetherToGoOn)
{
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        AppRun run;
        run.UseFolder(FolderWithDataFile());
        run.profile.Set(QStringLiteral("BACKUP/AUTOBACKUP"), 1);
        // Turns the default backup place off, so that the LOCATION below counts; that folder does
        // not exist and the copy has to fail.
        run.profile.Set(QStringLiteral("BACKUP/LOCATION_DEFAULT"), 0);
        run.profile.Set(QStringLiteral("BACKUP/LOCATION"), QStringLiteral("/no/such/backup/folder"));
        run.prompts.answers = {answer};
        // The answer decides the outcome: No ends the start, Yes goes on without the backup.
        EXPECT_EQ(run.Start(), answer == Answer::Yes);
        EXPECT_EQ(run.prompts.questions, QList<int>{Str::AutoBackupFailed});
        run.Stop();
    }
}

// The day's backup runs under its progress window over a window that already shows the diary.
TEST(Startup, DaysBackupShowsItsProgressOverTheShownDiary)
{
    AppRun run;
    run.UseFolder(FolderWithDataFile());
    const QString backups = testenv::NewDir(QStringLiteral("backups"));
    run.profile.Set(QStringLiteral("BACKUP/AUTOBACKUP"), 1);
    run.profile.Set(QStringLiteral("BACKUP/LOCATION_DEFAULT"), 0);
    run.profile.Set(QStringLiteral("BACKUP/LOCATION"), backups);
    // Both start false and are set by the timer's callback, so the test fails too if no events are
    // let through during the start.
    bool progressShown = false, sidebarShown = false;
    // Runs at the first moment the start-up lets events through: the progress window's first step.
    QTimer::singleShot(0, [&] {
        // Found by class name through the meta-object, among all top-level windows, since the test
        // has no pointer to the progress window.
        for (QWidget* w : QApplication::topLevelWidgets())
            progressShown = progressShown || (w->inherits("CProgressWnd") && w->isVisible());
        // The callback runs in the middle of the start, so the program and its frame are tested
        // for null before the sidebar is asked.
        sidebarShown = run.app && run.app->Frame() && run.app->Frame()->Sidebar().Widget()->isVisible();
    });
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(sidebarShown);
    // Any file in the fresh folder proves that the backup really ran and did not merely show its
    // window.
    EXPECT_FALSE(QDir(backups).entryList(QDir::Files).isEmpty());
    run.Stop();
}

// The day's copy starts under a window that already shows today's entry, unless older data in the
// folder may still replace what the entry would show: then the entry opens once that is settled.
TEST(Startup, TodaysEntryShowsBeforeTheDaysBackupCopies)
{
    for (const bool olderData : {false, true}) {
        SCOPED_TRACE(olderData ? "older data in the folder" : "no older data");
        AppRun run;
        const QString folder = FolderWithDataFile();
        if (olderData)
            QFile(QDir(folder).filePath(OlderDataFileNames().last())).open(QIODevice::WriteOnly);
        run.UseFolder(folder);
        const QString backups = testenv::NewDir(QStringLiteral("backups"));
        run.profile.Set(QStringLiteral("ETC/TODAYOPEN"), 1);
        run.profile.Set(QStringLiteral("BACKUP/AUTOBACKUP"), 1);
        run.profile.Set(QStringLiteral("BACKUP/LOCATION_DEFAULT"), 0);
        run.profile.Set(QStringLiteral("BACKUP/LOCATION"), backups);
        run.prompts.answers = {Answer::No}; // the older data stays where it is
        // -1 means the callback never ran, which keeps that apart from a real count of 0 entries.
        int openAtCopy = -1;
        QTimer::singleShot(0, [&] { openAtCopy = run.app->Frame()->Diaries().OpenCount(); });
        ASSERT_TRUE(run.Start());
        // Without older data today's entry is open when the callback runs, so the count is 1. With
        // older data it has to wait for the answer, so the count is still 0.
        EXPECT_EQ(openAtCopy, olderData ? 0 : 1);
        // The older file was created empty, so its name in the folder is enough to bring up the
        // question.
        EXPECT_EQ(run.prompts.questions, olderData ? QList<int>{Str::OlderDataFound} : QList<int>{});
        EXPECT_FALSE(QDir(backups).entryList(QDir::Files).isEmpty());
        // Lets anything still waiting in the event queue happen; after that both variants must
        // have exactly one entry open.
        QCoreApplication::processEvents();
        EXPECT_EQ(run.app->Frame()->Diaries().OpenCount(), 1);
        const DiaryDate active = run.app->Frame()->Diaries().ActiveDate();
        // Compared with the run's own clock, since the program takes "today" from there and not
        // from the system date.
        EXPECT_EQ(QDate(active.year, active.month, active.day), run.clock.Now().date());
        run.Stop();
    }
}

struct PasswordCase {
    const char* name;
    QStringList typed; // one entry per prompt; a null string cancels
    QList<int> messages;
    bool starts;
};

// Gives an empty array when the file cannot be opened, so a vanished file differs from a snapshot
// that had content.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StartupPassword : public ::testing::TestWithParam<PasswordCase>
{
};

TEST_P(StartupPassword, ThreeAttempts)
{
    // The last save before was cut off after its commit: only an accepted password lets the
    // program carry it out.
    EntryData before, cut;
    // Both entries have the same date, so the cut save replaces an existing entry, and the title
    // tells which version is read later.
    before.date = cut.date = {2024, 5, 1};
    before.title = QStringLiteral("old");
    cut.title = QStringLiteral("new");
    const QString folder = FolderWithDataFile([&](CDiaryStore& s) {
        s.SetPassword(QStringLiteral("secret"));
        s.SetSkipEnter(false);
        ASSERT_TRUE(SaveCutAfterCommit(s, before, cut));
    });
    // Taken after the cut save, with its unfinished step still in the file: this is the state a
    // refused start must leave alone.
    const QByteArray committed = FileBytes(DataFilePath(folder));
    AppRun run;
    run.UseFolder(folder);
    // Queues one handler per attempt, each with its own copy of the text, to be used up in the
    // order of the prompts.
    for (const QString& text : GetParam().typed)
        run.prompts.dialogs.push_back([text](QDialog& d) {
            if (text.isNull())
                return; // left open: cancelled
            TypeInto(d, "passwordEdit", text);
            ClickButton(d, "okButton");
        });
    EXPECT_EQ(run.Start(), GetParam().starts);
    EXPECT_EQ(run.prompts.messages, GetParam().messages);
    // Also proves that no further prompt follows: after three wrong passwords there are three
    // dialogs and not a fourth.
    EXPECT_EQ(run.prompts.dialogNames.size(), GetParam().typed.size());
    if (GetParam().starts) {
        // An accepted password lets the start complete the interrupted save, so nothing may be
        // left pending once it is running.
        EXPECT_FALSE(run.app->Store().HasUnfinishedStep());
    }
    run.Stop();
    if (!GetParam().starts) {
        // Byte for byte: neither the prompts nor the shut-down may write to a file whose password
        // was not given.
        EXPECT_EQ(FileBytes(DataFilePath(folder)), committed);
    }
    CDiaryStore after;
    after.SetPath(DataFilePath(folder));
    ASSERT_EQ(after.Open(true), CDiaryStore::Opened);
    // Opened by a separate store after the run, which must still see the pending step if the start
    // was refused and none if it was accepted.
    EXPECT_EQ(after.HasUnfinishedStep(), !GetParam().starts);
    QString title;
    ASSERT_TRUE(after.ReadEntryHead(cut.date, &title, nullptr, nullptr));
    // Holds for both outcomes: the commit had been made before the cut, so the new title counts
    // even while the step is unfinished.
    EXPECT_EQ(title, QStringLiteral("new"));
}

// Near misses are refused as well: "Secret" differs in case and "secre" lacks the last letter. The
// third wrong attempt still gets its message before the program ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupPassword,
    ::testing::Values(PasswordCase{"Right", {QStringLiteral("secret")}, {}, true},
                      PasswordCase{"WrongThenRight",
                                   {QStringLiteral("Secret"), QStringLiteral("secret")},
                                   {Str::WrongPassword},
                                   true},
                      PasswordCase{"ThreeWrong",
                                   {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("secre")},
                                   {Str::WrongPassword, Str::WrongPassword, Str::WrongPassword},
                                   false},
                      PasswordCase{"Cancel", {QString()}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A sealed diary: its passphrase (or the recovery code) is asked until it is right; a cancel ends
// the program and leaves the file as it was.
struct SealedStartCase {
    const char* name;
    QStringList typed; // one per prompt; "RECOVERY" types the recovery code, a null string cancels
    QList<int> messages;
    bool starts;
};

class SealedStart : public ::testing::TestWithParam<SealedStartCase>
{
protected:
    // A switch that outlives the single test, so TearDown has to turn it off again. It is on
    // before the file is sealed, so sealing and the later start work under the same setting.
    void SetUp() override { SetFastPassphraseStretchForTesting(true); }
    void TearDown() override { SetFastPassphraseStretchForTesting(false); }
};

TEST_P(SealedStart, AsksUntilRightOrCancelled)
{
    const SealedStartCase& c = GetParam();
    const DiaryDate day{2024, 5, 1};
    // Filled in by SealDataFile while the folder is being made, so the handlers below, which copy
    // it, must be created after that.
    QString recovery;
    const QString folder = FolderWithDataFile([&](CDiaryStore& s) {
        EntryData e;
        e.date = day;
        e.title = QStringLiteral("封をした日");
        e.body = QStringLiteral("本文");
        // Saved before sealing, so that reading the title back later shows the existing entry
        // survived and the key given at the prompt opens it.
        ASSERT_TRUE(s.SaveEntry(e));
        CNoProgress progress;
        ASSERT_EQ(SealDataFile(s, QStringLiteral("夏の合言葉"), &recovery, progress), BulkResult::Done);
    });
    const QByteArray sealedBytes = FileBytes(DataFilePath(folder));
    AppRun run;
    run.UseFolder(folder);
    for (const QString& text : c.typed)
        run.prompts.dialogs.push_back([text, recovery](QDialog& d) {
            if (text.isNull())
                return; // left open: cancelled
            EXPECT_EQ(d.objectName(), QStringLiteral("passphraseDialog"));
            // The recovery code is typed without its hyphens, so the prompt has to accept that
            // form. remove() changes the string in place, hence the temporary copy of the captured
            // code.
            TypeInto(d, "passphraseEdit",
                     text == QStringLiteral("RECOVERY") ? QString(recovery).remove(u'-') : text);
            ClickButton(d, "okButton");
        });
    EXPECT_EQ(run.Start(), c.starts);
    EXPECT_EQ(run.prompts.messages, c.messages);
    EXPECT_EQ(run.prompts.dialogNames.size(), c.typed.size());
    if (c.starts) {
        QString title;
        // Starting must not unseal the file; the entry is read from a store that still reports
        // itself sealed.
        EXPECT_TRUE(run.app->Store().IsSealed());
        ASSERT_TRUE(run.app->Store().ReadEntryHead(day, &title, nullptr, nullptr));
        EXPECT_EQ(title, QStringLiteral("封をした日"));
    }
    run.Stop();
    if (!c.starts) {
        // A cancelled prompt leaves the sealed file byte for byte as it was, even after a wrong
        // passphrase.
        EXPECT_EQ(FileBytes(DataFilePath(folder)), sealedBytes);
    }
}

// The second wrong attempt is the right passphrase without its last character, so a partial match
// is refused. Wrong attempts add a message each, while a cancel adds none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SealedStart,
    ::testing::Values(SealedStartCase{"Right", {QStringLiteral("夏の合言葉")}, {}, true},
                      SealedStartCase{"WrongTwiceThenRight",
                                      {QStringLiteral("冬の合言葉"), QStringLiteral("夏の合言"),
                                       QStringLiteral("夏の合言葉")},
                                      {Str::WrongPassphrase, Str::WrongPassphrase},
                                      true},
                      SealedStartCase{"RecoveryCode", {QStringLiteral("RECOVERY")}, {}, true},
                      SealedStartCase{"WrongThenCancel",
                                      {QStringLiteral("違う"), QString()},
                                      {Str::WrongPassphrase},
                                      false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, DataSettingsInThePromptSwitchesToAFileWithoutPassword)
{
    const QString locked =
        FolderWithDataFile([](CDiaryStore& s) { s.SetPassword(QStringLiteral("secret")); });
    const QString open = FolderWithDataFile();
    AppRun run;
    run.UseFolder(locked);
    // Leaves the password empty and opens the data settings from the prompt; the handler queued
    // next answers that second dialog.
    run.prompts.dialogs.push_back([](QDialog& d) { ClickButton(d, "dataSettingsButton"); });
    run.prompts.dialogs.push_back([&](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("dataFolderCombo"))->setEditText(open);
        ClickButton(d, "okButton");
    });
    ASSERT_TRUE(run.Start());
    // The password of the first file was never given, and the dialog list checked next shows that
    // the new file asked for none.
    EXPECT_EQ(run.app->Store().Path(), DataFilePath(open));
    EXPECT_EQ(run.prompts.dialogNames,
              QStringList({QStringLiteral("passwordDialog"), QStringLiteral("dataSettingsDialog")}));
    run.Stop();
}

// A folder without a data file, declined at every question, leaves the prompt where it was: the
// password of the file already open lets the run go on with that file, its folder kept.
TEST(Startup, DataSettingsInThePromptThatLeadNowhereKeepTheOpenFile)
{
    const QString locked =
        FolderWithDataFile([](CDiaryStore& s) { s.SetPassword(QStringLiteral("secret")); });
    const QString empty = testenv::NewDir(QStringLiteral("empty"));
    AppRun run;
    run.UseFolder(locked);
    run.prompts.dialogs.push_back([&](QDialog& d) {
        // The data settings dialog runs inside this click, answered by the second handler below,
        // so both questions have been declined when it returns.
        ClickButton(d, "dataSettingsButton");
        // The prompt must still be up, as the password typed next belongs to the file that was
        // open all along.
        ASSERT_TRUE(d.isVisible());
        TypeInto(d, "passwordEdit", QStringLiteral("secret"));
        ClickButton(d, "okButton");
    });
    run.prompts.dialogs.push_back([&](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("dataFolderCombo"))->setEditText(empty);
        ClickButton(d, "okButton");
    }); // then No to creating the file and to changing the location
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.prompts.questions, QList<int>({Str::DataFileMissingCreate, Str::ChangeDataLocation}));
    EXPECT_EQ(run.app->Store().Path(), DataFilePath(locked));
    ASSERT_TRUE(run.app->Store().IsOpen());
    // An actual save shows that the store still works on the first file and was not left closed or
    // half switched by the failed change.
    EXPECT_TRUE(
        run.app->Store().SaveEntry({{2024, 5, 10}, QStringLiteral("t"), {}, {}, QStringLiteral("b"), {}}));
    EXPECT_FALSE(QFileInfo::exists(DataFilePath(empty)));
    run.Stop();
    // The declined folder must not reach the profile either, or the next start would look for a
    // file that was never created.
    EXPECT_EQ(run.profile.values.value(QStringLiteral("FILE/LOCATION")).toString(), locked);
}

TEST(Shutdown, SettingsReachTheProfileOnlyAtANormalExit)
{
    const QString folder = FolderWithDataFile();
    AppRun run;
    run.UseFolder(folder);
    ASSERT_TRUE(run.Start());
    run.app->Settings().tabWeekday = 1;
    run.app.reset(); // ends without ExitInstance, as a crash would
    // writes records what the program stores in the profile, so an empty list means the change to
    // tabWeekday was not written early.
    EXPECT_TRUE(run.profile.writes.isEmpty());
    // Starts again on the same profile. The change is gone, which shows that Settings() works on a
    // copy in memory until the exit.
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.app->Settings().tabWeekday, 0);
    run.app->Settings().tabWeekday = 1;
    run.Stop();
    EXPECT_EQ(run.profile.values.value(QStringLiteral("TAB/WEEKDAY")).toInt(), 1);
}

TEST(Startup, DonationRequestAfterUpdateComesNinetyDaysLater)
{
    const QString folder = FolderWithDataFile();
    AppRun run;
    run.UseFolder(folder);
    // Lower than the 70 that the program writes for itself, so this start counts as the first one
    // after an update.
    run.profile.Set(QStringLiteral("VERSION/MINOR"), 60); // settings of an older version
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(run.prompts.dialogNames.isEmpty());
    run.Stop();
    // Ninety days from the fixed clock's 10 May 2024: 21 left in May, 30 in June and 31 in July
    // make 82, and 8 more lead to 8 August.
    EXPECT_EQ(run.profile.values.value(QStringLiteral("ETC/NEXT_DONATION_MSG")).toString(),
              QStringLiteral("20240808"));

    // On that day the request comes; "後で表示する" keeps the date, so it comes again.
    run.clock.now = QDateTime(QDate(2024, 8, 8), QTime(9, 0));
    // The second pass is the real check: had "later" moved the date, no request would come on the
    // same day again.
    for (int start = 0; start < 2; ++start) {
        // The names add up over the runs, so they are cleared to compare one start at a time.
        run.prompts.dialogNames.clear();
        run.prompts.dialogs.push_back([](QDialog& d) { ClickButton(d, "laterButton"); });
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(run.prompts.dialogNames, QStringList{QStringLiteral("donationMessageDialog")});
        run.Stop();
    }
    run.prompts.dialogs.push_back([](QDialog& d) { ClickButton(d, "neverButton"); });
    ASSERT_TRUE(run.Start());
    run.Stop();
    // As a yyyyMMdd value this lies beyond any real date, so the request never falls due again.
    EXPECT_EQ(run.profile.values.value(QStringLiteral("ETC/NEXT_DONATION_MSG")).toString(),
              QStringLiteral("99999999"));
}

TEST(SingleInstance, SecondStartHandsOverAndEndsQuietly)
{
    // The random part keeps the name apart from a running copy of the program and from other test
    // runs on the same machine.
    const QString name = QStringLiteral("marlune-test-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    AppRun first;
    first.UseFolder(FolderWithDataFile());
    ASSERT_TRUE(first.Start(name));
    // Minimised so that the hand-over has a visible effect: the second start must bring this
    // window back.
    first.app->Frame()->showMinimized();
    QTRY_VERIFY(first.app->Frame()->isMinimized());

    AppRun second;
    // An empty folder on purpose: a start that got as far as the data would ask to create the
    // missing file, so no questions means it ended earlier.
    second.UseFolder(testenv::NewDir(QStringLiteral("second")));
    EXPECT_FALSE(second.Start(name));
    EXPECT_EQ(second.app->Frame(), nullptr);
    EXPECT_TRUE(second.prompts.messages.isEmpty());
    EXPECT_TRUE(second.prompts.questions.isEmpty());
    // The request reaches the first copy through its event loop, which the waiting macro keeps
    // running; a plain check could look too soon.
    QTRY_VERIFY(!first.app->Frame()->isMinimized());
    second.app.reset();
    first.Stop();

    // Once the first copy has ended, a new one runs.
    CSingleInstance again(name);
    // Works only after first.Stop() above, which gives up the name; acquiring it shows that
    // nothing was left behind to block the next start.
    EXPECT_TRUE(again.Acquire());
}
} // namespace
