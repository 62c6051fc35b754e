// The head view: the tab band's pins and order, and the focus rules of the title band.
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/CTabBand.h"
#include "tests/diary/DiaryTestHost.h"

#include <QLineEdit>
#include <QTest>

namespace
{
using HeadTest = DiaryFixture;

// Sends synthetic mouse and key events to the tab band and title band of an opened entry, then
// checks the host's tab list, the document's keep-open flag and the keyboard focus. Each test
// reaches its band through the document's head. TabCentre aims 40 px to the right of a tab's left
// edge, at half the band's height, asking the band for the tab's position on each call.
QPoint TabCentre(CTabBand* band, int index)
{
    return {band->TabLeft(index) + 40, CTabBand::kHeight / 2};
}

TEST_F(HeadTest, DraggingTheCurrentTabReordersEveryBand)
{
    Open({2024, 1, 1}, true);
    Open({2024, 1, 2}, true);
    CMarluneDoc* third = Open({2024, 1, 3}, true);
    CTabBand* band = third->Head()->TabBand();
    ASSERT_EQ(host->CurrentTab(), 2);
    QTest::mousePress(band, Qt::LeftButton, {}, TabCentre(band, 2));
    // A move is caused by no button, so the button argument is NoButton; the left button appears
    // among the held ones, which marks the move as a drag.
    QMouseEvent move(QEvent::MouseMove, TabCentre(band, 0), band->mapToGlobal(TabCentre(band, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(band, &move);
    QTest::mouseRelease(band, Qt::LeftButton, {}, TabCentre(band, 0));
    ASSERT_EQ(host->TabCount(), 3);
    // Tab 2 lands at index 0 and the others shift right by one: days 1, 2, 3 become 3, 1, 2.
    EXPECT_EQ(host->Tab(0).date, (DiaryDate{2024, 1, 3}));
    EXPECT_EQ(host->Tab(1).date, (DiaryDate{2024, 1, 1}));
    EXPECT_EQ(host->CurrentTab(), 0);
    EXPECT_TRUE(host->Tab(0).pinned); // a drag is no click: the pin stays
}

TEST_F(HeadTest, ClickOnTheCurrentTabTogglesItsPin)
{
    CMarluneDoc* doc = Open({2024, 1, 1});
    CTabBand* band = doc->Head()->TabBand();
    ASSERT_FALSE(host->Tab(0).pinned);
    QTest::mouseClick(band, Qt::LeftButton, {}, TabCentre(band, 0));
    EXPECT_TRUE(host->Tab(0).pinned);
    EXPECT_TRUE(doc->KeepOpen());
    QTest::mouseClick(band, Qt::LeftButton, {}, TabCentre(band, 0));
    EXPECT_FALSE(host->Tab(0).pinned);
    EXPECT_FALSE(doc->KeepOpen());
}

// A click on the close mark of another tab closes that tab, even when the window shown is an
// unpinned one that activating the other tab would have closed first.
TEST_F(HeadTest, CloseMarkOfAnotherTabClosesItAndKeepsTheShownWindow)
{
    const DiaryDate pinned{2024, 1, 1}, shown{2024, 1, 2};
    Open(pinned, true);
    CMarluneDoc* doc = Open(shown, false);
    ASSERT_EQ(host->TabCount(), 2);
    CTabBand* band = doc->Head()->TabBand();
    // The close mark is hit 5 px inside the tab's right edge.
    const QPoint mark(band->TabLeft(0) + host->Tab(0).width - 5, CTabBand::kHeight / 2);
    QTest::mouseClick(band, Qt::LeftButton, {}, mark);
    Settle();
    EXPECT_EQ(manager->Find(pinned), nullptr);
    EXPECT_EQ(manager->Active(), doc);
    ASSERT_EQ(host->TabCount(), 1);
    EXPECT_EQ(host->Tab(0).date, shown);
}

TEST_F(HeadTest, EnterInTheTitleAndTabPastTheLastControlGoToTheBody)
{
    CMarluneDoc* doc = Open({2024, 1, 1});
    QLineEdit* title = doc->Head()->TitleEdit();
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_TRUE(doc->View()->hasFocus());
    EXPECT_TRUE(title->text().isEmpty());

    doc->Head()->findChild<QWidget*>(QStringLiteral("colourButton"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(doc->View()->hasFocus());
}

TEST_F(HeadTest, NotesShowOnlyTheTabBand)
{
    // Day 0 makes this a month's note and not a day's entry.
    CMarluneDoc* note = Open({2024, 2, 0});
    EXPECT_EQ(note->Head()->height(), CTabBand::kHeight);
    EXPECT_FALSE(note->Head()->TitleEdit()->isVisible());
}
} // namespace
