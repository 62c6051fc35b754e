// One of the three small buttons at the right end of the tab band: scroll left, scroll right, close.
// The scroll buttons act as soon as the button goes down (and again for a double press).
#pragma once

#include <QWidget>

class CTabBtn : public QWidget
{
    Q_OBJECT
public:
    enum Kind { ScrollLeft, ScrollRight, Close };
    CTabBtn(Kind kind, QWidget* parent);

Q_SIGNALS:
    void Triggered();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Kind m_kind;
    int m_state = 0; // 0 none, 1 hover, 2 pressed
};
