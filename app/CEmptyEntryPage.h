// What the entry area shows while no entry is open: the tab band's strip, then the body colour.
#pragma once

#include <QWidget>
#include <functional>

class CEmptyEntryPage : public QWidget
{
public:
    // `backColour` gives the current body colour (a 0x00BBGGRR value), read at every paint so that
    // a change in the display settings shows at once.
    CEmptyEntryPage(std::function<int()> backColour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<int()> m_backColour;
};
