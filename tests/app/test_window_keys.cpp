// Keys that a control and the main window's shortcuts share: with the focus in the control, the
// control's meaning wins (the picture pane's copy, paste, select all, rename; the search window's
// F3 and Shift+F3); elsewhere the window's shortcut keeps it.
#include "app/CFindDlg.h"
#include "app/CMainFrame.h"
#include "app/DiaryBridge.h"
#include "app/SearchBridge.h"
#include "diary/CChildFrame.h"
#include "diary/CDiaryManager.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/CPictureView.h"
#include "res/CommandIds.h"
#include "store/DataFolder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace
{
const DiaryDate kDay{2024, 5, 10}; // the fixed clock's day

class WindowKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testenv::NewDir(QStringLiteral("window-keys"));
        CDiaryStore store;
        store.SetPath(DataFilePath(folder));
        ASSERT_TRUE(store.Create(DataFilePath(folder)));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        store.SetPlainTextMode(true);
        EntryData data;
        data.date = kDay;
        data.title = QStringLiteral("題");
        data.body = QStringLiteral("本文の文字");
        ASSERT_TRUE(store.SaveEntry(data));
        const QString source = testenv::NewDir(QStringLiteral("window-keys-src"));
        for (int i = 1; i <= 2; ++i) {
            const QString path = QDir(source).filePath(QStringLiteral("p%1.png").arg(i));
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(QColor(20 * i, 100, 200));
            ASSERT_TRUE(image.save(path));
            ASSERT_TRUE(store.Attach(path, kDay, i, nullptr, false));
        }
        store.Close();
        run.UseFolder(folder);
        ASSERT_TRUE(run.Start());
        frame = run.app->Frame();
        frame->resize(1100, 720);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        ASSERT_TRUE(run.app->DiaryWindows()->Manager().OpenDiary(kDay, false));
        doc = run.app->DiaryWindows()->Manager().Active();
        ASSERT_NE(doc, nullptr);
        pane = doc->Frame()->Pictures();
        ASSERT_EQ(doc->Attachments().size(), 2u);
    }
    void TearDown() override { run.Stop(); }

    // Whether `widget` claims the key before the window's shortcuts.
    static bool Claims(QWidget* widget, int key, Qt::KeyboardModifiers mods)
    {
        QKeyEvent event(QEvent::ShortcutOverride, key, mods);
        event.ignore();
        QApplication::sendEvent(widget, &event);
        return event.isAccepted();
    }

    QString folder;
    AppRun run;
    CMainFrame* frame = nullptr;
    CMarluneDoc* doc = nullptr;
    CPictureView* pane = nullptr;
};

TEST_F(WindowKeysTest, ThePictureClaimsItsKeysAndLeavesTheOthers)
{
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        bool pane;
    } cases[] = {
        {Qt::Key_A, Qt::ControlModifier, true},
        {Qt::Key_C, Qt::ControlModifier, true},
        {Qt::Key_V, Qt::ControlModifier, true},
        {Qt::Key_F2, Qt::NoModifier, true},
        {Qt::Key_Delete, Qt::NoModifier, true},
        {Qt::Key_Left, Qt::NoModifier, true},
        {Qt::Key_Right, Qt::ShiftModifier, true},
        {Qt::Key_Return, Qt::NoModifier, true},
        // The window's entry stepping, search and timeline stay the window's.
        {Qt::Key_Left, Qt::ControlModifier, false},
        {Qt::Key_F3, Qt::NoModifier, false},
        {Qt::Key_F11, Qt::NoModifier, false},
        {Qt::Key_T, Qt::ControlModifier, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Claims(pane, c.key, c.mods), c.pane) << c.key << " " << int(c.mods);
    // In the body F2 stays the window's switch to the title.
    EXPECT_FALSE(Claims(doc->View(), Qt::Key_F2, Qt::NoModifier));
}

TEST_F(WindowKeysTest, SelectAllAndCopyInThePictureActOnTheAttachments)
{
    pane->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->hasFocus(); }, 1000));
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(doc->Attachments()[0].selected);
    EXPECT_TRUE(doc->Attachments()[1].selected);
    EXPECT_TRUE(doc->View()->textCursor().selectedText().isEmpty());
    EXPECT_TRUE(pane->hasFocus());

    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->urls().size(), 2);

    // F2 with the focus in the body still goes to the title.
    doc->View()->setFocus();
    QTest::keyClick(doc->View(), Qt::Key_F2);
    EXPECT_TRUE(doc->Head()->TitleEdit()->hasFocus());
}

// The timeline (F11) from the main window, after typing, is one step of 元に戻す.
TEST_F(WindowKeysTest, UndoTakesBackTheTimelineAndNothingElse)
{
    CMarluneView* body = doc->View();
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, QStringLiteral("xy"));
    const QString typed = body->BodyText();
    frame->ExecuteCommand(Cmd::Timeline);
    ASSERT_NE(body->BodyText(), typed);
    frame->ExecuteCommand(Cmd::Undo);
    EXPECT_EQ(body->BodyText(), typed);
    frame->ExecuteCommand(Cmd::InsertDateTime);
    ASSERT_NE(body->BodyText(), typed);
    frame->ExecuteCommand(Cmd::Undo);
    EXPECT_EQ(body->BodyText(), typed);
}

// Shift+F3 in the search window takes the text just typed, searches backward and hides the window.
TEST_F(WindowKeysTest, ShiftF3InTheSearchWindowSearchesItsOwnText)
{
    doc->View()->moveCursor(QTextCursor::End);
    frame->ExecuteCommand(Cmd::Find);
    CFindDlg* window = &run.app->Search()->Window();
    auto* text = window->findChild<QComboBox*>(QStringLiteral("findText"));
    text->setEditText(QStringLiteral("題"));
    ClickButton(*window, "findCancel");
    frame->ExecuteCommand(Cmd::Find);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    text->setEditText(QStringLiteral("文字"));
    text->setFocus();
    QTest::keyClick(text, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(run.app->DiaryWindows()->Manager().Active(), nullptr);
    EXPECT_EQ(run.app->DiaryWindows()->Manager().Active()->View()->textCursor().selectedText(),
              QStringLiteral("文字"));
}
} // namespace
