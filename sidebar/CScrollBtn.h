// The month-step buttons above and below the sidebar's scroll bar: a double arrow in the style of
// the scroll bar's own arrows.
#pragma once

#include <QAbstractButton>

class CScrollBtn : public QAbstractButton
{
    Q_OBJECT
public:
    CScrollBtn(bool up, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_up;
};
