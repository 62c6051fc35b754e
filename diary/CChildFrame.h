// The window of one open entry: the head view, the picture row and the body editor stacked in
// fixed rows that the user cannot move.
#pragma once

#include <QWidget>

class CHeadView;
class CMarluneDoc;
class CMarluneView;
class IDiaryHost;

class CChildFrame : public QWidget
{
    Q_OBJECT
public:
    CChildFrame(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent);

    CHeadView* Head() const { return m_head; }
    CMarluneView* Body() const { return m_body; }
    // The row the picture pane fills; 0 high while the entry has no attachment.
    QWidget* PictureRow() const { return m_pictureRow; }
    // Notes show only the tab band above the picture row.
    void SetNoteLayout(bool note);

private:
    CHeadView* m_head;
    QWidget* m_pictureRow;
    CMarluneView* m_body;
};
