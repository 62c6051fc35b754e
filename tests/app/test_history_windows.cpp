// "この日の日記" and "日記の統計" in the whole program: opened from the menu and F7, Enter opens an
// entry, the list follows the active date and the saves and deletes, the figures of a chosen year,
// and a picture saved as PNG.
#include "app/CMainFrame.h"
#include "app/COnThisDayWnd.h"
#include "app/CStatsWnd.h"
#include "app/DiaryBridge.h"
#include "app/HistoryBridge.h"
#include "app/HistoryCharts.h"
#include "diary/CDiaryManager.h"
#include "diary/CMarluneDoc.h"
#include "res/CommandIds.h"
#include "store/DataFolder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Runs the whole program on a small diary and checks the on-this-day list and the statistics
// window against it. SetUp writes five entries straight through a CDiaryStore, closes it, and only
// then starts the program on that folder. The tests act through keys, menu commands and bridge
// calls, then read the windows' own data: Items for the list, Figures for the statistics. Figures
// are first computed in the background, so a test waits for them once after opening the window.
// The last test stops the program and compares the same data with the command line's output.
class HistoryWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testenv::NewDir(QStringLiteral("history-windows"));
        CDiaryStore store;
        store.SetPath(DataFilePath(folder));
        ASSERT_TRUE(store.Create(DataFilePath(folder)));
        // Create only makes the file; entries can be saved once Open has returned Opened.
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        store.SetPlainTextMode(true);
        // The fixed clock's today is 2024-05-10.
        const struct {
            DiaryDate date;
            const char *title, *body;
        } entries[] = {{{2024, 5, 10}, "今日", "今年の五月十日。"},
                       {{2022, 5, 10}, "二年前", "一行目\n二行目"},
                       {{2019, 5, 10}, "五年前", "昔の話。"},
                       {{2024, 5, 11}, "翌日", "次の日。"},
                       {{2022, 5, 9}, "", "前の日。"}};
        // Three entries share 10 May, in 2024, 2022 and 2019, and the other two lie one day beside
        // it. 9 and 10 May 2022 also form a run of two days, which the statistics tests count on.
        for (const auto& e : entries) {
            EntryData data;
            data.date = e.date;
            data.title = QString::fromUtf8(e.title);
            data.body = QString::fromUtf8(e.body);
            ASSERT_TRUE(store.SaveEntry(data));
        }
        // The running program holds the diary file, so this store has to let go of it before
        // Start.
        store.Close();
        run.profile.Set(QStringLiteral("ETC/TODAYOPEN"), 0);
        run.UseFolder(folder);
        ASSERT_TRUE(run.Start());
        frame = run.app->Frame();
        frame->resize(1000, 700);
        frame->activateWindow();
        // Activation arrives through the event loop; F7 sent before the window is active might not
        // reach its shortcut.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    // GoogleTest calls TearDown even when an assertion in SetUp failed, and one test stops the run
    // itself, so Stop has to bear a run that never started or has already ended.
    void TearDown() override { run.Stop(); }

    COnThisDayWnd* OnThisDay() const { return run.app->History()->OnThisDayWindow(); }
    // Keeps the order of Items, so comparing the result checks the sorting too. The window must
    // have been opened before.
    QStringList ListedDates() const
    {
        QStringList dates;
        for (const OnThisDayItem& i : OnThisDay()->Items())
            dates.append(i.date.DashText());
        return dates;
    }
    // With no active entry the result is a default date, so a comparison fails with a message
    // instead of reading through a null pointer.
    DiaryDate ActiveDate() const
    {
        CMarluneDoc* doc = run.app->DiaryWindows()->Manager().Active();
        return doc ? doc->Date() : DiaryDate{};
    }

    QString folder;
    AppRun run;
    CMainFrame* frame = nullptr;
};

TEST_F(HistoryWindowsTest, F7ListsTheDayNewestFirstAndEnterOpensTheEntry)
{
    QTest::keyClick(frame, Qt::Key_F7);
    ASSERT_NE(OnThisDay(), nullptr);
    ASSERT_TRUE(OnThisDay()->isVisible());
    EXPECT_EQ(ListedDates(), QStringList({QStringLiteral("2024-05-10"), QStringLiteral("2022-05-10"),
                                          QStringLiteral("2019-05-10")}));
    // Row 1 is 2022-05-10, seen from the active entry of 2024: 2024 - 2022 = 2.
    EXPECT_EQ(OnThisDay()->Items()[1].yearsAgo, 2);
    QListWidget* list = OnThisDay()->List();
    EXPECT_EQ(list->count(), 3);

    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(ActiveDate(), (DiaryDate{2022, 5, 10}));
    EXPECT_EQ(list->count(), 3); // the list stays on its day while its entry opens
    EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(HistoryWindowsTest, TheViewMenuOpensItAndTheListFollowsTheActiveDate)
{
    // Menu actions carry the object name "cmd_" followed by their command number.
    QAction* item = frame->menuBar()->findChild<QAction*>(QStringLiteral("cmd_%1").arg(Cmd::OnThisDay));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(OnThisDay()->isVisible());
    ASSERT_EQ(ListedDates().size(), 3);

    // Only one entry was written on an 11 May, so the three rows of 10 May must give way to a
    // single one.
    ASSERT_TRUE(frame->OpenEntry({2024, 5, 11}, true));
    EXPECT_EQ(ListedDates(), QStringList({QStringLiteral("2024-05-11")}));
    ASSERT_TRUE(frame->OpenEntry({2022, 5, 9}, true));
    EXPECT_EQ(ListedDates(), QStringList({QStringLiteral("2022-05-09")}));
    EXPECT_EQ(OnThisDay()->Items()[0].yearsAgo, 0); // counted from the active entry's year
}

TEST_F(HistoryWindowsTest, TheStartOptionShowsTheWindowOnceADay)
{
    CHistoryBridge& history = *run.app->History();
    CAppSettings& s = run.app->Settings();
    EXPECT_FALSE(history.ShowAtStart()); // off unless chosen
    s.onThisDayAtStart = 1;
    ASSERT_TRUE(history.ShowAtStart()); // 2022 and 2019 wrote on 05-10
    EXPECT_TRUE(OnThisDay()->isVisible());
    // The day is kept as one number: 2024 × 10000 + 5 × 100 + 10 = 20240510.
    EXPECT_EQ(s.onThisDayLastShown, 20240510);
    OnThisDay()->close();
    EXPECT_FALSE(history.ShowAtStart()); // shown today already
    // Set back to a day before the clock's, so the once-a-day rule cannot be what refuses the next
    // call.
    s.onThisDayLastShown = 20240509;
    run.clock.now = QDateTime(QDate(2024, 5, 11), QTime(12, 0)); // only this year wrote on 05-11
    EXPECT_FALSE(history.ShowAtStart());
    EXPECT_FALSE(OnThisDay()->isVisible());
}

TEST_F(HistoryWindowsTest, SavesAndDeletesShowInBothWindows)
{
    run.app->History()->ShowOnThisDay({2024, 5, 10});
    frame->ExecuteCommand(Cmd::DiaryStats);
    CStatsWnd* stats = run.app->History()->StatisticsWindow();
    // Figures() is empty until the first count is done, and reading through it earlier would be
    // undefined.
    QTRY_VERIFY_WITH_TIMEOUT(stats->Figures().has_value(), 2000);
    EXPECT_EQ(stats->Figures()->daysWritten, 5);

    // A new entry for 2021-05-10, written and saved in its window.
    ASSERT_TRUE(frame->OpenEntry({2021, 5, 10}, true));
    auto* title = frame->findChild<QLineEdit*>(QStringLiteral("titleEdit"));
    ASSERT_NE(title, nullptr);
    title->setFocus();
    // Japanese text comes in as the commit of an input method, not as key presses. sendEvent
    // delivers it before returning, so the title is complete when Save runs.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("三年前"));
    QApplication::sendEvent(title, &commit);
    frame->ExecuteCommand(Cmd::Save);
    EXPECT_TRUE(ListedDates().contains(QStringLiteral("2021-05-10")));
    // Read without waiting: once the window has figures, they are already up to date when the save
    // returns. 5 + 1 = 6.
    EXPECT_EQ(stats->Figures()->daysWritten, 6);

    // Queued before the call, since DeleteDiary asks its questions while it runs.
    run.prompts.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
    frame->Diaries().DeleteDiary({2019, 5, 10});
    EXPECT_FALSE(ListedDates().contains(QStringLiteral("2019-05-10")));
    EXPECT_EQ(stats->Figures()->daysWritten, 5);
}

TEST_F(HistoryWindowsTest, StatisticsOfAChosenYearAndItsPicturesSavedAsPng)
{
    frame->ExecuteCommand(Cmd::DiaryStats);
    CStatsWnd* stats = run.app->History()->StatisticsWindow();
    ASSERT_NE(stats, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(stats->Figures().has_value(), 2000);
    // Year 0 marks figures over the whole diary. The heat map still shows a single year then, the
    // current 2024.
    EXPECT_EQ(stats->Figures()->year, 0);
    EXPECT_EQ(stats->HeatMap()->Year(), 2024);
    stats->ChooseYear(2022);
    EXPECT_EQ(stats->ChosenYear(), 2022);
    // Of the five entries only 9 and 10 May fall in 2022: two days written, and as they adjoin, a
    // longest run of two.
    EXPECT_EQ(stats->Figures()->daysWritten, 2);
    EXPECT_EQ(stats->Figures()->longestRun, 2);
    EXPECT_EQ(stats->HeatMap()->Year(), 2022);
    // The months without entries keep their bars, so there are twelve although only May was
    // written in.
    EXPECT_EQ(stats->Bars()->Months().size(), 12u);

    // The user takes the offered name in the test's folder.
    const std::pair<const char*, QSize> saves[] = {{"statsSaveHeatMapButton", stats->HeatMap()->sizeHint()},
                                                   {"statsSaveBarsButton", stats->Bars()->size()}};
    for (const auto& [button, size] : saves) {
        QString written;
        // The handler must be queued before the click, because the dialog runs inside it. It fills
        // written by reference, which is still in scope as the click happens in the same pass of
        // the loop.
        run.prompts.dialogs.push_back([&](QDialog& d) {
            auto& files = static_cast<QFileDialog&>(d);
            // The folder is changed first, so that selectedFiles then gives the offered name
            // inside the test's folder.
            files.setDirectory(folder);
            written = files.selectedFiles().value(0);
            d.accept(); // the file dialog's own accept, through the dialog's public one
        });
        ClickButton(*stats, button);
        ASSERT_TRUE(written.startsWith(folder) && written.endsWith(QLatin1String(".png"))) << button;
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << button;
        // These eight bytes open every PNG file, so the check looks at the content and not only at
        // the name's ending.
        EXPECT_TRUE(file.read(8).startsWith("\x89PNG\r\n\x1a\n")) << button;
        // The heat map is expected at its preferred size, whatever size it has in the window, and
        // the bars at their present size.
        EXPECT_EQ(QImage(written).size(), size) << button;
    }
    EXPECT_EQ(run.prompts.dialogNames.count(QStringLiteral("statsSaveDialog")), 2);
}
} // namespace

namespace
{
// The command line prints what the windows show, read from the same diary once the program ended
// (it holds the file while it runs). The ages differ: the command counts from the real today.
TEST_F(HistoryWindowsTest, TheCommandLinePrintsWhatTheWindowsShow)
{
    run.app->History()->ShowOnThisDay({2024, 5, 10});
    // Taken as a copy, like figures below, because the windows are gone once the run has stopped.
    const std::vector<OnThisDayItem> shown = OnThisDay()->Items();
    frame->ExecuteCommand(Cmd::DiaryStats);
    CStatsWnd* stats = run.app->History()->StatisticsWindow();
    QTRY_VERIFY_WITH_TIMEOUT(stats->Figures().has_value(), 2000);
    stats->ChooseYear(2022);
    const DiaryFigures figures = *stats->Figures();
    run.Stop();

    const testenv::CliRun list = testenv::RunCli(folder, testenv::Args("onthisday 05-10"));
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The command prints one JSON object per entry and line; the empty part after the last line
    // break is skipped. Line k is compared with row k, so the order has to agree as well.
    ASSERT_EQ(lines.size(), qsizetype(shown.size()));
    for (size_t k = 0; k < shown.size(); ++k) {
        const QJsonObject o = QJsonDocument::fromJson(lines[qsizetype(k)].toUtf8()).object();
        EXPECT_EQ(o[QStringLiteral("date")].toString(), shown[k].date.DashText());
        EXPECT_EQ(o[QStringLiteral("title")].toString(), shown[k].title);
        EXPECT_EQ(o[QStringLiteral("excerpt")].toString(), shown[k].excerpt);
        EXPECT_EQ(o[QStringLiteral("weekday")].toInt(), shown[k].weekday);
    }

    const testenv::CliRun year = testenv::RunCli(folder, testenv::Args("stats --year 2022 --days"));
    ASSERT_EQ(year.exitCode, 0) << year.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(year.out.toUtf8()).object();
    EXPECT_EQ(o[QStringLiteral("days_written")].toInt(), figures.daysWritten);
    EXPECT_EQ(o[QStringLiteral("longest_run")].toInt(), figures.longestRun);
    // Read as a 64-bit number, as toInt would fall back to 0 for a count beyond the int range.
    EXPECT_EQ(o[QStringLiteral("characters")].toInteger(), figures.characters);
    EXPECT_EQ(o[QStringLiteral("most_written_month")].toInt(), figures.mostWrittenMonth);
    // The option --days adds the array of days, which must be as long as the list behind the
    // window.
    EXPECT_EQ(o[QStringLiteral("days")].toArray().size(), qsizetype(figures.days.size()));
}
} // namespace
