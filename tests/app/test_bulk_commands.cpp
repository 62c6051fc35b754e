// The whole-diary commands of the window program on real data files: export and import, merge, and
// the hand-over to and from another PC, driven through their dialogs.
#include "app/BulkCommands.h"
#include "app/CExportDlg.h"
#include "app/CImportDlg.h"
#include "app/CMainFrame.h"
#include "app/CProgressWnd.h"
#include "app/DelayedProgress.h"
#include "app/WebSearch.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
struct Entry {
    DiaryDate date;
    QString title, body;
};

// Kept in date order, because the tests pick entries by index and compare them with Contents,
// which lists by date. Day 0 marks the note of a month. An entry put in the middle shifts the
// indexes the tests below rely on.
const std::vector<Entry> kEntries = {
    {{2023, 12, 31}, QStringLiteral("大晦日"), QStringLiteral("一年の終わり。")},
    {{2024, 1, 1}, QStringLiteral("元日"), QStringLiteral("初詣に行った。")},
    {{2024, 2, 0}, QString(), QStringLiteral("月のノート")}, // notes have no title
    {{2024, 2, 14}, QStringLiteral("バレンタイン"), QStringLiteral("チョコレート")},
    {{2024, 3, 3}, QStringLiteral("ひな祭り"), QStringLiteral("ちらし寿司")},
};

// A data file in `folder` with `entries`, plain-text mode chosen, and `password` when not empty.
void MakeDiary(const QString& folder, const std::vector<Entry>& entries, const QString& password = {},
               bool plainText = false)
{
    // The file is made first and then opened like any existing one. Mode and password are set
    // before the entries are saved, and the store is closed at the end so that the program under
    // test can open the same file.
    CDiaryStore store;
    ASSERT_TRUE(store.Create(DataFilePath(folder)));
    store.SetPath(DataFilePath(folder));
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    store.SetPlainTextMode(plainText);
    if (!password.isEmpty())
        store.SetPassword(password);
    for (const Entry& e : entries)
        ASSERT_TRUE(store.SaveEntry({e.date, e.title, QString(), {}, e.body, {}}));
    store.Close();
}

QByteArray Digest(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty digest. The take-over tests use this for a
    // folder without a data file: empty before and empty after means that none was created there.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Title and body of every entry of the store, in date order.
std::vector<std::pair<QString, QString>> Contents(CDiaryStore& store)
{
    std::vector<std::pair<QString, QString>> out;
    for (const DiaryDate& d : store.EntryDates(QString(), QString())) {
        QString title, weather;
        EntryColours colours;
        // The result is dropped on purpose: a month note has no title to read, so `title` stays
        // empty and the body is still listed.
        static_cast<void>(store.ReadEntryHead(d, &title, &weather, &colours)); // none: no title
        out.emplace_back(title, store.ReadPlainBodyText(d));
    }
    return out;
}

// Runs the whole program on a folder made by the test. The progress delay is set through a free
// function and so outlasts a single test; TearDown therefore puts it back to 500, after the
// program has been stopped.
class BulkCommandTest : public ::testing::Test
{
protected:
    void SetUp() override { SetProgressDelayForTesting(0); }
    void TearDown() override
    {
        run.Stop();
        SetProgressDelayForTesting(500);
    }
    void StartOn(const QString& folder)
    {
        run.UseFolder(folder);
        ASSERT_TRUE(run.Start());
    }
    AppRun run;
};

// ---- the export dialog's checks ----

struct PeriodCase {
    const char* name;
    std::array<const char*, 6> dates; // start y, m, d, end y, m, d
    int message;                      // 0: accepted
    const char* selected;             // the edit holding the focus after the message
    const char* from;
    const char* to;
};

// Drives the export dialog alone, without a program or a data file: only its checks and the keys
// it hands out matter here.
class ExportPeriod : public ::testing::TestWithParam<PeriodCase>
{
};

TEST_P(ExportPeriod, ChecksThePeriodAndGivesItsKeys)
{
    const PeriodCase& c = GetParam();
    ScriptedPrompts prompts;
    CExportDlg dialog(prompts, testenv::NewDir(QStringLiteral("exportcheck")));
    dialog.show();
    ClickButton(dialog, "periodCheck");
    // In the same order as PeriodCase::dates, so that one index picks both the edit and the text
    // to type into it.
    const char* names[6] = {"startYearEdit", "startMonthEdit", "startDayEdit",
                            "endYearEdit",   "endMonthEdit",   "endDayEdit"};
    for (int i = 0; i < 6; ++i)
        TypeInto(dialog, names[i], QString::fromLatin1(c.dates[size_t(i)]));
    ClickButton(dialog, "startButton");
    // A refused period gives exactly one message and leaves the dialog open. The edit at fault has
    // the focus with its whole text selected, so that typing replaces the wrong value.
    if (c.message) {
        EXPECT_EQ(prompts.messages, QList<int>{c.message});
        EXPECT_TRUE(dialog.isVisible());
        auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(c.selected));
        EXPECT_EQ(dialog.focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
        // A refused case ends here, which is why `from` and `to` are left empty in those cases.
        return;
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().fromKey, QString::fromLatin1(c.from));
    EXPECT_EQ(dialog.Options().toKey, QString::fromLatin1(c.to));
}

// Parts left out widen the period: a start without month and day ends in 0000, an end in February
// without a day ends in 99, and no end at all gives 99999999. So 2023 to 2024/2 becomes 20230000
// to 20240299. A typed 0 is not the same as an empty field: EndMonth0 is refused as a wrong month.
// StartAfterEnd has March before February, and the focus goes to the start year.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportPeriod,
    ::testing::Values(
        PeriodCase{"NoStartYear", {"", "", "", "", "", ""}, Str::EnterYear, "startYearEdit", "", ""},
        PeriodCase{
            "YearBefore1900", {"1899", "", "", "", "", ""}, Str::YearFrom1900, "startYearEdit", {}, {}},
        PeriodCase{
            "DayWithoutMonth", {"2024", "", "5", "", "", ""}, Str::EnterMonth, "startMonthEdit", {}, {}},
        PeriodCase{"Month13", {"2024", "13", "", "", "", ""}, Str::WrongMonth, "startMonthEdit", "", ""},
        PeriodCase{"February30", {"2024", "2", "30", "", "", ""}, Str::WrongDay, "startDayEdit", "", ""},
        PeriodCase{"EndMonth0", {"2024", "", "", "2024", "0", ""}, Str::WrongMonth, "endMonthEdit", "", ""},
        PeriodCase{
            "EndDay31InApril", {"2024", "", "", "2024", "4", "31"}, Str::WrongDay, "endDayEdit", {}, {}},
        PeriodCase{
            "StartAfterEnd", {"2024", "3", "", "2024", "2", ""}, Str::StartAfterEnd, "startYearEdit", {}, {}},
        PeriodCase{"YearToMonth", {"2023", "", "", "2024", "2", ""}, 0, "", "20230000", "20240299"},
        PeriodCase{"SameDay", {"2024", "2", "29", "2024", "2", "29"}, 0, "", "20240229", "20240229"},
        PeriodCase{"OpenEnd", {"2024", "1", "", "", "", ""}, 0, "", "20240100", "99999999"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FolderCase {
    const char* name;
    QString folder; // "@" stands for an existing folder, "#" for a file
    int message;
};

// Checks the folder field by itself; the dialog starts with an empty folder and the period is left
// off.
class ExportFolder : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(ExportFolder, NeedsAnExistingFolder)
{
    const QString dir = testenv::NewDir(QStringLiteral("exportfolder"));
    QFile file(dir + QStringLiteral("/a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString typed = GetParam().folder;
    // Turns the marks into real paths, for example "@/none" into a folder below `dir` that does
    // not exist, and "#" into the path of the file just made. The parameters are built before any
    // test runs, so they cannot hold these paths themselves.
    typed.replace(QLatin1Char('@'), dir).replace(QLatin1Char('#'), file.fileName());
    ScriptedPrompts prompts;
    CExportDlg dialog(prompts, QString());
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("folderEdit"))->setText(typed);
    ClickButton(dialog, "startButton");
    EXPECT_EQ(prompts.messages, GetParam().message ? QList<int>{GetParam().message} : QList<int>{});
    EXPECT_EQ(dialog.result() == QDialog::Accepted, GetParam().message == 0);
    // In the accepted case the typed text is the folder with blanks around it and two slashes
    // behind; Folder() has to give back the bare path.
    if (!GetParam().message) {
        EXPECT_EQ(dialog.Folder(), dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFolder,
                         ::testing::Values(FolderCase{"Empty", QStringLiteral("  "), Str::EnterFolderName},
                                           FolderCase{"Missing", QStringLiteral("@/none"),
                                                      Str::FolderNameInvalid},
                                           FolderCase{"AFile", QStringLiteral("#"), Str::FolderNameInvalid},
                                           FolderCase{"TrailingSeparators", QStringLiteral(" @// "), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportDialog, EnablesPeriodAndEncodingWithTheirChecks)
{
    ScriptedPrompts prompts;
    CExportDlg dialog(prompts, QString());
    dialog.show();
    auto* year = dialog.findChild<QLineEdit*>(QStringLiteral("startYearEdit"));
    auto* utf16 = dialog.findChild<QWidget*>(QStringLiteral("utf16Radio"));
    // Before any click the period is off and the entries are on, so the year is locked while the
    // encoding can be chosen.
    EXPECT_FALSE(year->isEnabled());
    EXPECT_TRUE(utf16->isEnabled());
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("richTextRadio"))->isVisible());
    // The first click ticks the period and frees its edits; the second clears the entries, which
    // leaves no text to encode and locks the encoding.
    ClickButton(dialog, "periodCheck");
    ClickButton(dialog, "entriesCheck");
    EXPECT_TRUE(year->isEnabled());
    EXPECT_FALSE(utf16->isEnabled());
}

// ---- the flows ----

TEST_F(BulkCommandTest, ExportWithAPeriodThenImportIntoAFreshDiaryGivesTheSameEntries)
{
    const QString source = testenv::NewDir(QStringLiteral("src"));
    MakeDiary(source, kEntries);
    const QString out = testenv::NewDir(QStringLiteral("out"));
    StartOn(source);
    // The handler is queued before the command is sent, because ExecuteCommand runs the dialog
    // before it returns. It captures `out` by reference, which works as long as `out` lives until
    // then.
    run.prompts.dialogs.push_back([&](QDialog& d) {
        TypeInto(d, "folderEdit", out + QStringLiteral("/"));
        // Has to come before the typing below, since the year and month edits are disabled until
        // the period is ticked.
        ClickButton(d, "periodCheck");
        ClickButton(d, "utf16Radio");
        TypeInto(d, "startYearEdit", QStringLiteral("2024"));
        TypeInto(d, "endYearEdit", QStringLiteral("2024"));
        TypeInto(d, "endMonthEdit", QStringLiteral("2"));
        ClickButton(d, "startButton");
    });
    run.prompts.answers = {Answer::Yes};
    run.app->Frame()->ExecuteCommand(Cmd::Export);
    EXPECT_EQ(run.prompts.questions, QList<int>{Str::AskExport});
    EXPECT_EQ(run.prompts.messages, QList<int>{Str::ExportDone});
    // The slash typed after the folder is gone from the remembered setting.
    EXPECT_EQ(run.app->Settings().exportLocation, out);
    run.Stop();

    const QString fresh = testenv::NewDir(QStringLiteral("fresh"));
    MakeDiary(fresh, {});
    // A second AppRun has a profile of its own, so nothing the export remembered, such as its
    // folder or encoding, can help the import along.
    AppRun second;
    second.UseFolder(fresh);
    ASSERT_TRUE(second.Start());
    second.prompts.dialogs.push_back([&](QDialog& d) {
        TypeInto(d, "folderEdit", out);
        // Has to be the encoding chosen for the export; the setting checked below keeps this
        // choice as 1.
        ClickButton(d, "utf16Radio");
        ClickButton(d, "startButton");
    });
    second.prompts.answers = {Answer::Yes};
    second.app->Frame()->ExecuteCommand(Cmd::Import);
    EXPECT_EQ(second.prompts.questions, QList<int>{Str::AskImport});
    EXPECT_EQ(second.prompts.messages, QList<int>{Str::ImportDone});
    EXPECT_EQ(second.app->Settings().importTextKind, 1);
    // 2024-01-01 to the end of February: the new year's day, the month note and St Valentine's.
    const auto got = Contents(second.app->Store());
    second.Stop();
    ASSERT_EQ(got.size(), 3u);
    // The period 20240000 to 20240299 leaves out the first entry (2023-12-31) and the last
    // (2024-03-03), so result 0 belongs to entry 1 and result 2 to entry 3. The size is asserted
    // first to keep the indexes in range.
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, kEntries[i + 1].title);
        EXPECT_EQ(got[i].second, kEntries[i + 1].body);
    }
}

// Re-exporting replaces the files of the same names; a link planted under one of them is replaced
// too, and what it pointed to outside the folder stays as it was.
// 本にする from the menu: the period's entries as a PDF (asked before replacing an earlier one), then as
// web pages; the dialog's choices reach the book.
TEST_F(BulkCommandTest, MakeBookWritesThePeriodAsAPdfAndAsWebPages)
{
    const QString source = testenv::NewDir(QStringLiteral("src"));
    MakeDiary(source, kEntries);
    const QString out = testenv::NewDir(QStringLiteral("book"));
    StartOn(source);
    const QString pdf = out + QStringLiteral("/2024.pdf");
    // Each dialog run uses up one handler, so the same one is queued twice, for the first book and
    // for its replacement.
    for (int round = 0; round < 2; ++round)
        run.prompts.dialogs.push_back([&](QDialog& d) {
            TypeInto(d, "targetEdit", pdf);
            TypeInto(d, "startYearEdit", QStringLiteral("2024"));
            TypeInto(d, "endYearEdit", QStringLiteral("2024"));
            dynamic_cast<QComboBox*>(d.findChild<QWidget*>(QStringLiteral("paperCombo")))->setCurrentIndex(1);
            ClickButton(d, "notesCheck"); // without the month note
            ClickButton(d, "startButton");
        });
    // One answer is enough for two runs: the first finds no earlier PDF and asks nothing, the
    // second asks once. A question in the first run would show up as a second item in the list of
    // questions.
    run.prompts.answers = {Answer::Yes};
    run.app->Frame()->ExecuteCommand(Cmd::MakeBook);
    run.app->Frame()->ExecuteCommand(Cmd::MakeBook); // the second replaces the first after a question
    EXPECT_EQ(run.prompts.questions, QList<int>{Str::BookAskReplace});
    EXPECT_EQ(run.prompts.messages, (QList<int>{Str::BookDone, Str::BookDone}));
    run.prompts.dialogs.push_back([&](QDialog& d) {
        ClickButton(d, "htmlRadio");
        TypeInto(d, "targetEdit", out + QStringLiteral("/web"));
        ClickButton(d, "periodCheck"); // the whole diary
        ClickButton(d, "startButton");
    });
    run.app->Frame()->ExecuteCommand(Cmd::MakeBook);
    run.Stop();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first five bytes of a PDF file are its signature, so this tells a PDF from an empty file
    // or another format.
    EXPECT_TRUE(f.read(5) == "%PDF-");
    QFile index(out + QStringLiteral("/web/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(index.readAll());
    // This entry is of 2023-12-31, outside the year typed for the PDF, so finding it shows that
    // the period was off. The heading on the next line shows that the month notes went in.
    EXPECT_TRUE(html.contains(QStringLiteral("大晦日")));
    EXPECT_TRUE(html.contains(QStringLiteral("2024年2月のノート")));
    // Hidden files are listed as well, so that a temporary file left behind by either kind of book
    // would fail the test.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("2024.pdf"), QStringLiteral("web")}));
}

TEST_F(BulkCommandTest, ExportReplacesOldFilesButNeverWritesThroughALink)
{
    const QString folder = testenv::NewDir(QStringLiteral("relink"));
    MakeDiary(folder, {kEntries[1]});
    const QString out = testenv::NewDir(QStringLiteral("reout"));
    const QString outside = testenv::NewDir(QStringLiteral("outside")) + QStringLiteral("/keep.txt");
    QFile keep(outside);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("untouched");
    keep.close();
    // The link bears the very name under which the entry of 2024-01-01 is exported, so the export
    // has to deal with it.
    ASSERT_TRUE(QFile::link(outside, out + QStringLiteral("/2024-01-01.txt")));
    StartOn(folder);
    run.prompts.dialogs.push_back([&](QDialog& d) {
        TypeInto(d, "folderEdit", out);
        ClickButton(d, "startButton");
    });
    run.prompts.answers = {Answer::Yes};
    run.app->Frame()->ExecuteCommand(Cmd::Export);
    EXPECT_EQ(run.prompts.messages, QList<int>{Str::ExportDone});
    const QFileInfo written(out + QStringLiteral("/2024-01-01.txt"));
    // The size alone would not do, as QFileInfo follows a link and reports the size of its target.
    // Only a plain file in place of the link, together with the unchanged target below, proves the
    // replacement.
    EXPECT_FALSE(written.isSymLink());
    EXPECT_GT(written.size(), 0);
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), QByteArray("untouched"));
}

TEST_F(BulkCommandTest, ExportWithNothingChosenEndsWithoutAQuestion)
{
    const QString folder = testenv::NewDir(QStringLiteral("nothing"));
    MakeDiary(folder, kEntries);
    StartOn(folder);
    run.prompts.dialogs.push_back([&](QDialog& d) {
        // An existing folder, so that the dialog accepts it and the empty choice is what ends the
        // export.
        TypeInto(d, "folderEdit", folder);
        // Both boxes start ticked, so these two clicks clear them.
        ClickButton(d, "entriesCheck");
        ClickButton(d, "attachmentsCheck");
        ClickButton(d, "startButton");
    });
    run.app->Frame()->ExecuteCommand(Cmd::Export);
    // No answer is queued either: the program has to see that there is nothing to do before it
    // asks for confirmation.
    EXPECT_TRUE(run.prompts.questions.isEmpty());
    EXPECT_EQ(run.prompts.messages, QList<int>{Str::NothingToExport});
}

TEST_F(BulkCommandTest, ImportFromAMissingFolderHasNothingToImport)
{
    const QString folder = testenv::NewDir(QStringLiteral("imp"));
    MakeDiary(folder, {});
    StartOn(folder);
    run.prompts.dialogs.push_back([&](QDialog& d) {
        // Unlike the export dialog, the import dialog accepts a folder that does not exist; the
        // command itself finds nothing there. The folder is remembered all the same, without its
        // last slash.
        TypeInto(d, "folderEdit", folder + QStringLiteral("/missing/"));
        ClickButton(d, "startButton");
    });
    run.app->Frame()->ExecuteCommand(Cmd::Import);
    EXPECT_EQ(run.prompts.messages, QList<int>{Str::NothingToImport});
    EXPECT_EQ(run.app->Settings().importLocation, folder + QStringLiteral("/missing"));
}

// A merged file's sticky notes show at once, not after the next start.
TEST_F(BulkCommandTest, MergedStickyNotesShowWithoutARestart)
{
    const QString target = testenv::NewDir(QStringLiteral("target"));
    MakeDiary(target, {kEntries[0]});
    const QString source = testenv::NewDir(QStringLiteral("merge-src"));
    MakeDiary(source, {kEntries[3]});
    {
        // Writes the note straight into the source file. The store is closed before the program
        // starts, so the merge finds a finished file.
        CDiaryStore store;
        store.SetPath(DataFilePath(source));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        StickyNote note;
        note.date = kEntries[3].date;
        note.face = QStringLiteral("Meiryo");
        note.height = -12;
        note.background = 0x80FFFF;
        ASSERT_TRUE(store.WriteStickyNote(note));
        store.Close();
    }
    StartOn(target);
    // Makes sure that the note seen after the merge was brought in by it and was not there from
    // the start.
    ASSERT_FALSE(run.app->Frame()->HasStickyNote(kEntries[3].date));
    run.prompts.dialogs.push_back([&](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("folderCombo"))->setEditText(source);
        ClickButton(d, "startButton");
    });
    run.prompts.answers = {Answer::Yes};
    run.app->Frame()->ExecuteCommand(Cmd::Merge);
    ASSERT_EQ(run.prompts.messages, QList<int>{Str::MergeDone});
    // The store and the frame are asked separately: the first shows that the record was merged,
    // the second that the window took notice of it.
    EXPECT_TRUE(run.app->Store().HasStickyNote(kEntries[3].date));
    EXPECT_TRUE(run.app->Frame()->HasStickyNote(kEntries[3].date));
}

TEST_F(BulkCommandTest, MergeEmptiesTheSourceAndKeepsFiveFoldersOfHistory)
{
    const QString target = testenv::NewDir(QStringLiteral("target"));
    MakeDiary(target, {kEntries[0]});
    const QString source = testenv::NewDir(QStringLiteral("merge-src"));
    MakeDiary(source, {kEntries[3], kEntries[4]});
    // Fills the five places with /old/1 to /old/5 and then puts the source into the third, so the
    // merge meets a folder that is already in the history.
    for (int i = 1; i <= 5; ++i)
        run.profile.Set(QStringLiteral("MERGE/LOCATION_HIST%1").arg(i), QStringLiteral("/old/%1").arg(i));
    run.profile.Set(QStringLiteral("MERGE/LOCATION_HIST3"), source);
    StartOn(target);
    run.prompts.dialogs.push_back([&](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("folderCombo"));
        EXPECT_EQ(combo->count(), 5);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("/old/1/"));
        // Typed with a slash at the end, while the history holds the folder without one. Both have
        // to count as the same folder, or it would be listed twice.
        combo->setEditText(source + QStringLiteral("/"));
        ClickButton(d, "deleteSourceCheck");
        ClickButton(d, "startButton");
    });
    run.prompts.answers = {Answer::Yes};
    run.app->Frame()->ExecuteCommand(Cmd::Merge);
    EXPECT_EQ(run.prompts.messages, QList<int>{Str::MergeDone});
    // One entry of the target and two of the source.
    EXPECT_EQ(Contents(run.app->Store()).size(), 3u);
    const CAppSettings& s = run.app->Settings();
    EXPECT_EQ(s.mergeLocation, source);
    EXPECT_EQ(s.mergeDelete, 1);
    // The folder just used moves to the front and its old third place closes up, so 1, 2, 4 and 5
    // keep their order and none is pushed out.
    const std::array<QString, 5> history = {source, QStringLiteral("/old/1"), QStringLiteral("/old/2"),
                                            QStringLiteral("/old/4"), QStringLiteral("/old/5")};
    EXPECT_EQ(s.mergeLocationHist, history);
    // The source keeps its data file, which still opens; only its entries are gone.
    CDiaryStore emptied;
    emptied.SetPath(DataFilePath(source));
    ASSERT_EQ(emptied.Open(true), CDiaryStore::Opened);
    EXPECT_TRUE(emptied.EntryDates(QString(), QString()).empty());
}

TEST_F(BulkCommandTest, TakeOverEndsTheProgramAndTheNextStartAsksTheSourcesPassword)
{
    const QString mine = testenv::NewDir(QStringLiteral("mine"));
    MakeDiary(mine, {kEntries[0]});
    const QString medium = testenv::NewDir(QStringLiteral("medium"));
    // This file differs from the program's own in both password and plain-text mode, so the next
    // start can show that both were taken over.
    MakeDiary(medium, {kEntries[1], kEntries[2]}, QStringLiteral("himitsu"), true);
    const QByteArray sourceBefore = Digest(DataFilePath(medium));
    StartOn(mine);
    run.prompts.answers = {Answer::Yes};
    run.prompts.folders = {medium};
    run.prompts.dialogs.push_back([](QDialog& d) {
        TypeInto(d, "passwordEdit", QStringLiteral("himitsu"));
        ClickButton(d, "okButton");
    });
    run.app->Frame()->ExecuteCommand(Cmd::TakeOver);
    EXPECT_EQ(run.prompts.questions, QList<int>{Str::AskInsertMedium});
    // The program first says that the source needs a password, then runs the password dialog, and
    // reports the end only after the entries are in.
    EXPECT_EQ(run.prompts.messages, (QList<int>{Str::MergeSourcePassword, Str::TakeOverDone}));
    // The command only closes the window. The program object lives on until Stop, so the frame can
    // still be asked.
    EXPECT_FALSE(run.app->Frame()->isVisible());
    EXPECT_EQ(Digest(DataFilePath(medium)), sourceBefore);
    // A copy, taken before Stop, so the next program starts from the settings as the command left
    // them.
    const auto profile = run.profile.values;
    run.Stop();

    AppRun next;
    // Replaces everything the AppRun constructor has set, including the data folder, so this run
    // opens the same diary as the last one.
    next.profile.values = profile;
    next.prompts.dialogs.push_back([](QDialog& d) {
        TypeInto(d, "passwordEdit", QStringLiteral("himitsu"));
        ClickButton(d, "okButton");
    });
    ASSERT_TRUE(next.Start());
    // Exactly one dialog, the password prompt. The program's own file had no password before, so
    // it now carries that of the source.
    EXPECT_EQ(next.prompts.dialogNames.size(), 1);
    EXPECT_TRUE(next.app->PlainTextMode());
    // One entry of its own and the two from the medium: taking over adds to the diary and does not
    // replace it.
    EXPECT_EQ(Contents(next.app->Store()).size(), 3u);
    next.Stop();
}

struct TakeOverFailure {
    const char* name;
    bool chooseFolder;
    bool withDataFile;
    QList<int> messages;
};

// Takes the parameter through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test base beside the one of BulkCommandTest.
class TakeOverFails : public BulkCommandTest, public ::testing::WithParamInterface<TakeOverFailure>
{
};

TEST_P(TakeOverFails, LeavesTheProgramOnItsOwnUnchangedDataFile)
{
    const QString mine = testenv::NewDir(QStringLiteral("own"));
    MakeDiary(mine, {kEntries[0]});
    const QString medium = testenv::NewDir(QStringLiteral("medium"));
    if (GetParam().withDataFile)
        MakeDiary(medium, {kEntries[1]}, QStringLiteral("himitsu"));
    const QByteArray sourceBefore = Digest(DataFilePath(medium));
    StartOn(mine); // the start writes the weather choices into the new file
    const QByteArray mineBefore = Digest(DataFilePath(mine));
    run.prompts.answers = {Answer::Yes};
    // With no folder queued, ChooseFolder returns an empty string, which stands for a cancelled
    // choice.
    if (GetParam().chooseFolder)
        run.prompts.folders = {medium};
    run.app->Frame()->ExecuteCommand(Cmd::TakeOver); // a password prompt, if any, is cancelled
    EXPECT_EQ(run.prompts.messages, GetParam().messages);
    EXPECT_TRUE(run.app->Frame()->isVisible());
    // After a failure the program has to be back on its own file, open and writable, with the same
    // bytes as before the command. The save at the end proves that writing really works.
    EXPECT_TRUE(run.app->Store().IsOpen());
    EXPECT_FALSE(run.app->Store().IsReadOnly());
    EXPECT_EQ(Digest(DataFilePath(mine)), mineBefore);
    EXPECT_EQ(Digest(DataFilePath(medium)), sourceBefore);
    // The program still writes its diary.
    EXPECT_TRUE(
        run.app->Store().SaveEntry({{2024, 5, 10}, QStringLiteral("t"), {}, {}, QStringLiteral("b"), {}}));
}

// Cancelling the choice of folder ends without a word. The later failures give two messages, first
// the reason and then that the merge failed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeOverFails,
    ::testing::Values(
        TakeOverFailure{"NoFolderChosen", false, false, {}},
        TakeOverFailure{"NoDataFileThere", true, false, {Str::MergeSourceMissing, Str::MergeFailed}},
        TakeOverFailure{"PasswordCancelled", true, true, {Str::MergeSourcePassword, Str::MergeFailed}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulkCommandTest, HandOverCopiesTheDataFileToTheChosenFolder)
{
    const QString mine = testenv::NewDir(QStringLiteral("handover"));
    MakeDiary(mine, {kEntries[0]});
    const QString medium = testenv::NewDir(QStringLiteral("usb"));
    StartOn(mine);
    run.prompts.answers = {Answer::Yes};
    run.prompts.folders = {medium};
    run.app->Frame()->ExecuteCommand(Cmd::HandOver);
    EXPECT_EQ(run.prompts.questions, QList<int>{Str::AskPrepareMedium});
    // The copy is compared byte for byte through its digest. Unlike taking over, handing over
    // leaves the program running with its store open.
    EXPECT_EQ(Digest(DataFilePath(medium)), Digest(DataFilePath(mine)));
    EXPECT_TRUE(run.app->Store().IsOpen());
}
} // namespace

namespace
{
// Quick work never shows the progress window; longer work shows it, and its キャンセル stops the
// work at the next step.
TEST(DelayedProgress, ShowsOnlyAfterTheDelayAndReportsCancel)
{
    CProgressWnd window(nullptr);
    {
        // Ten seconds never pass in this block, so Step reports that work may go on while the
        // window stays hidden. The block ends the first progress before the second one uses the
        // same window.
        CDelayedProgress quick(window, 10'000);
        quick.Begin(Str::Exporting);
        EXPECT_TRUE(quick.Step(50));
        quick.End();
        EXPECT_FALSE(quick.WasShown());
        EXPECT_FALSE(window.isVisible());
    }
    CDelayedProgress slow(window, 30);
    slow.Begin(Str::Exporting);
    // Waits twice the delay of 30 milliseconds, so that the next step is certain to come after it.
    QTest::qWait(60);
    EXPECT_TRUE(slow.Step(10));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), MarluneString(Str::Exporting));
    ClickButton(window, "progressCancelButton");
    // The click does not interrupt anything by itself; the work learns of it from the false that
    // Step returns, and End then hides the window.
    EXPECT_FALSE(slow.Step(20));
    slow.End();
    EXPECT_FALSE(window.isVisible());
}
} // namespace

namespace
{
TEST(ImportDialog, OtherSoftwareButtonOpensTheMakersPageAndStaysOpen)
{
    ScriptedPrompts prompts;
    // The third argument is the remembered text kind, where 1 selects UTF-16. The folder is given
    // without a slash at the end and shown with one.
    CImportDlg dialog(prompts, QStringLiteral("/data/in"), 1);
    dialog.show();
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("utf16Radio"))->isChecked());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("folderEdit"))->text(),
              QStringLiteral("/data/in/"));
    ClickButton(dialog, "otherSoftwareButton");
    // The address goes through the prompts object, which only records it, so no browser opens
    // during the test.
    EXPECT_EQ(prompts.urls, QList<QUrl>{QUrl(CurrentWebAddresses().importHelp)});
    EXPECT_TRUE(dialog.isVisible());
}
} // namespace
