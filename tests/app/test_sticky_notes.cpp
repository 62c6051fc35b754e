// Sticky notes on the main window's edges: created from the menus, kept across a restart, dragged
// along and across, refused past 100, and a failed write reported once with the old record kept.
#include "app/CMainFrame.h"
#include "app/SidebarBridge.h"
#include "app/StickyNoteTable.h"
#include "res/CommandIds.h"
#include "sidebar/CTagWnd.h"
#include "store/DataFolder.h"
#include "store/internal/StoreAccess.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QMessageBox>
#include <QPrinterInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Lets the event loop run until `done` holds or a second has passed.
bool WaitFor(const std::function<bool()>& done)
{
    // The condition is tested before each 10 ms wait, so one that already holds costs no time. The
    // call after the loop catches a change made during the last wait.
    for (int i = 0; i < 100 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

// Each test gets a data folder with one entry in it. Start and Stop can alternate within a test to
// play a restart: the folder and the profile values live in the fixture and outlast the run.
class StickyNoteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testenv::NewDir(QStringLiteral("notes"));
        CDiaryStore store;
        ASSERT_TRUE(store.Create(DataFilePath(folder)));
        store.SetPath(DataFilePath(folder));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        store.SetPlainTextMode(true);
        EntryData e;
        e.date = {2024, 5, 1};
        e.title = QStringLiteral("遠足");
        e.body = QStringLiteral("晴れ");
        ASSERT_TRUE(store.SaveEntry(e));
        // Closed here so that the application, or a test writing notes beforehand, opens the file
        // afresh.
        store.Close();
    }
    void TearDown() override { Stop(); }

    void Start(const QRect& geometry = QRect(200, 100, 900, 600))
    {
        run = std::make_unique<AppRun>();
        run->UseFolder(folder);
        // Has to precede run->Start, so that the new run starts with the settings the last one
        // left. On the first start the map is empty and adds nothing.
        run->profile.values.insert(profile);
        ASSERT_TRUE(run->Start());
        frame = run->app->Frame();
        // The default x of 200 leaves room for notes to the left of the window; the border test
        // passes 0 to take that room away.
        frame->setGeometry(geometry);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        QCoreApplication::processEvents();
        // Places the notes once more after exposure and pending events, so that the tests compare
        // them with the frame geometry as it is now.
        frame->PlaceStickyNotes();
    }
    void Stop()
    {
        // Lets TearDown call this after a test that has already stopped its run, or never started
        // one.
        if (!run)
            return;
        run->Stop();
        // Read after the run has stopped, to include values written on the way out, and before
        // reset destroys their owner.
        profile = run->profile.values;
        run.reset();
    }
    CStickyNoteTable& Table() { return frame->StickyNotes(); }
    CDiaryStore& Store() { return run->app->Store(); }

    // A left drag of `note` from its middle to `to` (in screen coordinates).
    void Drag(CTagWnd* note, const QPoint& to)
    {
        const QPoint grab(note->width() / 2, note->height() / 2);
        QTest::mousePress(note, Qt::LeftButton, {}, grab);
        // A move is caused by no button, so the button is NoButton while the set of held buttons
        // carries the left one.
        QMouseEvent move(QEvent::MouseMove, note->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(note, &move);
        // The local point is worked out again, because the note may have moved under the pointer
        // since the press.
        QTest::mouseRelease(note, Qt::LeftButton, {}, note->mapFromGlobal(to));
    }

    QString folder;
    QMap<QString, QVariant> profile;
    std::unique_ptr<AppRun> run;
    // Borrowed from the running application and fetched anew by each Start; it must not be used
    // after Stop. The same goes for CTagWnd pointers taken from the table.
    CMainFrame* frame = nullptr;
};

TEST_F(StickyNoteTest, NoteFromTheDayMenuHangsOnTheLeftAndComesBackAfterARestart)
{
    Start();
    const DiaryDate date{2024, 5, 1};
    frame->CreateStickyNote(date);
    ASSERT_EQ(Table().Count(), 1);
    CTagWnd* note = Table().At(0);
    EXPECT_EQ(note->Note().text, QStringLiteral("遠足"));
    EXPECT_FALSE(note->Note().rightEdge);
    EXPECT_TRUE(note->isVisible());
    // QRect::right() is left + width - 1, so the added 1 makes the note touch the frame without
    // overlap.
    EXPECT_EQ(note->geometry().right() + 1, frame->frameGeometry().left());
    EXPECT_TRUE(frame->HasStickyNote(date));
    EXPECT_TRUE(run->app->SidebarWindow()->HasStickyNote(date)) << "the day list's and calendar's menus";
    ASSERT_TRUE(Store().HasStickyNote(date));

    // Dragged across the middle to the right edge, half way down.
    const QRect ref = frame->frameGeometry();
    // The note is held at its middle, so half its height is added to bring its top edge, not its
    // centre, to half the frame's height. That gives a position near 5000.
    Drag(note, QPoint(ref.right() - 10, ref.top() + ref.height() / 2 + note->height() / 2));
    EXPECT_TRUE(note->Note().rightEdge);
    const uint32_t position = note->Note().position;
    EXPECT_NEAR(int(position), 5000, 100);
    EXPECT_EQ(note->x(), ref.left() + ref.width());
    // Read while the application still runs: the drag itself writes the record, not the shutdown.
    EXPECT_EQ(Store().ReadStickyNote(date)->position, position);
    Stop();

    Start();
    ASSERT_EQ(Table().Count(), 1);
    note = Table().At(0);
    EXPECT_TRUE(note->Note().rightEdge);
    EXPECT_EQ(note->Note().position, position);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->x(), frame->frameGeometry().left() + frame->frameGeometry().width());

    // "剥がす" from the note's own menu: the record and the table slot go.
    note->RunCommand(32860);
    EXPECT_EQ(Table().Count(), 0);
    EXPECT_FALSE(frame->HasStickyNote(date));
    EXPECT_FALSE(run->app->SidebarWindow()->HasStickyNote(date));
    EXPECT_FALSE(Store().HasStickyNote(date));
}

TEST_F(StickyNoteTest, WindowAgainstTheLeftBorderGetsItsNoteOnTheRight)
{
    Start(QRect(0, 100, 900, 600));
    // A precondition: a window system that puts the frame elsewhere would leave room on the left
    // and make the test meaningless.
    ASSERT_LT(frame->frameGeometry().x(), 1);
    // Day 0 stands for the whole month, so the text is the year and the two-digit month instead of
    // an entry's title.
    frame->CreateStickyNote({2024, 5, 0});
    ASSERT_EQ(Table().Count(), 1);
    EXPECT_TRUE(Table().At(0)->Note().rightEdge);
    EXPECT_EQ(Table().At(0)->Note().text, QStringLiteral("2024年05月"));
}

TEST_F(StickyNoteTest, ReleaseWithoutMovementWritesNothingAndAFailedWriteKeepsTheOldRecord)
{
    Start();
    const DiaryDate date{2024, 5, 1};
    frame->CreateStickyNote(date);
    CTagWnd* note = Table().At(0);
    const StickyNote stored = *Store().ReadStickyNote(date);
    // Set only after the note was created, so that a good record exists for the failing writes to
    // leave alone.
    RecordFileOf(Store()).File().FailWritesAfter(0);

    QTest::mouseClick(note, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(run->prompts.messages.isEmpty()) << "a click without movement must not write";

    const QRect ref = frame->frameGeometry();
    // The drags alternate between bottom and top so that each one changes the position and tries
    // to write. All stay in the left half, and three failures must give one message.
    Drag(note, QPoint(ref.left() + 10, ref.bottom() - 5));
    Drag(note, QPoint(ref.left() + 10, ref.top() + 5));
    Drag(note, QPoint(ref.left() + 10, ref.bottom() - 5));
    EXPECT_EQ(run->prompts.messages, QList<int>{134}) << "reported once per run";
    RecordFileOf(Store()).File().FailWritesAfter(-1);
    EXPECT_EQ(*Store().ReadStickyNote(date), stored);
    Stop();
    // A fresh store reads the file again, which shows that the old record is on disk and not
    // merely in the memory of the stopped run.
    CDiaryStore reopened;
    reopened.SetPath(DataFilePath(folder));
    ASSERT_EQ(reopened.Open(), CDiaryStore::Opened);
    EXPECT_EQ(*reopened.ReadStickyNote(date), stored);
}

TEST_F(StickyNoteTest, HundredNotesLoadAtStartAndTheHundredAndFirstIsRefused)
{
    {
        CDiaryStore store;
        store.SetPath(DataFilePath(folder));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        const QDate first(2020, 1, 1);
        // Positions run from 0 to 9900 and the edges alternate; the last note, i = 99, has the
        // text "99" and is expected at index 99 of the table.
        for (int i = 0; i < 100; ++i) {
            const QDate d = first.addDays(i);
            StickyNote n;
            n.date = {d.year(), d.month(), d.day()};
            n.text = QString::number(i);
            n.position = uint32_t(i * 100);
            n.rightEdge = i % 2;
            ASSERT_TRUE(store.WriteStickyNote(n));
        }
    }
    Start();
    ASSERT_EQ(Table().Count(), 100);
    EXPECT_EQ(Table().At(99)->Note().text, QStringLiteral("99"));
    frame->CreateStickyNote({2024, 5, 1});
    EXPECT_EQ(run->prompts.messages, QList<int>{144});
    EXPECT_EQ(Table().Count(), 100);
    // The refusal must leave no record either, or the store would hold a note that the table does
    // not.
    EXPECT_FALSE(Store().HasStickyNote({2024, 5, 1}));

    // Minimised, the notes hide; restored, they hang on the edges again.
    frame->showMinimized();
    // A change of window state may take effect only after the call returns, so visibility is
    // polled instead of checked at once.
    EXPECT_TRUE(WaitFor([this] { return !Table().At(0)->isVisible(); }));
    frame->showNormal();
    EXPECT_TRUE(WaitFor([this] { return Table().At(0)->isVisible(); }));
}

TEST_F(StickyNoteTest, NotesFollowTheFirstPaintOfTheMainWindow)
{
    {
        CDiaryStore store;
        store.SetPath(DataFilePath(folder));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        // A day, a month and a year note, with 0 for the parts that do not apply. The texts become
        // 1 + 50 = 51, 50 and 0, so each tells which record a table slot holds.
        for (const DiaryDate& date : {DiaryDate{2024, 5, 1}, DiaryDate{2024, 5, 0}, DiaryDate{2024, 0, 0}}) {
            StickyNote n;
            n.date = date;
            n.text = QString::number(date.day + 10 * date.month);
            ASSERT_TRUE(store.WriteStickyNote(n));
        }
    }
    // Built by hand because Start waits for exposure and places the notes itself, which would hide
    // the moment before the first paint.
    run = std::make_unique<AppRun>();
    run->UseFolder(folder);
    ASSERT_TRUE(run->Start());
    frame = run->app->Frame();
    // The sequence has run, but nothing has been painted yet: the note windows wait for that.
    ASSERT_FALSE(frame->windowHandle()->isExposed());
    EXPECT_EQ(Table().Count(), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_TRUE(WaitFor([this] { return Table().Count() == 3; }));
    EXPECT_EQ(Table().At(0)->Note().text, QStringLiteral("51"));
    EXPECT_EQ(Table().At(2)->Note().text, QStringLiteral("0"));
    EXPECT_TRUE(Table().At(0)->isVisible());
    EXPECT_TRUE(run->app->SidebarWindow()->HasStickyNote({2024, 5, 0}));
}

TEST_F(StickyNoteTest, BlinkingFollowsThePeriodAndTheStyleMenuRecolours)
{
    {
        CDiaryStore store;
        store.SetPath(DataFilePath(folder));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        StickyNote n;
        n.date = {2024, 5, 1};
        n.text = QStringLiteral("点滅");
        n.blink = 2;
        n.startEnabled = true;
        n.start = {2024, 5, 11}; // the fixed clock says 10 May 2024
        ASSERT_TRUE(store.WriteStickyNote(n));
        n.date = {2024, 5, 2};
        // Only the date and start change; the other fields carry over from the first note. A start
        // on the clock's own day already counts, while one a day later does not.
        n.start = {2024, 5, 10};
        ASSERT_TRUE(store.WriteStickyNote(n));
    }
    Start();
    ASSERT_EQ(Table().Count(), 2);
    // Returns how many notes changed phase: only the second has reached its start, so 1. Repeating
    // the same phase changes none and gives 0.
    EXPECT_EQ(Table().Blink(true), 1);
    EXPECT_FALSE(Table().At(0)->PhaseOn());
    EXPECT_TRUE(Table().At(1)->PhaseOn());
    EXPECT_EQ(Table().Blink(true), 0) << "no repaint when nothing changed";

    Table().At(0)->RunCommand(33021); // "スタイル1"
    // Read back from the store to show that the new style was saved as well as shown.
    const StickyNote stored = *Store().ReadStickyNote({2024, 5, 1});
    EXPECT_EQ(stored.textColour, Table().At(0)->Note().textColour);
    EXPECT_EQ(stored.background, Table().At(0)->Note().background);
}

TEST_F(StickyNoteTest, PrintWithoutADefaultPrinterSaysSoWithCaptionError)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    Start();
    ASSERT_TRUE(frame->OpenEntry({2024, 5, 1}, false));
    QString text, caption;
    // Queued before the command, since it is run for the dialog that the command brings up. It
    // fills the locals by reference, so they must outlive that call.
    run->prompts.dialogs.push_back([&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        text = box.text();
        caption = box.windowTitle();
        EXPECT_EQ(box.icon(), QMessageBox::Information);
        box.accept();
    });
    frame->ExecuteCommand(Cmd::Print);
    // Also shows that the handler met the expected dialog, on which its cast to QMessageBox rests.
    EXPECT_EQ(run->prompts.dialogNames, QStringList{QStringLiteral("noPrinterMessage")});
    EXPECT_EQ(text, QStringLiteral("プリンタが取得できません"));
    EXPECT_EQ(caption, QStringLiteral("Error"));
}

} // namespace
