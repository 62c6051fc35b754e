/*
 * Computes where the cells of a horizontal picture strip lie and how presses and arrow keys change
 * their selection. The layout works in scaled pixels: unscaled sizes are multiplied by the scale
 * first and the scroll is subtracted last. The selection class keeps only the focus and the
 * anchor; the flags themselves are read and set through ISelectionFlags, so Clamp is needed when
 * the list behind them shrinks.
 */
#include "diary/PictureStrip.h"

#include <algorithm>

int CPictureStripLayout::StripWidth() const
{
    // Three cells at scale 1 need 74 * 3 + 10 = 232 pixels.
    return int((kPitch * m_count + kLeft) * m_scale);
}

int CPictureStripLayout::RowHeight(int viewWidth, int scrollBarHeight) const
{
    if (m_count == 0)
        return 0;
    const int row = int(kRowHeight * m_scale);
    return StripWidth() > viewWidth ? row + scrollBarHeight : row;
}

QRect CPictureStripLayout::CellRect(int index) const
{
    const int x = int((kLeft + kPitch * index) * m_scale) - m_scroll;
    return QRect(x, int(kTop * m_scale), int(kCellWidth * m_scale), int(kCellHeight * m_scale));
}

int CPictureStripLayout::CellAt(const QPoint& pos) const
{
    // The space between two cells belongs to neither, so a point there gives -1.
    for (int i = 0; i < m_count; ++i)
        if (CellRect(i).contains(pos))
            return i;
    return -1;
}

int CPictureStripLayout::GapAt(const QPoint& pos) const
{
    const double pitch = kPitch * m_scale;
    // The shift by half the space between cells puts the change of gap at a cell's middle: at
    // scale 1, unscrolled, x 41 gives gap 0 and x 42 gives gap 1.
    const double x = pos.x() + m_scroll - kLeft * m_scale + (kPitch - kCellWidth) * m_scale / 2;
    return std::clamp(int(x / pitch + 0.5), 0, m_count);
}

QRect CPictureStripLayout::GapMark(int gap) const
{
    const int x = int((kLeft + kPitch * gap) * m_scale) - m_scroll - int(5 * m_scale);
    return QRect(x, int(kTop * m_scale), int(3 * m_scale), int(kCellHeight * m_scale));
}

int CPictureStripLayout::ScrollToShow(int index, int viewWidth) const
{
    if (index < 0)
        return m_scroll;
    const QRect cell = CellRect(index);
    const int margin = int(kLeft * m_scale);
    // The left edge is tested first, so it wins in a view too narrow for the cell. Cell 0 at scale
    // 1, scrolled by 50, lies at -40 and gives 50 - 40 - 10 = 0.
    if (cell.left() < margin)
        return m_scroll + cell.left() - margin;
    if (cell.right() > viewWidth - margin)
        return m_scroll + cell.right() - viewWidth + margin;
    return m_scroll;
}

void CPictureSelection::Clamp(int count)
{
    // With 3 cells left, a focus of 5 becomes 2, while an anchor of 5 is dropped, so the next
    // Shift run starts from the focus.
    m_focus = count == 0 ? -1 : std::clamp(m_focus, -1, count - 1);
    if (m_anchor >= count)
        m_anchor = -1;
}

void CPictureSelection::ClearAll(ISelectionFlags& flags) const
{
    for (int i = 0; i < flags.Count(); ++i)
        flags.SetSelected(i, false);
}

void CPictureSelection::SelectOnly(ISelectionFlags& flags, int index)
{
    ClearAll(flags);
    if (index >= 0 && index < flags.Count())
        flags.SetSelected(index, true);
    m_focus = index;
}

void CPictureSelection::SelectRange(ISelectionFlags& flags, int from, int to) const
{
    for (int i = std::max(0, std::min(from, to)); i <= std::max(from, to) && i < flags.Count(); ++i)
        flags.SetSelected(i, true);
}

void CPictureSelection::SelectAll(ISelectionFlags& flags)
{
    SelectRange(flags, 0, flags.Count() - 1);
    if (m_focus < 0 && flags.Count() > 0)
        m_focus = 0;
}

void CPictureSelection::LeftPress(ISelectionFlags& flags, int index, bool ctrl, bool shift)
{
    if (index < 0 || index >= flags.Count())
        return;
    if (ctrl) {
        m_focus = index;
        flags.SetSelected(index, true);
    } else if (shift && m_focus >= 0) {
        SelectRange(flags, m_focus, index); // the focus stays where the run began
    } else {
        m_focus = index;
        if (!flags.Selected(index))
            SelectOnly(flags, index);
    }
}

void CPictureSelection::RightPress(ISelectionFlags& flags, int index)
{
    if (index < 0 || index >= flags.Count())
        return;
    m_focus = index;
    if (!flags.Selected(index))
        SelectOnly(flags, index);
}

// Without a focus the step counts from cell 0.
int CPictureSelection::Step(ISelectionFlags& flags, int delta, bool shift)
{
    const int n = flags.Count();
    if (n == 0)
        return -1;
    const int from = m_focus < 0 ? 0 : m_focus;
    const int to = std::clamp(from + delta, 0, n - 1);
    if (shift) {
        if (m_anchor < 0)
            m_anchor = from;
        // Clearing before the run is selected lets it shrink: from anchor 2, going right to 4 and
        // back to 3 leaves 2 and 3 selected.
        ClearAll(flags);
        SelectRange(flags, m_anchor, to);
        m_focus = to;
    } else {
        // A step without Shift ends the run, so the next one takes a new anchor.
        m_anchor = -1;
        SelectOnly(flags, to);
    }
    return to;
}
