/*
 * Paints a flat button with two stacked triangles that point up or down; clicks and signals come
 * from QAbstractButton.
 */
#include "sidebar/CScrollBtn.h"

#include <QPainter>
#include <QPolygon>

CScrollBtn::CScrollBtn(bool up, QWidget* parent) : QAbstractButton(parent), m_up(up)
{
    // Clicking must not take the keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeat(false);
}

void CScrollBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, isDown()       ? QColor(205, 205, 205)
                  : underMouse() ? QColor(229, 241, 251)
                                 : QColor(240, 240, 240));
    p.setPen(QColor(200, 200, 200));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(96, 96, 96) : QColor(170, 170, 170));
    const int cx = r.width() / 2, half = std::max(2, r.width() / 4), h = std::max(2, r.height() / 5);
    // The first triangle sits h higher than the second, so they touch. At height 20, h is 4: the
    // up triangles span 6 to 10 and 10 to 14, the down ones one pixel lower.
    for (int i = 0; i < 2; ++i) {
        const int y = r.height() / 2 + (i == 0 ? -h : 0) + (m_up ? 0 : 1);
        QPolygon tri;
        if (m_up)
            tri << QPoint(cx - half, y + h) << QPoint(cx + half + 1, y + h) << QPoint(cx, y);
        else
            tri << QPoint(cx - half, y) << QPoint(cx + half + 1, y) << QPoint(cx, y + h);
        p.drawPolygon(tri);
    }
}
