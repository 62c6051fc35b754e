// The owner-drawn button of the toolbar and the format bar: an icon with hover and pressed faces,
// a greyed icon while disabled, and for the colour button a strip in the current colour.
#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class CCmdBtn : public QWidget
{
    Q_OBJECT
public:
    CCmdBtn(int id, const QString& icon, const QString& tip, QSize size, QWidget* parent);

    int Id() const { return m_id; }
    // Each setter repaints only when the state changes.
    void SetPressed(bool pressed);
    void SetDisabled(bool disabled);
    bool IsPressedShown() const { return m_pressed; }
    bool IsDisabled() const { return m_disabled; }
    // The colour button's strip (14 x 3 at (3, 15)).
    void SetStrip(const QColor& colour);
    QColor Strip() const { return m_strip; }
    int Repaints() const { return m_repaints; }

Q_SIGNALS:
    void Clicked(int id);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SetMouseState(int state);

    int m_id;
    QIcon m_icon;
    int m_mouse = 0; // 0 none, 1 over, 2 pressed
    bool m_pressed = false;
    bool m_disabled = false;
    QColor m_strip;
    int m_repaints = 0;
};
