// "日記の統計": the figures of a chosen year or of all years, the heat map of a year and the bar chart
// of characters per month, each picture savable as PNG. The first count of a large diary runs with
// the program's progress window; later ones reuse what CDiaryStatistics kept.
#pragma once

#include "stats/CDiaryStatistics.h"

#include <QWidget>
#include <optional>

class CCheckHoliday;
class CHeatMapView;
class CMainFrame;
class CMarluneApp;
class CMonthBarChart;
class QComboBox;
class QLabel;

class CStatsWnd : public QWidget
{
    Q_OBJECT
public:
    CStatsWnd(CMarluneApp& app, CMainFrame& frame, const CCheckHoliday& holidays);
    ~CStatsWnd() override;

    void ShowWindow();
    // The data file changed: the figures are counted again when shown, or on the next show.
    void DataChanged();
    // 0 for all years.
    int ChosenYear() const;
    void ChooseYear(int year);
    const std::optional<DiaryFigures>& Figures() const { return m_figures; }
    CHeatMapView* HeatMap() const { return m_heatMap; }
    CMonthBarChart* Bars() const { return m_bars; }
    // Writes the picture to `path` as PNG; false after the message when it could not.
    bool SavePicture(const QImage& image, const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Recount();
    void ShowFigures(const DiaryFigures& f, const DiaryFigures& all);
    void SaveWithDialog(bool heatMap);

    CMarluneApp& m_app;
    CMainFrame& m_frame;
    const CCheckHoliday& m_holidays;
    CDiaryStatistics m_statistics;
    std::optional<DiaryFigures> m_figures;
    bool m_counting = false;
    QComboBox* m_year;
    QLabel* m_values[7];
    QLabel* m_heatCaption;
    CHeatMapView* m_heatMap;
    QLabel* m_barCaption;
    CMonthBarChart* m_bars;
};
