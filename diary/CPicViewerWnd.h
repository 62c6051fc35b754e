// The built-in picture viewer: one borderless window over the main window that shows one attached
// picture zoomed, panned and turned, copies it and steps through the pictures of the diary. A
// click, a key or the loss of the focus closes it. The main frame owns the one instance.
#pragma once

#include "diary/PictureZoom.h"
#include "store/StoreTypes.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class CDiaryStore;

class CPicViewerWnd : public QWidget
{
    Q_OBJECT
public:
    // The viewer's commands (menu "picture").
    enum Command : int {
        ZoomX1 = 32986,
        ZoomX2 = 32983,
        ZoomX4 = 32984,
        ZoomH2 = 32988,
        ZoomDesktop = 32987,
        TurnRight = 33015,
        TurnLeft = 33016,
        TurnHalf = 33018,
        CopyPicture = 33088,
    };

    CPicViewerWnd(CDiaryStore& store, QWidget* owner);
    ~CPicViewerWnd() override;

    // ETC/PIC_ALWAYS_MAXDISP: a new picture starts fitted to the work area (else at "1x").
    void SetAlwaysFit(bool fit) { m_alwaysFit = fit; }
    // Reads attachment `number` of `date` and shows it; false (window unchanged) when it is not a
    // picture that decodes.
    bool ShowAttachment(const DiaryDate& date, int number);
    // The previous or next picture of the diary in date and number order; false when there is none.
    bool Step(bool next);
    void SetZoom(ZoomName zoom);
    void Wheel(bool up);
    void HandleCommand(int id);
    // Turns the picture and its stored rotation by `quarters` quarter turns clockwise.
    void Turn(int quarters);

    ZoomName Zoom() const { return m_zoom; }
    double Factor() const;
    QPointF Offset() const { return m_offset; }
    // The picture's full size with its rotation applied.
    QSize PictureSize() const { return m_size; }
    // The pixels kept for drawing: a reduced decode unless zoomed in past it.
    QSize DecodedSize() const { return m_image.size(); }
    DiaryDate Date() const { return m_date; }
    int Number() const { return m_number; }
    QString Name() const { return m_name; }
    // The work area the window is placed in; a seam for tests.
    void SetWorkArea(const QRect& area) { m_workArea = area; }
    QRect WorkArea() const;

    // Called after a turn (the pane and the day list show the new thumbnail) and on closing.
    std::function<void(const DiaryDate&)> onTurned;
    std::function<void()> onClosed;
    // Before the context menu: the frame saves every modified entry.
    std::function<void()> beforeMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool Load(const DiaryDate& date, int number);
    // Decodes the stored bytes at `scaled` (turned size; invalid: full size) with the rotation.
    QImage Decode(QSize scaled) const;
    // Makes sure the kept pixels are enough for the current factor.
    void EnsureResolution();
    void Present();
    void ApplyZoom(ZoomName zoom, QSize target);
    QSize TargetSize(ZoomName zoom) const;
    void ContextMenu(const QPoint& global);

    CDiaryStore& m_store;
    QPointer<QWidget> m_owner;
    bool m_alwaysFit = true;
    QRect m_workArea;
    QByteArray m_data; // the stored picture, kept for decoding at another scale
    QImage m_image;    // turned, at full size or reduced
    QSize m_size;      // full size, turned
    int m_rotation = 0;
    bool m_tagSideways = false; // the orientation tag turns the stored pixels a quarter
    QString m_name;
    DiaryDate m_date;
    int m_number = 0;
    ZoomName m_zoom = ZoomName::Desktop;
    QPointF m_offset;
    QElapsedTimer m_opened;
    QPoint m_pressGlobal;
    QPointF m_panStart;
    bool m_pressed = false;
    bool m_panning = false;
    bool m_doubleClicked = false;
    QBasicTimer m_closeTimer;
};
