// "この日の日記": a tool window listing the entries of the active date's month and day in every year,
// newest first, each with its year and age, weekday and holiday, title in its colours, the first
// lines of its body and its thumbnails. Enter or a double click opens the entry through the frame;
// the list follows the active date and reads the file again after it changed.
#pragma once

#include "stats/COnThisDay.h"

#include <QWidget>

class CCheckHoliday;
class CMainFrame;
class CMarluneApp;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class COnThisDayWnd : public QWidget
{
    Q_OBJECT
public:
    COnThisDayWnd(CMarluneApp& app, CMainFrame& frame, const CCheckHoliday& holidays);

    // Shows the list for the month and day of `date`; `date`'s year is the one the ages count from.
    void ShowFor(const DiaryDate& date);
    // The active date moved (an entry window became active, or none is left).
    void FollowDate(const DiaryDate& date);
    // The data file changed: the list is read again when shown, or on the next show.
    void DataChanged();
    const DiaryDate& Date() const { return m_date; }
    const std::vector<OnThisDayItem>& Items() const { return m_items; }
    QListWidget* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Reads the list when the date or the file changed; Fill makes its rows.
    void Reload();
    void Fill();
    int RowWidth() const;
    void OpenItem(QListWidgetItem* item);
    QWidget* MakeRow(const OnThisDayItem& item);

    CMarluneApp& m_app;
    CMainFrame& m_frame;
    const CCheckHoliday& m_holidays;
    DiaryDate m_date;
    uint64_t m_stamp = 0; // the file's change stamp the list was read at
    bool m_stale = true;
    bool m_opening = false; // an entry of the list is being opened: the list stays where it is
    std::vector<OnThisDayItem> m_items;
    QLabel* m_header;
    QCheckBox* m_feb28;
    QListWidget* m_list;
    QLabel* m_empty;
    QPushButton* m_open;
};
