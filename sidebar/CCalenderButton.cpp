/*
 * Draws a grey arrow that points left or right, darker while pressed and with a white inner
 * outline while the pointer is over it. The enter and leave events only set m_hover and ask for a
 * repaint; clicks are left to QAbstractButton.
 */
#include "sidebar/CCalenderButton.h"

#include <QPainter>

CCalenderButton::CCalenderButton(bool pointsLeft, QWidget* parent)
    : QAbstractButton(parent), m_left(pointsLeft)
{
    setFocusPolicy(Qt::NoFocus);
}

void CCalenderButton::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void CCalenderButton::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

void CCalenderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const qreal w = 10, h = 8; // about 10 x 8
    QPolygonF tri;
    // h runs along x and w along y, so the arrow is 8 wide and 10 high.
    if (m_left)
        tri << QPointF(c.x() - h / 2, c.y()) << QPointF(c.x() + h / 2, c.y() - w / 2)
            << QPointF(c.x() + h / 2, c.y() + w / 2);
    else
        tri << QPointF(c.x() + h / 2, c.y()) << QPointF(c.x() - h / 2, c.y() - w / 2)
            << QPointF(c.x() - h / 2, c.y() + w / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? QColor(128, 128, 128) : QColor(168, 168, 168));
    p.drawPolygon(tri);
    if (m_hover) {
        // The outline sits inside the triangle so that the shape keeps its size.
        const QPointF centroid = (tri[0] + tri[1] + tri[2]) / 3;
        // Pulling each corner to 60 % of its distance from the centroid keeps the sides parallel.
        QPolygonF inner;
        for (const QPointF& pt : tri)
            inner << centroid + (pt - centroid) * 0.6;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1));
        p.drawPolygon(inner);
    }
}
