// The picture pane's geometry and selection without the widget: cells, gaps and scrolling at two
// screen scales, and the selection after each kind of click and key.
#include "diary/CAttachFile.h"
#include "diary/PictureStrip.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct CellCase {
    double scale;
    int scroll;
    int index;
    QRect rect;
};

const CellCase kCells[] = {
    {1.0, 0, 0, {10, 4, 64, 46}},
    {1.0, 0, 2, {158, 4, 64, 46}},
    {1.0, 100, 2, {58, 4, 64, 46}},
    {1.5, 0, 1, {126, 6, 96, 69}},
};

TEST(PictureStripLayout, PlacesCellsByPitchScaleAndScroll)
{
    for (const CellCase& c : kCells)
        EXPECT_EQ(CPictureStripLayout(c.scale, 5, c.scroll).CellRect(c.index), c.rect)
            << c.scale << " " << c.scroll << " " << c.index;
}

TEST(PictureStripLayout, FindsTheCellAndTheGapUnderAPoint)
{
    const struct {
        int scroll;
        QPoint pos;
        int cell, gap;
    } cases[] = {
        {0, {5, 20}, -1, 0},    // left of the first cell
        {0, {10, 20}, 0, 0},    // its left edge
        {0, {73, 20}, 0, 1},    // its right edge: nearer the gap after it
        {0, {78, 20}, -1, 1},   // between cells
        {0, {84, 20}, 1, 1},    // the second cell
        {0, {84, 60}, -1, 1},   // below the cells
        {0, {1000, 20}, -1, 3}, // past the end: the last gap
        {74, {10, 20}, 1, 1},   // scrolled by one cell
    };
    for (const auto& c : cases) {
        const CPictureStripLayout strip(1.0, 3, c.scroll);
        EXPECT_EQ(strip.CellAt(c.pos), c.cell) << c.pos.x() << "," << c.pos.y() << " @" << c.scroll;
        EXPECT_EQ(strip.GapAt(c.pos), c.gap) << c.pos.x() << "," << c.pos.y() << " @" << c.scroll;
    }
}

TEST(PictureStripLayout, SizesTheRowAndScrollsACellIntoView)
{
    const CPictureStripLayout empty(1.0, 0);
    EXPECT_EQ(empty.RowHeight(300, 15), 0);
    const CPictureStripLayout four(1.0, 4); // 306 px wide
    EXPECT_EQ(four.StripWidth(), 306);
    EXPECT_EQ(four.RowHeight(400, 15), 56);
    EXPECT_EQ(four.RowHeight(300, 15), 71); // the scroll bar below
    EXPECT_EQ(CPictureStripLayout(2.0, 1).RowHeight(400, 15), 112);

    const struct {
        int scroll, index, view, wanted;
    } cases[] = {
        {0, 0, 200, 0},     // in view
        {0, 3, 200, 105},   // right of the view: its right edge a margin from the view's
        {150, 0, 200, 0},   // left of the view: a margin before it
        {150, 2, 200, 148}, // 2 px short of the margin
        {0, -1, 200, 0},    // no focus: stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPictureStripLayout(1.0, 4, c.scroll).ScrollToShow(c.index, c.view), c.wanted)
            << c.scroll << " " << c.index;
    EXPECT_EQ(CPictureStripLayout(1.0, 4, 0).GapMark(1), QRect(79, 4, 3, 46));
}

class Flags : public ISelectionFlags
{
public:
    explicit Flags(const char* s) : bits(s) {}
    int Count() const override { return int(bits.size()); }
    bool Selected(int i) const override { return bits[size_t(i)] == 'x'; }
    void SetSelected(int i, bool on) override { bits[size_t(i)] = on ? 'x' : '.'; }
    std::string bits; // 'x' selected, '.' not
};

enum Act { Left, LeftCtrl, LeftShift, Right, ArrowLeft, ArrowRight, ShiftLeft, ShiftRight, All };

struct SelectCase {
    const char* before;
    int focus;
    std::vector<std::pair<Act, int>> acts; // the int: the cell clicked
    const char* after;
    int focusAfter;
};

const SelectCase kSelections[] = {
    {".....", -1, {{Left, 2}}, "..x..", 2},
    {"x.x..", 0, {{Left, 2}}, "x.x..", 2}, // a press on a selected cell keeps the selection to drag it
    {"x....", 0, {{Left, 3}}, "...x.", 3},
    {"x....", 0, {{LeftCtrl, 3}}, "x..x.", 3},
    {"..x..", 2, {{LeftShift, 4}}, "..xxx", 2}, // the focus stays where the run began
    {".....", -1, {{LeftShift, 4}}, "....x", 4},
    {"x....", 0, {{Right, 3}}, "...x.", 3},
    {"x..x.", 0, {{Right, 3}}, "x..x.", 3},
    {".....", -1, {{ArrowRight, 0}}, ".x...", 1},
    {"....x", 4, {{ArrowRight, 0}}, "....x", 4}, // stops at the end
    {"x....", 0, {{ArrowLeft, 0}}, "x....", 0},
    {"..x..", 2, {{ShiftRight, 0}, {ShiftRight, 0}}, "..xxx", 4},
    {"..x..", 2, {{ShiftRight, 0}, {ShiftLeft, 0}, {ShiftLeft, 0}}, ".xx..", 1}, // back past the anchor
    {"..x..",
     2,
     {{ShiftRight, 0}, {ArrowRight, 0}, {ShiftRight, 0}},
     "....x",
     4}, // a plain arrow ends the run
    {".....", -1, {{All, 0}}, "xxxxx", 0},
    {".x...", 3, {{All, 0}}, "xxxxx", 3},
    {"", -1, {{ArrowRight, 0}, {All, 0}}, "", -1},
};

class PictureSelection : public ::testing::TestWithParam<SelectCase>
{
};

TEST_P(PictureSelection, FollowsClicksAndKeys)
{
    const SelectCase& c = GetParam();
    Flags flags(c.before);
    CPictureSelection selection;
    selection.SetFocus(c.focus);
    for (const auto& [act, cell] : c.acts) {
        switch (act) {
        case Left:
            selection.LeftPress(flags, cell, false, false);
            break;
        case LeftCtrl:
            selection.LeftPress(flags, cell, true, false);
            break;
        case LeftShift:
            selection.LeftPress(flags, cell, false, true);
            break;
        case Right:
            selection.RightPress(flags, cell);
            break;
        case ArrowLeft:
        case ArrowRight:
            selection.Step(flags, act == ArrowLeft ? -1 : 1, false);
            break;
        case ShiftLeft:
        case ShiftRight:
            selection.Step(flags, act == ShiftLeft ? -1 : 1, true);
            break;
        case All:
            selection.SelectAll(flags);
            break;
        }
    }
    EXPECT_EQ(flags.bits, c.after);
    EXPECT_EQ(selection.Focus(), c.focusAfter);
}

INSTANTIATE_TEST_SUITE_P(All, PictureSelection, ::testing::ValuesIn(kSelections));

TEST(PictureSelection, ClampsToAShorterList)
{
    const struct {
        int focus, count, focusAfter;
    } cases[] = {{4, 3, 2}, {1, 3, 1}, {2, 0, -1}, {-1, 3, -1}};
    for (const auto& c : cases) {
        CPictureSelection selection;
        selection.SetFocus(c.focus);
        selection.Clamp(c.count);
        EXPECT_EQ(selection.Focus(), c.focusAfter) << c.focus << " of " << c.count;
    }
}
// The pane's list is copied when attachments are reordered: a copy keeps what the record says and the
// pane's marks, never the decoded picture or the thumbnail it does not own.
TEST(AttachFile, CopiesLeaveThePictureBehind)
{
    LoadedAttachment loaded;
    loaded.info.name = QStringLiteral("p.png");
    loaded.info.number = 2;
    loaded.picture = std::make_unique<CDibImage>();
    loaded.isPicture = true;
    CAttachFile file(std::move(loaded));
    file.bitmap = QImage(8, 8, QImage::Format_RGB32);
    file.selected = true;
    ASSERT_NE(file.picture, nullptr);
    const CAttachFile copy = file;
    EXPECT_EQ(copy.picture, nullptr);
    EXPECT_TRUE(copy.bitmap.isNull());
    EXPECT_EQ(copy.info.name, QStringLiteral("p.png"));
    EXPECT_EQ(copy.info.number, 2);
    EXPECT_TRUE(copy.isPicture);
    EXPECT_TRUE(copy.selected);
}
} // namespace
