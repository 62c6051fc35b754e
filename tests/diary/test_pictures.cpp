// The picture pane, the picture viewer and the attached-file manager on real widgets and a real
// store: rows, reordering with the body's links, deleting, pasting, turning, renaming, the limit,
// the viewer's zoom, turn and steps, and the manager's totals.
#include "diary/CChangeFilenameDlg.h"
#include "diary/CChildFrame.h"
#include "diary/CFileManageDlg.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/CPicViewerWnd.h"
#include "diary/CPictureView.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "store/AttachmentTable.h"
#include "store/Progress.h"
#include "tests/diary/DiaryTestHost.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImageWriter>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

namespace
{
// Writes source files to disk, puts them into the store directly with AttachAll or through the
// document, sends events and commands to the widgets, and reads the outcome back from the store.
// Names() shows numbers together with names, so gaps and reordering both become visible. Answers
// and dialog scripts are placed in the host before the action that needs them, and the recorded
// questions and messages are compared afterwards. Where a test uses AttachAll for a pane, it does
// so before opening the entry, so that the document finds the attachments when it opens. The wheel
// and totals tables call plain functions and need no store.
const DiaryDate kDay{2024, 1, 5};
// Lies after kDay, so that stepping forward in the viewer leads from the one entry to the other.
const DiaryDate kLater{2024, 2, 1};

// The fixed seed gives the same noise on each run. Without noise the result is a smooth gradient:
// red grows with x and green with y, so at width 400 the last column has red 399 * 255 / 400 =
// 254. The noise is combined with 0xFF000000 to keep each pixel opaque.
QImage Picture(int width, int height, bool noise = false)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = noise ? (rng.generate() | 0xFF000000u) : qRgb(x * 255 / width, y * 255 / height, 90);
    }
    return image;
}

struct PictureFixture : DiaryFixture {
    void SetUp() override
    {
        DiaryFixture::SetUp();
        files = testenv::NewDir(QStringLiteral("files"));
    }
    // The format is passed explicitly, so the file is a JPEG whatever extension the name has.
    QString Photo(const QString& name, int width = 320, int height = 240)
    {
        const QString path = files + QLatin1Char('/') + name;
        EXPECT_TRUE(Picture(width, height).save(path, "JPG"));
        return path;
    }
    // The file's content is its own name, which makes its size known: "month.txt" holds 9 bytes.
    // The local QFile closes on return, so the data is written out before a caller attaches the
    // path.
    QString Text(const QString& name)
    {
        QFile f(files + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
        return f.fileName();
    }
    // Attaches straight through the store, as an earlier session would have.
    void AttachAll(const DiaryDate& date, const QStringList& paths)
    {
        // Pictures stay as they are (no shrinking), so that their sizes are known.
        for (const QString& p : paths)
            ASSERT_TRUE(
                host->store.Attach(p, date, host->store.HighestAttachmentNumber(date) + 1, nullptr, false));
    }
    // Number -> name of the date's attachments, in number order.
    QStringList Names(const DiaryDate& date)
    {
        // The map sorts by number whatever order the store lists the attachments in.
        std::map<int, QString> byNumber;
        for (const AttachmentInfo& a : host->store.ListAttachments(date))
            byNumber[a.number] = a.name;
        QStringList out;
        for (const auto& [n, name] : byNumber)
            out << QStringLiteral("%1:%2").arg(n).arg(name);
        return out;
    }
    static CPictureView* Pane(CMarluneDoc* doc) { return doc->Frame()->Pictures(); }
    // Delivers the event synchronously, so the widget's handler has finished when this returns.
    // The held buttons are given separately from the button that caused the event, as a drag needs
    // the first and a press or release the second.
    static void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons held)
    {
        QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    QString files;
};

TEST_F(PictureFixture, TheRowShowsOnlyWithAttachments)
{
    CMarluneDoc* doc = Open(kDay);
    // The pane is there even without attachments, but takes no height.
    EXPECT_EQ(Pane(doc)->height(), 0);
    doc->AttachFiles({Photo(QStringLiteral("a.jpg"))});
    ASSERT_EQ(doc->Attachments().size(), 1u);
    EXPECT_EQ(Pane(doc)->height(), CPictureView::kRowHeight);
    EXPECT_TRUE(doc->Attachments()[0].isPicture);
    EXPECT_FALSE(doc->Attachments()[0].bitmap.isNull());
    EXPECT_EQ(host->rebuilds, 1); // the day list shows the new thumbnail
}

// Dragging attachment 3 in front of attachment 1 gives 3->1, 1->2, 2->3, and the body's links of
// the entry (dated and short) follow; a link of another date stays.
TEST_F(PictureFixture, DraggingTheThirdInFrontRenumbersAndRewritesTheLinks)
{
    AttachAll(kDay, {Photo(QStringLiteral("one.jpg")), Photo(QStringLiteral("two.jpg")),
                     Photo(QStringLiteral("three.jpg"))});
    CMarluneDoc* doc = Open(kDay);
    doc->View()->setPlainText(
        QStringLiteral("A【添付画像:2024/01/05-003】B【添付画像:001】C【添付ファイル:2024/01/06-003】"));
    CPictureView* pane = Pane(doc);
    QWidget* vp = pane->viewport();
    const QPoint from = pane->CellRect(2).center();
    // Two pixels inside the first cell's left edge is nearer the gap before that cell than the gap
    // after it, so the drop goes to the very front.
    const QPoint to(pane->CellRect(0).left() + 2, from.y());
    Mouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The pointer passes a midpoint before the goal, with the left button held during both moves
    // and gone from the held buttons only at the release.
    Mouse(vp, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(vp, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Names(kDay), (QStringList{QStringLiteral("1:three.jpg"), QStringLiteral("2:one.jpg"),
                                        QStringLiteral("3:two.jpg")}));
    // The new numbers have to be applied in one pass. Replacing 3 by 1 first and then 1 by 2 over
    // the whole text would turn the first link into 002 instead of 001.
    EXPECT_EQ(
        doc->View()->BodyText(),
        QStringLiteral("A【添付画像:2024/01/05-001】B【添付画像:002】C【添付ファイル:2024/01/06-003】"));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(doc->Attachments().size(), 3u);
    EXPECT_EQ(doc->Attachments()[0].info.name, QStringLiteral("three.jpg"));
    // The selection travels with the dragged picture to its new place.
    EXPECT_TRUE(doc->Attachments()[0].selected);
    // Each thumbnail went with its picture.
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(host->store.FindThumbnail(kDay, n)) << n;
}

// Both ways delete the same attachment; they differ in the numbers the remaining ones keep, which
// is what the expected list spells out.
struct DeleteCase {
    const char* name;
    bool key; // the Delete key closes the gap, the menu does not
    QStringList left;
};
class DeleteTest : public PictureFixture, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteTest, DeletesTheSecondOfThree)
{
    AttachAll(kDay,
              {Text(QStringLiteral("a.txt")), Text(QStringLiteral("b.txt")), Text(QStringLiteral("c.txt"))});
    CMarluneDoc* doc = Open(kDay);
    CPictureView* pane = Pane(doc);
    // Takes the attachment number, counted from 1, unlike CellRect, which takes an index counted
    // from 0.
    ASSERT_TRUE(pane->SelectAttachment(2));
    // Queued beforehand, because the question comes up while the key or command is still being
    // handled.
    host->answers << AskAnswer::Yes;
    if (GetParam().key) {
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_Delete);
    } else {
        pane->HandleCommand(PaneCmd::Delete);
    }
    EXPECT_EQ(host->questions, QList<int>{Str::AskDeleteAttachments});
    EXPECT_EQ(Names(kDay), GetParam().left);
    EXPECT_EQ(doc->Attachments().size(), 2u);
}

// The last argument names each case after its own field. Such names must be unique and made of
// letters and digits, or the test framework rejects them.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteTest,
    ::testing::Values(DeleteCase{"DeleteKey", true, {QStringLiteral("1:a.txt"), QStringLiteral("2:c.txt")}},
                      DeleteCase{"Menu", false, {QStringLiteral("1:a.txt"), QStringLiteral("3:c.txt")}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PasteCase {
    const char* name;
    bool noise;
    const char* suffix;
};
class PastedPictureTest : public PictureFixture, public ::testing::WithParamInterface<PasteCase>
{
};

// A flat screenshot is smaller as PNG, a noisy photograph as JPEG; the name is the local time.
TEST_P(PastedPictureTest, TakesTheSmallerEncodingNamedByTheTime)
{
    CMarluneDoc* doc = Open(kDay);
    // Random pixels leave PNG's lossless compression little to gain, while a single flat colour
    // shrinks to almost nothing.
    QImage shot = GetParam().noise ? Picture(200, 150, true) : QImage(200, 150, QImage::Format_RGB32);
    if (!GetParam().noise)
        shot.fill(Qt::darkCyan);
    QApplication::clipboard()->setImage(shot);
    Pane(doc)->HandleCommand(PaneCmd::Paste);
    // The time in the name is a fixed value, so the paste has to read a clock that stands still
    // during the test.
    EXPECT_EQ(Names(kDay),
              QStringList{QStringLiteral("1:2024-01-05_21-07-03") + QLatin1String(GetParam().suffix)});
    // Whatever the encoding needed on disk must be gone once the paste is done.
    EXPECT_TRUE(QDir(host->tempFolder).entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, PastedPictureTest,
                         ::testing::Values(PasteCase{"Screenshot", false, ".png"},
                                           PasteCase{"Photo", true, ".jpg"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureFixture, FourRightTurnsComeBackToUpright)
{
    // At 4:1 a quarter turn changes the thumbnail's shape as well as its content.
    AttachAll(kDay, {Photo(QStringLiteral("wide.jpg"), 400, 100)});
    CMarluneDoc* doc = Open(kDay);
    ASSERT_TRUE(Pane(doc)->SelectAttachment(1));
    // A copy of the image keeps its pixels even when the document replaces its attachment list
    // after a turn.
    const QImage upright = doc->Attachments()[0].bitmap;
    for (int turn = 1; turn <= 4; ++turn) {
        Pane(doc)->HandleCommand(PaneCmd::TurnRight);
        const auto info = host->store.FindAttachment(kDay, 1);
        ASSERT_TRUE(info);
        // The store counts quarter turns to the right and wraps around: 1, 2, 3, then 0.
        EXPECT_EQ(info->rotation, turn % 4);
        ASSERT_EQ(doc->Attachments().size(), 1u);
        // The loop selects nothing again, so the selection has to survive each turn for the next
        // command to find its target.
        EXPECT_TRUE(doc->Attachments()[0].selected);
        // The pane shows the turned thumbnail, and the upright one again after four turns.
        EXPECT_EQ(doc->Attachments()[0].bitmap == upright, turn == 4) << turn;
    }
}

// The typed text has no extension, because the dialog shows and edits only the part before it.
struct RenameCase {
    const char* name;
    QString typed;
    int message; // 0: accepted
};
class RenameTest : public PictureFixture, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(RenameTest, ChecksTheNameAndKeepsTheExtension)
{
    AttachAll(kDay, {Photo(QStringLiteral("old.jpg"))});
    CMarluneDoc* doc = Open(kDay);
    ASSERT_TRUE(Pane(doc)->SelectAttachment(1));
    bool stayedOpen = false;
    // Runs while the key click below is being handled, and so may use the test's locals by
    // reference. It has to be set before the key is sent.
    host->dialogScript = [&](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        EXPECT_EQ(edit->text(), QStringLiteral("old"));
        edit->setText(GetParam().typed);
        dialog.accept();
        // A refused name makes accept() return without finishing the dialog, so its result is
        // still not Accepted.
        stayedOpen = dialog.result() != QDialog::Accepted;
        return dialog.result();
    };
    QTest::keyClick(Pane(doc), Qt::Key_F2);
    const int message = GetParam().message;
    EXPECT_EQ(stayedOpen, message != 0);
    EXPECT_EQ(host->messages, message ? QList<int>{message} : QList<int>{});
    // A refused name leaves the stored one untouched; an accepted one gets the old extension back,
    // so "新しい名前" is stored as "新しい名前.jpg".
    EXPECT_EQ(Names(kDay),
              QStringList{QStringLiteral("1:") +
                          (message ? QStringLiteral("old.jpg") : GetParam().typed + QStringLiteral(".jpg"))});
}

// Characters that a file name can't hold share one message, while an empty name and one of 101
// characters each have their own.
INSTANTIATE_TEST_SUITE_P(Table, RenameTest,
                         ::testing::Values(RenameCase{"Plain", QStringLiteral("新しい名前"), 0},
                                           RenameCase{"Empty", QString(), Str::EnterFileName},
                                           RenameCase{"Backslash", QStringLiteral("a\\b"), Str::BadFileName},
                                           RenameCase{"Star", QStringLiteral("a*b"), Str::BadFileName},
                                           RenameCase{"TooLong", QString(101, QLatin1Char('x')),
                                                      Str::AttachNameTooLong}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureFixture, RenamingNeedsExactlyOneSelected)
{
    AttachAll(kDay, {Text(QStringLiteral("a.txt")), Text(QStringLiteral("b.txt"))});
    CMarluneDoc* doc = Open(kDay);
    // One try before anything has been selected here and one with both selected must together
    // leave a single message.
    Pane(doc)->HandleCommand(PaneCmd::Rename);
    Pane(doc)->HandleCommand(PaneCmd::SelectAll);
    doc->RenameSelectedAttachment();
    EXPECT_EQ(host->messages, (QList<int>{Str::SelectOneAttachment}));
}

TEST_F(PictureFixture, DroppedFilesGoInTheUsersOrder)
{
    CMarluneDoc* doc = Open(kDay);
    doc->AttachFiles(
        {Text(QStringLiteral("c.txt")), Text(QStringLiteral("B.txt")), Text(QStringLiteral("a.txt"))});
    // Letter case does not count in this order. Compared by character code, "B.txt" would come
    // first, as capitals precede small letters.
    EXPECT_EQ(Names(kDay),
              (QStringList{QStringLiteral("1:a.txt"), QStringLiteral("2:B.txt"), QStringLiteral("3:c.txt")}));
}

// The limit of 50 holds for every file of a drop: the rest are refused with 126.
TEST_F(PictureFixture, ADropStopsAtFifty)
{
    // 45 files leave room for five of the ten dropped next. The other five bring up one message
    // for the whole drop, not one each.
    QStringList first;
    for (int i = 0; i < 45; ++i)
        first << Text(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    AttachAll(kDay, first);
    CMarluneDoc* doc = Open(kDay);
    QStringList more;
    for (int i = 0; i < 10; ++i)
        more << Text(QStringLiteral("g%1.txt").arg(i));
    doc->AttachFiles(more);
    EXPECT_EQ(host->store.CountAttachments(kDay), 50);
    EXPECT_EQ(host->messages, QList<int>{Str::TooManyAttachments});
    // Cleared so that the list below holds only what the second drop reports, when the entry is
    // already full.
    host->messages.clear();
    doc->AttachFiles({Text(QStringLiteral("h.txt"))});
    EXPECT_EQ(host->store.CountAttachments(kDay), 50);
    EXPECT_EQ(host->messages, QList<int>{Str::TooManyAttachments});
}

// Attachments copied in one entry's pane and pasted into another are copied with new numbers.
TEST_F(PictureFixture, CopyAndPasteBetweenEntries)
{
    AttachAll(kDay, {Photo(QStringLiteral("p.jpg")), Text(QStringLiteral("n.txt"))});
    CMarluneDoc* doc = Open(kDay, true);
    Pane(doc)->HandleCommand(PaneCmd::SelectAll);
    Pane(doc)->HandleCommand(PaneCmd::Copy);
    // The clipboard carries file addresses, and these point to copies in the host's temporary
    // folder, so that a paste can read them as ordinary files.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_EQ(mime->urls().size(), 2);
    for (const QUrl& url : mime->urls())
        EXPECT_TRUE(url.toLocalFile().startsWith(host->tempFolder)) << url.toString().toStdString();
    CMarluneDoc* other = Open(kLater, true);
    Pane(other)->HandleCommand(PaneCmd::Paste);
    // The target entry is empty, so its numbers start at 1, and the copied order is kept.
    EXPECT_EQ(Names(kLater), (QStringList{QStringLiteral("1:p.jpg"), QStringLiteral("2:n.txt")}));
    EXPECT_TRUE(host->store.FindThumbnail(kLater, 1));
}

TEST_F(PictureFixture, LinkStringsOfTheSelection)
{
    AttachAll(kDay, {Photo(QStringLiteral("p.jpg")), Text(QStringLiteral("n.txt"))});
    CMarluneDoc* doc = Open(kDay);
    Pane(doc)->HandleCommand(PaneCmd::SelectAll);
    Pane(doc)->HandleCommand(PaneCmd::CopyLinks);
    // The wording depends on whether the attachment is a picture, the number is padded to three
    // digits, and the links follow each other without a separator.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("【添付画像:2024/01/05-001】【添付ファイル:2024/01/05-002】"));
    Pane(doc)->HandleCommand(PaneCmd::InsertLinks);
    EXPECT_EQ(doc->View()->BodyText(), QApplication::clipboard()->text());
}

TEST_F(PictureFixture, DoubleClickAndEnterOpenTheFocusedAttachment)
{
    AttachAll(kDay, {Photo(QStringLiteral("p.jpg")), Text(QStringLiteral("n.txt"))});
    CMarluneDoc* doc = Open(kDay);
    CPictureView* pane = Pane(doc);
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, pane->CellRect(0).center());
    pane->setFocus();
    // The double click has left the focus on the first cell, so one step right reaches the text
    // file, which Return then opens.
    QTest::keyClick(pane, Qt::Key_Right);
    EXPECT_EQ(pane->FocusIndex(), 1);
    QTest::keyClick(pane, Qt::Key_Return);
    // Each record starts with the entry's date and the attachment's number, here 1 for the double
    // click and 2 for Return.
    EXPECT_EQ(host->shownAttachments,
              (QStringList{QStringLiteral("20240105-1-1"), QStringLiteral("20240105-2-0")}));
}

// ---- the viewer ----

struct ViewerFixture : PictureFixture {
    // Leaves a picture and a text file on kDay and one picture on kLater. A test that attaches
    // another file to kLater therefore finds it under number 2.
    void SetUp() override
    {
        PictureFixture::SetUp();
        AttachAll(kDay, {Photo(QStringLiteral("a.jpg"), 400, 300), Text(QStringLiteral("skip.txt"))});
        AttachAll(kLater, {Photo(QStringLiteral("b.jpg"), 2400, 1800)});
        viewer = std::make_unique<CPicViewerWnd>(host->store, nullptr);
        // A fixed work area makes the expected window sizes independent of the screen the tests
        // run on.
        viewer->SetWorkArea(QRect(0, 0, 1000, 800));
    }
    // The viewer was given the host's store, so it is destroyed before the base fixture takes down
    // its own setup.
    void TearDown() override
    {
        viewer.reset();
        PictureFixture::TearDown();
    }
    std::unique_ptr<CPicViewerWnd> viewer;
};

TEST_F(ViewerFixture, FitsASmallPictureToTheWorkArea)
{
    ASSERT_TRUE(viewer->ShowAttachment(kDay, 1));
    EXPECT_EQ(viewer->Zoom(), ZoomName::Desktop);
    // The width is the limit: 998 px wide gives 998 * 300 / 400 = 748.5, rounded to 749. Filling
    // the height of 800 would need about 1067 px of width, more than the work area has.
    EXPECT_EQ(viewer->size(), QSize(998, 749));
    EXPECT_EQ(viewer->PictureSize(), QSize(400, 300));
}

TEST_F(ViewerFixture, ALargePictureAtOneToOneShowsItsMiddle)
{
    viewer->SetAlwaysFit(false);
    ASSERT_TRUE(viewer->ShowAttachment(kLater, 1));
    EXPECT_EQ(viewer->Zoom(), ZoomName::X1);
    EXPECT_EQ(viewer->size(), QSize(1000, 800));
    // Half of what does not fit lies on each side: (2400 - 1000) / 2 = 700 and (1800 - 800) / 2 =
    // 500.
    EXPECT_EQ(viewer->Offset(), QPointF(700, 500));
    // Fitted, the picture is decoded at a fraction of its size; zoomed in, whole.
    viewer->SetZoom(ZoomName::Desktop);
    // Only an upper bound is checked: the fitted picture is at most 1000 px wide, and the decoded
    // size may differ a little from the shown one.
    EXPECT_LT(viewer->DecodedSize().width(), 1100);
    viewer->SetZoom(ZoomName::X2);
    // Enlarging does not decode more pixels than the file has; the size stays that of the picture.
    EXPECT_EQ(viewer->DecodedSize(), QSize(2400, 1800));
    viewer->SetZoom(ZoomName::Desktop);
    EXPECT_LT(viewer->DecodedSize().width(), 1100);
}

TEST_F(ViewerFixture, TheWheelStepsThroughTheLevels)
{
    // Without this the viewer would open fitted to the work area, and the steps below would not
    // begin from 1x.
    viewer->SetAlwaysFit(false);
    ASSERT_TRUE(viewer->ShowAttachment(kDay, 1));
    std::vector<ZoomName> seen;
    // One step more than there are levels above 1x, so the fifth shows that the wheel stops at the
    // top.
    for (int i = 0; i < 5; ++i) {
        viewer->Wheel(true);
        seen.push_back(viewer->Zoom());
    }
    EXPECT_EQ(seen, (std::vector<ZoomName>{ZoomName::X1_5, ZoomName::X2, ZoomName::X3, ZoomName::X4,
                                           ZoomName::X4}));
}

TEST_F(ViewerFixture, StepsOverFilesAcrossEntriesAndStopsAtTheEnds)
{
    ASSERT_TRUE(viewer->ShowAttachment(kDay, 1));
    // The first picture of the earliest entry has nothing before it, so the step reports failure.
    EXPECT_FALSE(viewer->Step(false));
    // Passes over the text file, number 2 of the same entry, and goes on to the next entry's
    // picture.
    EXPECT_TRUE(viewer->Step(true));
    EXPECT_EQ(viewer->Date(), kLater);
    EXPECT_EQ(viewer->Number(), 1);
    EXPECT_FALSE(viewer->Step(true));
    // The arrow key goes the same way as Step(false), again past the text file.
    QTest::keyClick(viewer.get(), Qt::Key_Left);
    EXPECT_EQ(viewer->Date(), kDay);
}

TEST_F(ViewerFixture, TurningStoresTheRotationAndTellsTheFrame)
{
    QList<DiaryDate> turned;
    viewer->onTurned = [&](const DiaryDate& d) { turned << d; };
    ASSERT_TRUE(viewer->ShowAttachment(kDay, 1));
    viewer->HandleCommand(CPicViewerWnd::TurnRight);
    // Read from the store and not from the viewer, which proves that the turn was saved at once.
    const auto info = host->store.FindAttachment(kDay, 1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rotation, 1);
    // A quarter turn swaps width and height.
    EXPECT_EQ(viewer->PictureSize(), QSize(300, 400));
    EXPECT_EQ(turned, QList<DiaryDate>{kDay});
    // Shown again later, the stored rotation applies.
    viewer->close();
    // The same viewer is used again after closing, so closing must leave it able to show another
    // attachment.
    ASSERT_TRUE(viewer->ShowAttachment(kDay, 1));
    EXPECT_EQ(viewer->PictureSize(), QSize(300, 400));
}

TEST_F(ViewerFixture, AnyOtherKeyCloses)
{
    ASSERT_TRUE(viewer->ShowAttachment(kDay, 1));
    // Without this check the last one would also pass if the window had never appeared.
    ASSERT_TRUE(viewer->isVisible());
    QTest::keyClick(viewer.get(), Qt::Key_Space);
    EXPECT_FALSE(viewer->isVisible());
}

// A phone photo taken upright is stored sideways with an orientation tag; the viewer shows it as the
// tag says, and a stored turn goes on from there.
TEST_F(ViewerFixture, ShowsAPhotoAsItsOrientationTagSays)
{
    const QString path = files + QStringLiteral("/tagged.jpg");
    QImageWriter writer(path, "jpeg");
    // JPEG keeps the transformation as a tag, so the file's pixels remain 400 x 300 and only a
    // reader that honours the tag sees 300 x 400.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(Picture(400, 300)));
    AttachAll(kLater, {path});
    viewer->SetAlwaysFit(false);
    ASSERT_TRUE(viewer->ShowAttachment(kLater, 2));
    EXPECT_EQ(viewer->PictureSize(), QSize(300, 400));
    EXPECT_EQ(viewer->DecodedSize(), QSize(300, 400));
    viewer->HandleCommand(CPicViewerWnd::TurnRight);
    // The tag's quarter turn and the stored one add up to a half turn, which brings the width and
    // height back to 400 x 300.
    EXPECT_EQ(viewer->PictureSize(), QSize(400, 300));
    viewer->SetZoom(ZoomName::X2);
    // The whole decode needed for zooming in has to apply both turns too, or the sides would come
    // out swapped.
    EXPECT_EQ(viewer->DecodedSize(), QSize(400, 300));
}

// A picture bigger than the image reader's default allowance (128 MB decoded) still shows at its
// true resolution at 1x, not as a screen-sized copy scaled up.
TEST_F(ViewerFixture, ABigPictureShowsAtItsTrueResolution)
{
    const QString path = files + QStringLiteral("/big.jpg");
    // Decoded at four bytes a pixel this takes 6000 * 6000 * 4 = 144,000,000 bytes, about 137 MB,
    // just over the allowance. The single colour keeps the file itself small.
    QImage big(6000, 6000, QImage::Format_RGB32);
    big.fill(QColor(30, 90, 160));
    ASSERT_TRUE(big.save(path, "JPG", 50));
    AttachAll(kLater, {path});
    viewer->SetAlwaysFit(false);
    ASSERT_TRUE(viewer->ShowAttachment(kLater, 2));
    EXPECT_EQ(viewer->DecodedSize(), QSize(6000, 6000));
    // Going to the fitted size and back checks that the large decode is dropped and can be
    // repeated.
    viewer->SetZoom(ZoomName::Desktop);
    EXPECT_LT(viewer->DecodedSize().width(), 1100);
    viewer->SetZoom(ZoomName::X2);
    EXPECT_EQ(viewer->DecodedSize(), QSize(6000, 6000));
}

// A picture whose header reads but whose pixels do not leaves no empty window behind.
TEST_F(ViewerFixture, APictureThatDoesNotDecodeLeavesNoWindow)
{
    const QString path = files + QStringLiteral("/broken.png");
    ASSERT_TRUE(Picture(50, 40, true).save(path, "PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // IDAT marks the chunk with the compressed pixels. The picture's size stands in an earlier
    // chunk, which stays as it is.
    const qsizetype idat = bytes.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    // Starts after the four letters of the chunk's name and the first four data bytes, and stops
    // 20 bytes before the end, so the closing chunk stays intact. The exclusive or changes each
    // byte it touches.
    for (qsizetype i = idat + 8; i < bytes.size() - 20; ++i)
        bytes[i] = char(bytes[i] ^ 0x5A);
    // Reading has moved the position to the end. The changed bytes have the same length, so
    // writing from the start replaces the content exactly.
    file.seek(0);
    file.write(bytes);
    file.close();
    AttachAll(kLater, {path});
    // The failure has to be reported to the caller as well as leave the window hidden.
    EXPECT_FALSE(viewer->ShowAttachment(kLater, 2));
    EXPECT_FALSE(viewer->isVisible());
}

struct WheelCase {
    const char* name;
    ZoomName from;
    // The current scale and the scale at which the picture fits the work area; from Desktop the
    // two are equal.
    double factor, desktop;
    bool up;
    ZoomName to;
};
class WheelTest : public ::testing::TestWithParam<WheelCase>
{
};
TEST_P(WheelTest, Steps)
{
    const WheelCase& c = GetParam();
    EXPECT_EQ(WheelZoom(c.from, c.factor, c.desktop, c.up), c.to);
}
// The last two rows differ only in the fitted scale. From 0.25, a step down goes to Desktop when
// that is 0.1, but stays put when it is 0.3, since that would make the picture larger.
INSTANTIATE_TEST_SUITE_P(
    Table, WheelTest,
    ::testing::Values(
        WheelCase{"UpFrom1x", ZoomName::X1, 1, 0.5, true, ZoomName::X1_5},
        WheelCase{"UpFrom4xStays", ZoomName::X4, 4, 0.5, true, ZoomName::X4},
        WheelCase{"DownFromDesktop", ZoomName::Desktop, 0.6, 0.6, false, ZoomName::H2},
        WheelCase{"DownFromH4ToASmallerDesktop", ZoomName::H4, 0.25, 0.1, false, ZoomName::Desktop},
        WheelCase{"DownFromH4StaysAboveTheDesktop", ZoomName::H4, 0.25, 0.3, false, ZoomName::H4}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the attached-file manager ----

TEST(AttachmentTotals, SumsTheSelectionAndGivesTheRate)
{
    std::vector<ManagedRow> rows(3);
    rows[0].size = 1000, rows[0].stored = 500;
    rows[1].size = 3000, rows[1].stored = 1500;
    rows[2].size = 7, rows[2].stored = 7;
    // The third row is left out of the selection, so its 7 bytes must not appear in either sum.
    const AttachmentTotals two = TotalsOf(rows, {0, 1});
    EXPECT_EQ(two.size, 4000u);
    EXPECT_EQ(two.stored, 2000u);
    // 2000 bytes stored for 4000 bytes of files give 50.0, with one decimal.
    EXPECT_EQ(two.RateText(), QStringLiteral("50.0"));
    EXPECT_EQ(GroupedNumber(two.size), QStringLiteral("4,000"));
    // With no rows the total size is 0, and the rate must come out as 0.0 without a division by
    // it.
    EXPECT_EQ(TotalsOf({}, {}).RateText(), QStringLiteral("0.0"));
    // Month and day are padded to two digits; a day of 0 drops the day, and a month of 0 drops
    // both.
    EXPECT_EQ(ManagedDateText({2024, 1, 5}), QStringLiteral("2024年01月05日"));
    EXPECT_EQ(ManagedDateText({2024, 1, 0}), QStringLiteral("2024年01月"));
    EXPECT_EQ(ManagedDateText({2024, 0, 0}), QStringLiteral("2024年"));
}

TEST_F(PictureFixture, TheManagerListsTotalsAndDeletes)
{
    {
        // Lives in its own block, so that it is gone before the attachments are added.
        CFileManageDlg empty(host->store, *host, nullptr);
        EXPECT_EQ(empty.RowCount(), 0);
        EXPECT_EQ(empty.Totals().size, 0u);
    }
    AttachAll(kDay, {Photo(QStringLiteral("p.jpg")), Text(QStringLiteral("n.txt"))});
    AttachAll({2024, 1, 0}, {Text(QStringLiteral("month.txt"))});
    CFileManageDlg dialog(host->store, *host, nullptr);
    ASSERT_EQ(dialog.RowCount(), 3);
    uint64_t size = 0;
    const auto all = host->store.AllAttachments();
    ASSERT_TRUE(all.has_value());
    for (const DatedAttachment& a : *all)
        size += a.info.fileSize;
    // With nothing selected the totals cover all rows; once a row is selected, as further down,
    // they cover the selection.
    EXPECT_EQ(dialog.Totals().size, size);
    // Sorted by date: the month note comes before its days.
    EXPECT_EQ(dialog.List()->topLevelItem(0)->text(1), QStringLiteral("2024年01月"));
    dialog.DeleteSelected();
    // An empty selection gets a message and no question, so the questions list later holds only
    // the one for the real deletion.
    EXPECT_EQ(host->messages, QList<int>{Str::AttachListEmptySelection});
    dialog.List()->topLevelItem(0)->setSelected(true);
    // The text file holds just its own name, which makes 9 bytes.
    EXPECT_EQ(dialog.Totals().size, uint64_t(QStringLiteral("month.txt").size()));
    host->answers << AskAnswer::Yes;
    dialog.DeleteSelected();
    EXPECT_EQ(host->questions, QList<int>{Str::AskDeleteAttachmentFiles});
    EXPECT_EQ(dialog.RowCount(), 2);
    // Records that something was removed, which the dialog's row count alone would not tell.
    EXPECT_TRUE(dialog.Deleted());
    EXPECT_EQ(host->store.CountAttachments({2024, 1, 0}), 0);
    EXPECT_EQ(host->store.CountAttachments(kDay), 2);
}
} // namespace

namespace
{
// Once armed, counts the steps and stops the run at the step given.
class StoppingProgress : public IProgress
{
public:
    explicit StoppingProgress(int stopAt) : m_stopAt(stopAt) {}
    void Begin(int titleId) override { titles << titleId; }
    // While unarmed, the first test ends the expression and nothing is counted. Once armed with a
    // stop at 3, steps 1 and 2 return true and step 3 returns false.
    bool Step(int) override { return !armed || ++steps < m_stopAt; }
    bool armed = false;
    void End() override { ++ends; }
    QList<int> titles;
    int steps = 0, ends = 0;

private:
    int m_stopAt;
};

TEST_F(PictureFixture, TheManagerShowsEveryColumnAndDeletesUnderAProgressThatCancels)
{
    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths << Text(QStringLiteral("n%1.txt").arg(i));
    AttachAll(kDay, paths);
    StoppingProgress progress(3);
    // Building the dialog already reads the list under this progress, which is why the progress is
    // armed only later.
    CFileManageDlg dialog(host->store, *host, &progress);
    dialog.show();
    // Column positions and the viewport's width are settled only once the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The last column (添付順) is in view at the start.
    QHeaderView* header = dialog.List()->header();
    const int last = header->count() - 1;
    // The right edge of the last column must not lie beyond the visible width.
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last),
              dialog.List()->viewport()->width());

    // Only the titles are cleared. The count of ends runs on, so it includes the reading done by
    // the constructor.
    progress.titles.clear();
    progress.armed = true;
    dialog.List()->selectAll();
    host->answers << AskAnswer::Yes;
    dialog.DeleteSelected();
    EXPECT_EQ(progress.titles, QList<int>{Str::DeletingAttachments});
    EXPECT_EQ(progress.ends, 2); // the reading, then the deleting
    // Stopped at the third: three gone, the rest kept and listed.
    EXPECT_EQ(host->store.CountAttachments(kDay), 3);
    EXPECT_EQ(dialog.RowCount(), 3);
    EXPECT_EQ(host->messages, QList<int>{Str::Cancelled});
}

// Files copied or dragged from a file manager carry their addresses as text as well; in the body
// they are attached, also to an entry that has no attachment (and so no pane) yet.
TEST_F(PictureFixture, FilesPastedOrDroppedOnTheBodyAreAttached)
{
    CMarluneDoc* doc = Open(kDay);
    ASSERT_EQ(Pane(doc)->height(), 0);
    CMarluneView* body = doc->View();
    // Pasting comes first and gets number 1 in an entry without attachments; the drop then gets
    // number 2.
    for (const bool drop : {false, true}) {
        const QString path = Photo(drop ? QStringLiteral("dropped.jpg") : QStringLiteral("pasted.jpg"));
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(path)});
        // The same address as plain text is what a text field would insert, so the body has to
        // prefer the file list over it.
        mime->setText(QUrl::fromLocalFile(path).toString());
        if (!drop) {
            // The clipboard takes ownership of the data here, so this pass must not delete it. The
            // drop events only borrow theirs, and that pass deletes it after the last event.
            QApplication::clipboard()->setMimeData(mime);
            body->HandleCommand(Cmd::Paste);
            continue;
        }
        const QPointF at = body->viewport()->rect().center();
        // Enter, move and drop are sent in the order a real drag produces them, and to the
        // viewport, which is where a scrolling text widget receives them.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(body->viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(body->viewport(), &move);
        QDropEvent dropEvent(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(body->viewport(), &dropEvent);
        delete mime;
    }
    EXPECT_EQ(Names(kDay), (QStringList{QStringLiteral("1:pasted.jpg"), QStringLiteral("2:dropped.jpg")}));
    EXPECT_FALSE(body->BodyText().contains(QStringLiteral("file:")));
    EXPECT_GT(Pane(doc)->height(), 0);
}
} // namespace
