// The day list: one row per day of the shown year (the rows of the sidebar's model), scrolled
// smoothly, opening entries by click and offering the per-day menus and the dragging of an
// attachment out of the program.
#pragma once

#include "sidebar/DayRows.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <vector>

class ISidebarContext;

class CDayWnd : public QWidget
{
    Q_OBJECT
public:
    CDayWnd(ISidebarContext& sidebar, QWidget* parent);

    // ---- view state ----
    int ScrollOffset() const { return m_offset; }
    int ScrollTarget() const { return m_target; }
    int MaxOffset() const;
    int TopRow() const;
    int VisibleRows() const;
    int LargestTopRow() const;
    // Sets the target (limited to 0..maximum); smooth scrolling moves towards it on a timer.
    void ScrollTo(int offset, bool smooth);
    void SetTopRow(int row) { ScrollTo(row * RowHeight(), false); }
    // One step of the smooth scroll; false once the target is reached.
    bool SmoothTick();
    int SelectedRow() const { return m_selected; }
    void SetSelectedRow(int row);
    int HoverRow() const { return m_hover; }
    int RowAt(int y) const;
    // Row y of `row` in the current view.
    int RowY(int row) const;

    void SetBlinkPhase(bool on);
    // The model was rebuilt: hover and context are dropped, today's row is selected.
    void RowsRebuilt();

    // Where the attachments of a row are drawn (right to left from the right edge).
    struct Slot {
        QRect rect;
        const AttachmentItem* item;
    };
    std::vector<Slot> AttachmentSlots(int row) const;

Q_SIGNALS:
    void ScrollChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    int RowHeight() const;
    int Strip() const;
    void SingleClick();
    const AttachmentItem* ItemAt(const QPoint& pos, int* row = nullptr) const;
    void StartDrag(const AttachmentItem& item);
    void ContextMenu(const QPoint& pos);
    DiaryDate DateOfRow(int row) const;
    void PaintBackground(QPainter& p, int row, int y, bool hover, bool today);
    void PaintMonthLabel(QPainter& p, int month, int y, int clipTop, int clipBottom);
    const QPixmap& Gradient(int kind, int state);
    QIcon FileIcon(const QString& name);

    ISidebarContext& m_sidebar;
    int m_offset = 0;
    int m_target = 0;
    QTimer m_scrollTimer;
    QTimer m_clickTimer;
    int m_selected = -1;
    int m_context = -1;
    int m_hover = -1;
    bool m_blink = false;
    QPoint m_pressPos;
    bool m_pressInStrip = false;
    bool m_pressed = false;
    bool m_listDragged = false;
    bool m_movedSincePress = false;
    int m_dragStartTarget = 0;
    const AttachmentItem* m_pressedItem = nullptr;
    bool m_menuOpen = false;
    QHash<int, QPixmap> m_gradients; // kind * 4 + state, for the current width
    QHash<QString, QIcon> m_icons;   // by extension
};
