// The two pictures of "日記の統計", painted directly: the heat map of a year and the bar chart of
// characters per month. Where things go comes from stats/ChartGeometry; these only paint and answer
// the mouse. Each can render itself into an image for saving.
#pragma once

#include "stats/ChartGeometry.h"

#include <QImage>
#include <QWidget>
#include <vector>

class CCheckHoliday;

class CHeatMapView : public QWidget
{
    Q_OBJECT
public:
    explicit CHeatMapView(QWidget* parent = nullptr);
    // The written days of `year` (others are ignored); `holidays` may be null.
    void SetYear(int year, const std::vector<DayLength>& days, const CCheckHoliday* holidays,
                 const QDate& today);
    int Year() const { return m_year; }
    QSize sizeHint() const override;
    QImage Picture() const;
    const charts::HeatMapGeometry& Geometry() const { return m_geometry; }

Q_SIGNALS:
    void DayClicked(const QDate& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Paint(QPainter& p) const;
    int64_t LengthOf(const QDate& date) const;

    charts::HeatMapGeometry m_geometry;
    int m_year = 0;
    QDate m_today;
    std::vector<int64_t> m_lengths; // by day of the year - 1
    std::vector<bool> m_holidays;
    charts::ShadeScale m_scale;
};

class CMonthBarChart : public QWidget
{
    Q_OBJECT
public:
    explicit CMonthBarChart(QWidget* parent = nullptr);
    void SetMonths(std::vector<charts::MonthTotal> months);
    const std::vector<charts::MonthTotal>& Months() const { return m_months; }
    QSize sizeHint() const override;
    QImage Picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    charts::BarGeometry Layout(const QSize& size) const;
    void Paint(QPainter& p, const QSize& size) const;

    std::vector<charts::MonthTotal> m_months;
    int64_t m_top = 1;
};
