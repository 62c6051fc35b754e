// One of the four arrow buttons in the calendar's title row.
#pragma once

#include <QAbstractButton>

class CCalenderButton : public QAbstractButton
{
    Q_OBJECT
public:
    CCalenderButton(bool pointsLeft, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // A quick second click steps again instead of being swallowed as a double click.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

private:
    bool m_left;
    bool m_hover = false;
};
