// The picture pane of a diary window: the entry's attachments side by side in number order,
// pictures as thumbnails and other files as their type's icon with the name. Selection, opening,
// attaching by drop or paste, copying and dragging out, reordering, and the pane's commands.
#pragma once

#include "diary/PictureStrip.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QRect>

class CMarluneDoc;
class IDiaryHost;
class QMenu;
class QMimeData;

// The pane's commands (menus "画像VIEW2" on an attachment and "画像VIEW3" on the empty strip).
namespace PaneCmd
{
enum : int {
    OpenWithProgram = 33098,
    Delete = 32836,
    Save = 32837,
    Rename = 33033,
    Copy = 57634,
    CopyAlso = 33087,
    Paste = 57637,
    SelectAll = 32799,
    SelectAllKey = 57642,
    InsertLinks = 32801,
    CopyLinks = 32945,
    TurnRight = 33015,
    TurnLeft = 33016,
    TurnHalf = 33018,
    Attach = 32838,
    MoveSidebar = 33057,
};
}

class CPictureView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Geometry at 96 dpi, scaled by the screen's.
    static constexpr int kLeft = CPictureStripLayout::kLeft, kTop = CPictureStripLayout::kTop,
                         kPitch = CPictureStripLayout::kPitch, kCellWidth = CPictureStripLayout::kCellWidth,
                         kCellHeight = CPictureStripLayout::kCellHeight,
                         kRowHeight = CPictureStripLayout::kRowHeight;

    CPictureView(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent);

    // Rebuilds from the document's list: row height, strip width, focus clamped.
    void Refresh();
    // Selects only attachment `number`, focuses it and scrolls it into view; false when the entry
    // has no such attachment.
    bool SelectAttachment(int number);
    // The height the row needs: 0 without attachments.
    int RowHeight() const;
    int FocusIndex() const { return m_selection.Focus(); }
    bool HandleCommand(int id);
    bool IsCommandEnabled(int id) const;
    // Cell `index` in viewport coordinates.
    QRect CellRect(int index) const;
    // The cell under a viewport point, or -1.
    int CellAt(const QPoint& pos) const;
    // The gap (0..n) nearest to a viewport point: where a dragged attachment would go.
    int GapAt(const QPoint& pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The selected flags of the document's attachments, as the selection model sees them.
    class DocFlags : public ISelectionFlags
    {
    public:
        explicit DocFlags(CMarluneDoc& doc) : m_doc(doc) {}
        int Count() const override;
        bool Selected(int index) const override;
        void SetSelected(int index, bool on) override;

    private:
        CMarluneDoc& m_doc;
    };

    double Scale() const;
    int Count() const;
    CPictureStripLayout Strip() const;
    void SelectOnly(int index);
    void EnsureVisible(int index);
    void Open(int index);
    void ContextMenu(const QPoint& pos);
    void StartDragOut();
    void UpdateBand(const QPoint& pos);
    QMimeData* SelectedData() const;
    QString Tooltip(int index) const;

    CMarluneDoc& m_doc;
    IDiaryHost& m_host;
    DocFlags m_flags;
    CPictureSelection m_selection;
    bool m_dragArmed = false;
    bool m_rightArmed = false;
    int m_dragSource = -1;
    int m_dropIndex = -1;
    QPoint m_pressPos; // viewport
    bool m_banding = false;
    QPoint m_bandStart; // strip coordinates
    QRect m_band;       // strip coordinates
    QPoint m_lastMouse;
    QBasicTimer m_edgeTimer;
};
