// The picture pane's logic apart from its widget: where each cell of the strip lies (and which cell
// or gap a point is over), and which cells are selected and focused as the mouse and the keys act.
#pragma once

#include <QPoint>
#include <QRect>

// The geometry of the strip: cells side by side from the left, at 96 dpi scaled by the screen's,
// seen through a view scrolled `scroll` pixels to the right.
class CPictureStripLayout
{
public:
    static constexpr int kLeft = 10, kTop = 4, kPitch = 74, kCellWidth = 64, kCellHeight = 46,
                         kRowHeight = 56;

    CPictureStripLayout(double scale, int count, int scroll = 0)
        : m_scale(scale), m_count(count), m_scroll(scroll)
    {
    }

    int Count() const { return m_count; }
    int StripWidth() const;
    // The pane's height: 0 without cells; the scroll bar's height is added when the strip is wider
    // than the view.
    int RowHeight(int viewWidth, int scrollBarHeight) const;
    // Cell `index` in view coordinates.
    QRect CellRect(int index) const;
    // The cell under a view point, or -1.
    int CellAt(const QPoint& pos) const;
    // The gap (0..count) nearest to a view point: where a dragged cell would go.
    int GapAt(const QPoint& pos) const;
    // The insertion mark drawn at gap `gap`.
    QRect GapMark(int gap) const;
    // The scroll value that brings cell `index` fully into a view `viewWidth` wide, a margin kept.
    int ScrollToShow(int index, int viewWidth) const;
    int ScrollStep() const { return int(kPitch * m_scale); }

private:
    double m_scale;
    int m_count;
    int m_scroll;
};

// The selected state of each cell, kept where the cells are (the document's attachment list).
class ISelectionFlags
{
public:
    virtual ~ISelectionFlags() = default;
    virtual int Count() const = 0;
    virtual bool Selected(int index) const = 0;
    virtual void SetSelected(int index, bool on) = 0;
};

// The focus, the anchor of a Shift run and the rules by which clicks and keys change the selection.
class CPictureSelection
{
public:
    int Focus() const { return m_focus; }
    int Anchor() const { return m_anchor; }
    void SetFocus(int index) { m_focus = index; }

    // After the list changed: the focus and the anchor stay within it.
    void Clamp(int count);
    void ClearAll(ISelectionFlags& flags) const;
    // Only `index` selected, and focused.
    void SelectOnly(ISelectionFlags& flags, int index);
    // Adds the cells from `from` to `to` (either order) to the selection.
    void SelectRange(ISelectionFlags& flags, int from, int to) const;
    // All cells; the focus goes to the first when there was none.
    void SelectAll(ISelectionFlags& flags);
    // A left press on cell `index`: Ctrl adds it, Shift adds the run from the focus (which stays),
    // a plain press selects it alone unless it is already selected (a drag of the selection).
    void LeftPress(ISelectionFlags& flags, int index, bool ctrl, bool shift);
    // A right press on cell `index`: focused, and selected alone unless already selected.
    void RightPress(ISelectionFlags& flags, int index);
    // An arrow key: the focus moves by `delta` within the strip; with Shift the selection is the run
    // from where the Shift run began. Returns the new focus (-1 when the strip is empty).
    int Step(ISelectionFlags& flags, int delta, bool shift);

private:
    int m_focus = -1;
    int m_anchor = -1; // the focus when a Shift run began
};
