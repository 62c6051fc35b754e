// The whole program on real widgets: an entry written with decorated Japanese text survives a
// restart, and the sidebar shows its title.
#include "app/CMainFrame.h"
#include "app/DiaryBridge.h"
#include "app/SidebarBridge.h"
#include "diary/CCmdBtn.h"
#include "diary/CDiaryManager.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "sidebar/CCalenderCtl.h"
#include "sidebar/CDayBar.h"
#include "sidebar/CDayWnd.h"
#include "store/DataFolder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace
{
const DiaryDate kToday{2024, 5, 10}; // the fixed clock's day
const QString kTitle = QStringLiteral("春の散歩");
const QString kBody = QStringLiteral("今日は公園で桜を見た。とても綺麗だった。");

// What an input method hands over when the user confirms a conversion.
void Commit(QWidget* target, const QString& text)
{
    target->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

void Select(CMarluneView* view, int from, int to)
{
    QTextCursor cursor(view->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

// The character format of the character at `position`.
QTextCharFormat FormatAt(CMarluneView* view, int position)
{
    QTextCursor cursor(view->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

class EndToEndTest : public ::testing::Test
{
protected:
    // A data file in decorated mode (a new one starts in plain-text mode).
    void SetUp() override
    {
        folder = testenv::NewDir(QStringLiteral("e2e"));
        CDiaryStore store;
        store.SetPath(DataFilePath(folder));
        ASSERT_TRUE(store.Create(DataFilePath(folder)));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        store.SetPlainTextMode(false);
        store.Close();
    }

    void Start(AppRun& run, bool first)
    {
        run.UseFolder(folder);
        if (!first)
            run.profile.values = profile;
        ASSERT_TRUE(run.Start());
        EXPECT_TRUE(run.prompts.questions.isEmpty());
        EXPECT_FALSE(run.app->PlainTextMode());
        frame = run.app->Frame();
        frame->resize(1100, 720);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    void Stop(AppRun& run)
    {
        run.Stop();
        profile = run.profile.values;
    }
    CMarluneDoc* OpenToday(AppRun& run)
    {
        frame->ExecuteCommand(Cmd::OpenToday);
        CMarluneDoc* doc = run.app->DiaryWindows()->Manager().Active();
        EXPECT_TRUE(doc && doc->Date() == kToday);
        return doc;
    }
    // Clicks a format-bar button on a selection, once the bar has followed the active entry.
    void Click(int id, CMarluneView* view, int from, int to)
    {
        Select(view, from, to);
        auto* button = frame->findChild<CCmdBtn*>(QStringLiteral("fmt%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        QTRY_VERIFY_WITH_TIMEOUT(!button->IsDisabled(), 2000);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    QString folder;
    QMap<QString, QVariant> profile;
    CMainFrame* frame = nullptr;
};

TEST_F(EndToEndTest, DecoratedJapaneseEntrySurvivesARestartAndShowsInTheSidebar)
{
    const int boldFrom = 3, boldTo = 5;     // 公園
    const int strikeFrom = 6, strikeTo = 8; // 桜を
    {
        AppRun run;
        Start(run, true);
        CMarluneDoc* doc = OpenToday(run);
        ASSERT_NE(doc, nullptr);
        Commit(frame->findChild<QLineEdit*>(QStringLiteral("titleEdit")), kTitle);
        auto* view = frame->findChild<CMarluneView*>(QStringLiteral("bodyEdit"));
        ASSERT_EQ(view, doc->View());
        Commit(view, kBody);
        Click(Cmd::Bold, view, boldFrom, boldTo);
        Click(Cmd::TextColour, view, boldFrom, boldTo); // the button's colour: red at first
        Click(Cmd::Strike, view, strikeFrom, strikeTo);
        ASSERT_TRUE(FormatAt(view, boldFrom).font().bold());

        // Another date's tab: the entry left behind is saved and its row follows.
        frame->ExecuteCommand(Cmd::OpenYesterday);
        ASSERT_EQ(run.app->DiaryWindows()->Manager().Active()->Date(), (DiaryDate{2024, 5, 9}));
        EXPECT_EQ(frame->Tabs().Count(), 2);
        const CDayRows& rows = run.app->SidebarWindow()->Bar()->Rows();
        EXPECT_EQ(rows.Row(rows.RowOf(5, 10)).title, kTitle);
        Stop(run);
    }

    AppRun run;
    Start(run, false);
    const CDayRows& rows = run.app->SidebarWindow()->Bar()->Rows();
    ASSERT_GE(rows.RowOf(5, 10), 0);
    // Right after start-up the day list shows today's row, not January.
    const CDayWnd* startList = run.app->SidebarWindow()->Bar()->DayList();
    const int todayRow = rows.RowOf(kToday.month, kToday.day);
    EXPECT_LE(startList->TopRow(), todayRow);
    EXPECT_LT(todayRow, startList->TopRow() + startList->VisibleRows());
    EXPECT_EQ(rows.Row(rows.RowOf(5, 10)).title, kTitle);
    EXPECT_TRUE(rows.Row(rows.RowOf(5, 10)).excerpt.startsWith(QStringLiteral("今日は公園")));

    CMarluneDoc* doc = OpenToday(run);
    ASSERT_NE(doc, nullptr);
    CMarluneView* view = doc->View();
    EXPECT_EQ(frame->findChild<QLineEdit*>(QStringLiteral("titleEdit"))->text(), kTitle);
    EXPECT_EQ(view->BodyText(), kBody);
    struct Expected {
        int position;
        bool bold, strike, red;
    };
    const Expected cases[] = {
        {0, false, false, false},        {boldFrom, true, false, true},    {boldTo - 1, true, false, true},
        {boldTo, false, false, false},   {strikeFrom, false, true, false}, {strikeTo - 1, false, true, false},
        {strikeTo, false, false, false},
    };
    for (const Expected& e : cases) {
        const QTextCharFormat f = FormatAt(view, e.position);
        EXPECT_EQ(f.font().bold(), e.bold) << e.position;
        EXPECT_EQ(f.fontStrikeOut(), e.strike) << e.position;
        EXPECT_EQ(f.foreground().color() == QColor(255, 0, 0), e.red) << e.position;
    }

    // "サイドバーをこの日に移動" from the entry brings its row into the day list's view.
    frame->ExecuteCommand(Cmd::MoveSidebar);
    const CDayWnd* list = run.app->SidebarWindow()->Bar()->DayList();
    const int row = rows.RowOf(5, 10);
    EXPECT_LE(list->TopRow(), row);
    EXPECT_LT(row, list->TopRow() + list->VisibleRows());

    // A picture of the window for a person to look at, when asked for.
    const QString shot = qEnvironmentVariable("MARLUNE_SCREENSHOT");
    if (!shot.isEmpty()) {
        Select(view, 0, 0);
        QTest::qWait(300); // the bars follow the entry on their timer
        EXPECT_TRUE(frame->grab().save(shot));
    }
    Stop(run);
}
// Opening the entry that is already active and edited, by any of the ways a user does it, keeps
// what was typed: it reaches the data file when another day is opened and the program ends.
struct ReopenPath {
    const char* name;
    std::function<void(CMainFrame*, CDayBar*)> reopen;
};
class ReopenActiveEntry : public EndToEndTest, public ::testing::WithParamInterface<ReopenPath>
{
};
TEST_P(ReopenActiveEntry, KeepsTheTypedText)
{
    const QString typed = QStringLiteral("消えてはいけない文");
    {
        AppRun run;
        Start(run, true);
        CMarluneDoc* doc = OpenToday(run);
        ASSERT_NE(doc, nullptr);
        Commit(doc->View(), typed);
        ASSERT_TRUE(doc->IsModified());
        CDayBar* bar = run.app->SidebarWindow()->Bar();
        bar->MoveToDate(kToday.year, kToday.month, kToday.day);
        GetParam().reopen(frame, bar);
        QTest::qWait(QApplication::doubleClickInterval() + 100); // a single click opens after this
        ASSERT_EQ(run.app->DiaryWindows()->Manager().Active(), doc);
        frame->ExecuteCommand(Cmd::OpenYesterday);
        Stop(run);
    }
    CDiaryStore store;
    store.SetPath(DataFilePath(folder));
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    EXPECT_EQ(store.ReadPlainBodyText(kToday), typed);
}
INSTANTIATE_TEST_SUITE_P(
    Paths, ReopenActiveEntry,
    ::testing::Values(
        ReopenPath{"TodayButton", [](CMainFrame* f, CDayBar*) { ClickButton(*f, "todayButton"); }},
        ReopenPath{"CtrlT",
                   [](CMainFrame* f, CDayBar*) { QTest::keyClick(f, Qt::Key_T, Qt::ControlModifier); }},
        ReopenPath{"DayListRow",
                   [](CMainFrame*, CDayBar* bar) {
                       CDayWnd* list = bar->DayList();
                       const int row = bar->Rows().RowOf(kToday.month, kToday.day);
                       const QPoint at(list->width() / 2, list->RowY(row) + bar->Metrics().rowHeight / 2);
                       QTest::mouseClick(list, Qt::LeftButton, {}, at);
                   }},
        ReopenPath{"CalendarDay",
                   [](CMainFrame*, CDayBar* bar) {
                       CCalenderCtl* calendar = bar->Calendar();
                       QTest::mouseClick(calendar, Qt::LeftButton, {},
                                         calendar->CellRect(kToday.day).center());
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The main window's caption names the entry shown; closing a tab leaves the keys with the body of
// the entry that takes its place.
TEST_F(EndToEndTest, CaptionAndFocusFollowTheShownEntry)
{
    AppRun run;
    Start(run, true);
    const QString program = MarluneString(Str::MainTitle);
    EXPECT_EQ(frame->windowTitle(), program);
    CMarluneDoc* today = OpenToday(run);
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(frame->windowTitle(), program + QStringLiteral(" - 2024年05月10日(金)"));
    frame->ExecuteCommand(Cmd::OpenYesterday);
    EXPECT_EQ(frame->windowTitle(), program + QStringLiteral(" - 2024年05月09日(木)"));

    frame->ExecuteCommand(Cmd::CloseEntry);
    EXPECT_EQ(run.app->DiaryWindows()->Manager().Active(), today);
    EXPECT_EQ(frame->windowTitle(), program + QStringLiteral(" - 2024年05月10日(金)"));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(today->View()), 2000);
    frame->ExecuteCommand(Cmd::CloseEntry);
    EXPECT_EQ(frame->windowTitle(), program);
    Stop(run);
}

// Version 4.0 kept its data in "Marlune40.dat" beside the data file; the start-up offers it and
// takes its entries in with the progress window, keeping the older file as a backup.
TEST_F(EndToEndTest, OlderDataFileIsTakenInAtStartUp)
{
    const QString olderPath = QDir(folder).filePath(QStringLiteral("Marlune40.dat"));
    {
        CDiaryStore older;
        ASSERT_TRUE(older.Create(olderPath));
        older.SetPath(olderPath);
        ASSERT_EQ(older.Open(), CDiaryStore::Opened);
        EntryData e;
        e.date = {2024, 5, 3};
        e.title = QStringLiteral("古い日記");
        e.body = QStringLiteral("旧バージョンで書いた");
        ASSERT_TRUE(older.SaveEntry(e));
    }
    AppRun run;
    run.UseFolder(folder);
    run.prompts.answers = {Answer::Yes}; // take the older data in
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.prompts.questions, QList<int>({Str::OlderDataFound}));
    EXPECT_EQ(run.prompts.messages, QList<int>({Str::OlderMigrated}));
    EXPECT_FALSE(QFileInfo::exists(olderPath));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Marlune40.backup"))));
    const CDayRows& rows = run.app->SidebarWindow()->Bar()->Rows();
    ASSERT_GE(rows.RowOf(5, 3), 0);
    EXPECT_EQ(rows.Row(rows.RowOf(5, 3)).title, QStringLiteral("古い日記"));
    run.Stop();
}
} // namespace
