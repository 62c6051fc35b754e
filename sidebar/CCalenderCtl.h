// The month calendar of the sidebar: the calendar month of the shown year as a 7 x 6 grid, with
// holidays, weekends, the days' colours and blinking, and the same per-day menus as the day list.
// It keeps only hover and blink state; everything else comes from the sidebar's context.
#pragma once

#include <QFont>
#include <QWidget>

class ISidebarContext;
class CCalenderButton;

class CCalenderCtl : public QWidget
{
    Q_OBJECT
public:
    CCalenderCtl(ISidebarContext& sidebar, QWidget* parent);

    // Timer 1: the calendar blinks in the opposite phase of the timer.
    void SetBlinkPhase(bool timerPhase);
    // The day in the cell under `pos`, 0 when none (outside the grid or an empty cell).
    int DayAt(const QPoint& pos) const;
    QRect CellRect(int day) const;
    QString ToolTipFor(int day) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    int Row() const; // the 18-pixel row height, scaled
    int WeekTop(int week) const;
    bool InTitle(const QPoint& pos) const { return pos.y() >= 0 && pos.y() < Row(); }
    void TitleMenu(const QPoint& pos, bool right);
    void MenuClosed();

    ISidebarContext& m_sidebar;
    CCalenderButton* m_prevYear;
    CCalenderButton* m_nextYear;
    CCalenderButton* m_prevMonth;
    CCalenderButton* m_nextMonth;
    int m_hoverDay = 0;
    bool m_hoverYear = false;
    bool m_hoverMonth = false;
    bool m_blink = false;
    bool m_menuOpen = false;
    QPoint m_pressPos;
    QFont m_titleFont;
};
