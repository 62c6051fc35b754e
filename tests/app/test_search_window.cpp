// The search in the whole program: the search window, stepping with F3 and Shift+F3 across
// entries, the hit list and its double-click, and the options kept in the profile.
#include "app/CFindDlg.h"
#include "app/CMainFrame.h"
#include "app/DiaryBridge.h"
#include "app/SearchBridge.h"
#include "diary/CDiaryManager.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace
{
class SearchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testenv::NewDir(QStringLiteral("search-window"));
        CDiaryStore store;
        store.SetPath(DataFilePath(folder));
        ASSERT_TRUE(store.Create(DataFilePath(folder)));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        store.SetPlainTextMode(true);
        const struct {
            DiaryDate date;
            const char *title, *body;
        } entries[] = {{{2024, 5, 1}, "海の日", "今日はうみへ行った。海は青い。"},
                       {{2024, 5, 3}, "山", "ｳﾐの写真を整理した。"},
                       {{2024, 5, 5}, "家", "何もない日"}};
        for (const auto& e : entries) {
            EntryData data;
            data.date = e.date;
            data.title = QString::fromUtf8(e.title);
            data.body = QString::fromUtf8(e.body);
            ASSERT_TRUE(store.SaveEntry(data));
        }
        store.Close();
        run.UseFolder(folder);
        ASSERT_TRUE(run.Start());
        frame = run.app->Frame();
        frame->resize(1100, 720);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        window = &run.app->Search()->Window();
    }
    void TearDown() override { run.Stop(); }

    CMarluneDoc* Active() const { return run.app->DiaryWindows()->Manager().Active(); }
    QString BodySelection() const { return Active()->View()->textCursor().selectedText(); }
    void SetFirstText(const QString& text)
    {
        window->findChild<QComboBox*>(QStringLiteral("findText"))->setEditText(text);
    }
    QTreeView* HitList() const { return window->findChild<QTreeView*>(QStringLiteral("findHitList")); }
    int HitRows() const { return HitList()->model()->rowCount(); }
    QString HitText(int row, int column) const
    {
        return HitList()->model()->index(row, column).data().toString();
    }
    // The list view's double-click on a row (a synthetic double click does not reach a tool
    // window offscreen).
    void DoubleClickRow(int row)
    {
        const QModelIndex index = HitList()->model()->index(row, 0);
        ASSERT_TRUE(index.isValid());
        Q_EMIT HitList()->doubleClicked(index);
    }

    QString folder;
    AppRun run;
    CMainFrame* frame = nullptr;
    CFindDlg* window = nullptr;
};

TEST_F(SearchWindowTest, StepsAcrossEntriesBothWaysAndTellsWhenNothingIsLeft)
{
    // Before any search F3 does nothing.
    EXPECT_FALSE(frame->IsCommandEnabled(Cmd::FindNext));
    const DiaryDate opened = Active() ? Active()->Date() : DiaryDate{};
    frame->ExecuteCommand(Cmd::FindNext);
    EXPECT_TRUE(run.prompts.messages.isEmpty());
    EXPECT_TRUE(!Active() || Active()->Date() == opened);

    frame->ExecuteCommand(Cmd::Find);
    ASSERT_TRUE(window->isVisible());
    SetFirstText(QString::fromUtf8("うみ"));
    window->findChild<QRadioButton*>(QStringLiteral("findUp"))->setChecked(true);
    ClickButton(*window, "findButton");
    EXPECT_TRUE(frame->IsCommandEnabled(Cmd::FindNext));

    // Backward from today: the latest earlier hit, in the half-width body of 5 May.
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->Date(), (DiaryDate{2024, 5, 3}));
    EXPECT_EQ(BodySelection(), QString::fromUtf8("ｳﾐ"));
    frame->ExecuteCommand(Cmd::FindPrevious);
    EXPECT_EQ(Active()->Date(), (DiaryDate{2024, 5, 1}));
    EXPECT_EQ(BodySelection(), QString::fromUtf8("うみ"));
    // Nothing before: 218, and the selection stays.
    frame->ExecuteCommand(Cmd::FindPrevious);
    EXPECT_EQ(run.prompts.messages, QList<int>({Str::TextNotFound}));
    EXPECT_EQ(Active()->Date(), (DiaryDate{2024, 5, 1}));
    EXPECT_EQ(BodySelection(), QString::fromUtf8("うみ"));
    // Forward again: on to 3 May.
    frame->ExecuteCommand(Cmd::FindNext);
    EXPECT_EQ(Active()->Date(), (DiaryDate{2024, 5, 3}));
    EXPECT_EQ(BodySelection(), QString::fromUtf8("ｳﾐ"));

    // A title is preferred going forward onto its date.
    frame->ExecuteCommand(Cmd::Find);
    SetFirstText(QString::fromUtf8("山"));
    window->findChild<QRadioButton*>(QStringLiteral("findDown"))->setChecked(true);
    frame->ExecuteCommand(Cmd::OpenToday); // leaves 3 May
    run.app->DiaryWindows()->Manager().OpenDiary({2024, 5, 1}, false);
    ClickButton(*window, "findButton");
    EXPECT_EQ(Active()->Date(), (DiaryDate{2024, 5, 3}));
    EXPECT_EQ(Active()->Head()->TitleEdit()->selectedText(), QString::fromUtf8("山"));
}

// The main window's keys reach its tool windows too; Esc, which does nothing there, must still
// close this one, from its text box as from anywhere in it.
TEST_F(SearchWindowTest, EscapeClosesTheWindow)
{
    for (const char* focused : {"findText", "findPeriod"}) {
        frame->ExecuteCommand(Cmd::Find);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->findChild<QWidget*>(QString::fromLatin1(focused))->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << focused;
        // The keyboard goes back to the main window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame, 1000)) << focused;
    }
}

TEST_F(SearchWindowTest, ValidationStopsWithTheMessageAndTheFocusOnTheEdit)
{
    frame->ExecuteCommand(Cmd::Find);
    SetFirstText(QString());
    ClickButton(*window, "findButton");
    SetFirstText(QString::fromUtf8("うみ"));
    window->findChild<QCheckBox*>(QStringLiteral("findPeriod"))->setChecked(true);
    TypeInto(*window, "fromYear", QStringLiteral("2023"));
    TypeInto(*window, "fromMonth", QStringLiteral("2"));
    TypeInto(*window, "fromDay", QStringLiteral("29"));
    ClickButton(*window, "findListButton");
    EXPECT_EQ(run.prompts.messages, QList<int>({Str::EnterSearchText, Str::WrongDay}));
    EXPECT_EQ(window->focusWidget(), window->findChild<QLineEdit*>(QStringLiteral("fromDay")));
    EXPECT_EQ(HitRows(), 0);
}

TEST_F(SearchWindowTest, HitListOpensAHitAndSelectsItOnlyUnderItsOwnConditions)
{
    frame->ExecuteCommand(Cmd::Find);
    SetFirstText(QString::fromUtf8("うみ"));
    ClickButton(*window, "findListButton");
    ASSERT_EQ(HitRows(), 2);
    EXPECT_EQ(HitText(0, 0), QString::fromUtf8("2024年05月01日"));
    EXPECT_EQ(HitText(1, 1), QString::fromUtf8("ｳﾐの写真を整理した。"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("findCount"))->text(), QString::fromUtf8("2件"));
    // Grown for the list, the window stays on the screen.
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << window->frameGeometry().y() << " " << window->frameGeometry().height() << " in " << area.height();

    DoubleClickRow(0);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->Date(), (DiaryDate{2024, 5, 1}));
    EXPECT_EQ(BodySelection(), QString::fromUtf8("うみ"));

    // Another option than the list was built with: the entry is only opened.
    window->findChild<QCheckBox*>(QStringLiteral("findKana"))->setChecked(true);
    DoubleClickRow(1);
    EXPECT_EQ(Active()->Date(), (DiaryDate{2024, 5, 3}));
    EXPECT_TRUE(BodySelection().isEmpty());

    // The options go back to the profile at the exit.
    ClickButton(*window, "findListButton");
    run.Stop();
    EXPECT_EQ(run.profile.values.value(QStringLiteral("FIND/TEXT")).toString(), QString::fromUtf8("うみ"));
    EXPECT_EQ(run.profile.values.value(QStringLiteral("FIND/IDENT_HIRAGANA")).toInt(), 1);
}
} // namespace
