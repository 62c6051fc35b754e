// The window of one open entry: the head view, the picture row and the body editor stacked in
// fixed rows that the user cannot move.
#pragma once

#include <QWidget>

class CHeadView;
class CMarluneDoc;
class CMarluneView;
class CPictureView;
class IDiaryHost;

class CChildFrame : public QWidget
{
    Q_OBJECT
public:
    CChildFrame(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent);

    CHeadView* Head() const { return m_head; }
    CMarluneView* Body() const { return m_body; }
    // The row of the picture pane; 0 high while the entry has no attachment.
    QWidget* PictureRow() const;
    CPictureView* Pictures() const { return m_pictures; }
    // Notes show only the tab band above the picture row.
    void SetNoteLayout(bool note);

private:
    CHeadView* m_head;
    CPictureView* m_pictures;
    CMarluneView* m_body;
};
