/*
 * Draws a small button by hand and reports clicks through Triggered(). The mouse handlers set
 * m_state and repaint, and paintEvent() picks the background from it. The kind decides both the
 * glyph and when the signal goes out: the scroll kinds on the press, the close kind on the
 * release.
 */
#include "diary/CTabBtn.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CTabBtn::CTabBtn(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    // Indexed by Kind, so the order must follow the enum.
    static const char* const kNames[] = {"tabScrollLeft", "tabScrollRight", "tabClose"};
    setObjectName(QString::fromLatin1(kNames[kind]));
    setFixedSize(13, 16);
    setToolTip(kind == Close ? QStringLiteral("閉じる") : QString());
}

void CTabBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_state == 2   ? QColor(180, 200, 230)
                       : m_state == 1 ? QColor(210, 225, 245)
                                      : QColor(240, 240, 255));
    const QRectF r = QRectF(rect()).adjusted(3, 4, -3, -4);
    p.setPen(QPen(QColor(80, 80, 100), 1.5));
    if (m_kind == Close) {
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
        return;
    }
    QPainterPath arrow;
    const bool left = m_kind == ScrollLeft;
    arrow.moveTo(left ? r.right() : r.left(), r.top());
    arrow.lineTo(left ? r.left() : r.right(), r.center().y());
    arrow.lineTo(left ? r.right() : r.left(), r.bottom());
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(80, 80, 100));
}

void CTabBtn::enterEvent(QEnterEvent*)
{
    m_state = 1;
    update();
}

void CTabBtn::leaveEvent(QEvent*)
{
    m_state = 0;
    update();
}

void CTabBtn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_state = 2;
    update();
    if (m_kind != Close)
        Q_EMIT Triggered();
}

// Qt sends the second press of a quick pair here instead of to mousePressEvent(); without this,
// fast clicking on a scroll button would lose steps.
void CTabBtn::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_kind != Close)
        Q_EMIT Triggered();
}

void CTabBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Moving off the button before letting go cancels the close.
    m_state = rect().contains(event->position().toPoint()) ? 1 : 0;
    update();
    if (m_kind == Close && m_state == 1)
        Q_EMIT Triggered();
}
