/*
 * Draws a flat icon button and turns mouse input into a Clicked signal with the button's id. The
 * mouse handlers keep a state of none, over or pressed, the owner sets the pressed, disabled and
 * strip states, and paintEvent() combines them. Being disabled overrides the rest of the face: no
 * frame is drawn and clicks are ignored.
 */
#include "diary/CCmdBtn.h"

#include <QMouseEvent>
#include <QPainter>

CCmdBtn::CCmdBtn(int id, const QString& icon, const QString& tip, QSize size, QWidget* parent)
    : QWidget(parent), m_id(id), m_icon(icon)
{
    setFixedSize(size);
    setToolTip(tip);
    setAttribute(Qt::WA_Hover);
}

void CCmdBtn::SetPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    // Counts changes made through the setters; hover and mouse presses repaint without it.
    ++m_repaints;
    update();
}

void CCmdBtn::SetDisabled(bool disabled)
{
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    // Drops a hover or press in progress. Once enabled again, the button stays plain until the
    // pointer enters anew or presses.
    if (disabled)
        m_mouse = 0;
    ++m_repaints;
    update();
}

void CCmdBtn::SetStrip(const QColor& colour)
{
    if (colour == m_strip)
        return;
    m_strip = colour;
    ++m_repaints;
    update();
}

void CCmdBtn::SetMouseState(int state)
{
    if (state == m_mouse)
        return;
    m_mouse = state;
    update();
}

void CCmdBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the one pixel pen on pixel centres, so antialiasing does not blur
    // the straight edges.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!m_disabled && (m_mouse == 2 || m_pressed)) {
        p.setPen(QColor(90, 130, 190));
        p.setBrush(QColor(170, 200, 240));
        p.drawRoundedRect(face, 3, 3);
    } else if (!m_disabled && m_mouse == 1) {
        p.setPen(QColor(140, 170, 220));
        p.setBrush(QColor(215, 230, 250));
        p.drawRoundedRect(face, 3, 3);
    }
    const QRect iconRect = rect().adjusted(0, 0, -2, -2);
    m_icon.paint(&p, iconRect, Qt::AlignCenter, m_disabled ? QIcon::Disabled : QIcon::Normal);
    if (m_strip.isValid())
        p.fillRect(QRect(3, 15, 14, 3), m_strip);
}

void CCmdBtn::enterEvent(QEnterEvent*)
{
    if (!m_disabled)
        SetMouseState(1);
}

void CCmdBtn::leaveEvent(QEvent*)
{
    SetMouseState(0);
}

void CCmdBtn::mousePressEvent(QMouseEvent* event)
{
    if (!m_disabled && event->button() == Qt::LeftButton)
        SetMouseState(2);
}

void CCmdBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_disabled || event->button() != Qt::LeftButton)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    // Set before the signal: a slot that disables the button clears this state, and setting it
    // afterwards would bring the hover back.
    SetMouseState(inside ? 1 : 0);
    if (inside)
        Q_EMIT Clicked(m_id);
}

void CCmdBtn::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Both clicks of a double click count.
    if (!m_disabled && event->button() == Qt::LeftButton)
        Q_EMIT Clicked(m_id);
}
