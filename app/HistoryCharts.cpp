/*
 * Paints a year as a grid of shaded days and a run of months as bars, and answers tool tips and
 * clicks by mapping the mouse position back through the same geometry. Setting new data stores it,
 * works out the scale and asks for a repaint. On-screen painting and the saved image share one
 * Paint method, so both show the same picture. The data must be set before a day or bar can be
 * looked up.
 */
#include "app/HistoryCharts.h"

#include "holiday/CCheckHoliday.h"
#include "res/MarluneStrings.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace
{
// Level 0 (nothing written) to 4 (the year's longest quarter).
const QColor kShades[5] = {QColor(0xEB, 0xED, 0xF0), QColor(0xC6, 0xE4, 0x8B), QColor(0x7B, 0xC9, 0x6F),
                           QColor(0x23, 0x9A, 0x3B), QColor(0x19, 0x61, 0x27)};
const QColor kHoliday(0xD0, 0x30, 0x30);
const QColor kBar(0x3A, 0x7C, 0xC4);
const QColor kAxis(0x80, 0x80, 0x80);
} // namespace

CHeatMapView::CHeatMapView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("heatMap"));
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Replaces everything held for the former year. Lengths and holidays lie in parallel tables
// indexed by day of the year minus 1, so day 366 of a leap year uses slot 365.
void CHeatMapView::SetYear(int year, const std::vector<DayLength>& days, const CCheckHoliday* holidays,
                           const QDate& today)
{
    m_year = year;
    m_today = today;
    m_lengths.assign(367, 0);
    m_holidays.assign(367, false);
    std::vector<DayLength> ofYear;
    for (const DayLength& d : days)
        if (d.date.year == year) {
            // 1 March 2024 is day 31 + 29 + 1 = 61 and goes to slot 60. If a date comes twice, the
            // later length replaces the earlier one.
            m_lengths[size_t(QDate(d.date.year, d.date.month, d.date.day).dayOfYear() - 1)] = d.chars;
            ofYear.push_back(d);
        }
    // The scale sees only this year's days, so the same length can have another shade in another
    // year.
    m_scale = charts::ShadeScale::Of(ofYear);
    // QDate(0, 1, 1) is invalid, reports year 0 and stays invalid when days are added, so without
    // the year test this loop would not end.
    if (holidays && year > 0)
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1))
            m_holidays[size_t(d.dayOfYear() - 1)] = holidays->HolidayName(d).has_value();
    updateGeometry();
    update();
}

int64_t CHeatMapView::LengthOf(const QDate& date) const
{
    // The year test keeps the index inside the tables. They are empty until SetYear, but no valid
    // date has year 0, so the answer is then 0.
    return date.isValid() && date.year() == m_year ? m_lengths[size_t(date.dayOfYear() - 1)] : 0;
}

QSize CHeatMapView::sizeHint() const
{
    return m_geometry.Size(m_year > 0 ? m_year : 2024);
}

// Uses the size hint, not the widget's size, so a window that cuts off the map does not cut the
// image.
QImage CHeatMapView::Picture() const
{
    QImage image(sizeHint(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    Paint(p);
    return image;
}

void CHeatMapView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    Paint(p);
}

void CHeatMapView::Paint(QPainter& p) const
{
    // Also keeps the day loop below from running forever on year 0.
    if (m_year <= 0)
        return;
    const charts::HeatMapGeometry& g = m_geometry;
    p.setPen(kAxis);
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    for (int m = 1; m <= 12; ++m)
        p.drawText(QRect(g.MonthX(m_year, m), 0, 3 * (g.cell + g.gap), g.top - 2),
                   Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("%1月").arg(m));
    const QString letters = MarluneString(Str::WeekdayLetters);
    // Labels every second row to leave room. The string must hold one character for each of the
    // seven rows, in row order.
    for (int row = 0; row < 7; row += 2)
        p.drawText(QRect(0, g.top + row * (g.cell + g.gap), g.left - 4, g.cell),
                   Qt::AlignRight | Qt::AlignVCenter, letters.mid(row, 1));
    for (QDate d(m_year, 1, 1); d.year() == m_year; d = d.addDays(1)) {
        const QRect r = g.CellRect(d);
        p.fillRect(r, kShades[m_scale.Level(LengthOf(d))]);
        if (m_holidays[size_t(d.dayOfYear() - 1)]) {
            p.setPen(QPen(kHoliday, 1.5));
            // Half the 1.5 pixel pen falls outside the outline, so an inset of 0.75 keeps the
            // frame within its cell.
            p.drawRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75));
        }
        if (d == m_today) {
            p.setPen(QPen(Qt::black, 1));
            // A one pixel outline covers one pixel more than the rectangle's width and height,
            // hence the -1. Drawn after the holiday frame, it stays visible on a holiday.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    // The legend, right-aligned under the cells: 短い ■■■■■ 長い.
    const QString few = MarluneString(Str::ShadeFew), many = MarluneString(Str::ShadeMany);
    const QFontMetrics metrics(small);
    const int y = g.top + 7 * (g.cell + g.gap) + 4;
    int x = g.Size(m_year).width() - g.margin - metrics.horizontalAdvance(many);
    p.setPen(kAxis);
    p.drawText(QRect(x, y, metrics.horizontalAdvance(many), g.cell), Qt::AlignVCenter, many);
    // The legend is laid out from right to left, so it starts with the darkest shade next to the
    // word for "many".
    for (int level = 4; level >= 0; --level) {
        x -= g.cell + g.gap;
        p.fillRect(QRect(x, y, g.cell, g.cell), kShades[level]);
    }
    x -= g.gap + metrics.horizontalAdvance(few) + 2;
    p.drawText(QRect(x, y, metrics.horizontalAdvance(few), g.cell), Qt::AlignVCenter, few);
}

void CHeatMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QDate d = m_geometry.DateAt(m_year, event->position().toPoint());
    if (d.isValid())
        Q_EMIT DayClicked(d);
}

bool CHeatMapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QDate d = m_geometry.DateAt(m_year, help->pos());
        if (!d.isValid()) {
            // Removes a tip still showing for the day the mouse has just left.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QString text =
            MarluneString(Str::StatsDayTip).arg(d.year()).arg(d.month()).arg(d.day()).arg(LengthOf(d));
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

CMonthBarChart::CMonthBarChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("monthBars"));
    setMinimumHeight(160);
}

void CMonthBarChart::SetMonths(std::vector<charts::MonthTotal> months)
{
    m_months = std::move(months);
    int64_t most = 0;
    for (const charts::MonthTotal& m : m_months)
        most = std::max(most, m.chars);
    m_top = charts::NiceCeiling(most);
    update();
}

QSize CMonthBarChart::sizeHint() const
{
    return QSize(720, 200);
}

charts::BarGeometry CMonthBarChart::Layout(const QSize& size) const
{
    // The left margin grows with the digits of the top value. With a 30 pixel label and a size of
    // 720 x 200 the plot starts at 40 and measures 672 x 170. The lower limit of 10 keeps it from
    // vanishing in a tiny widget.
    const int left = fontMetrics().horizontalAdvance(QString::number(m_top)) + 10;
    return {QRect(left, 8, std::max(10, size.width() - left - 8), std::max(10, size.height() - 30)),
            int(m_months.size())};
}

QImage CMonthBarChart::Picture() const
{
    const QSize size = this->size().isEmpty() ? sizeHint() : this->size();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // A painter on an image does not take the widget's font, but Layout measures with it, so it is
    // set here to make the labels fit.
    p.setFont(font());
    Paint(p, size);
    return image;
}

void CMonthBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    Paint(p, size());
}

void CMonthBarChart::Paint(QPainter& p, const QSize& size) const
{
    const charts::BarGeometry g = Layout(size);
    const QRect& plot = g.plot;
    p.setPen(kAxis);
    // QRect's bottom is the last row inside the plot, so the axis is drawn one pixel lower and the
    // bars do not cover it.
    p.drawLine(plot.bottomLeft() + QPoint(0, 1), plot.bottomRight() + QPoint(0, 1));
    p.drawLine(plot.topLeft(), plot.bottomLeft());
    p.drawText(QRect(0, plot.top() - 6, plot.left() - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(m_top));
    p.drawText(QRect(0, plot.bottom() - 6, plot.left() - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("0"));
    // Some top values have no half mark; the middle line is still drawn, without a number.
    if (const std::optional<int64_t> half = charts::HalfMark(m_top))
        p.drawText(QRect(0, plot.center().y() - 6, plot.left() - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(*half));
    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    p.drawLine(plot.left() + 1, plot.top(), plot.right(), plot.top());
    p.drawLine(plot.left() + 1, plot.center().y(), plot.right(), plot.center().y());
    if (m_months.empty())
        return;
    for (int i = 0; i < g.count; ++i)
        p.fillRect(g.BarRect(i, m_months[size_t(i)].chars, m_top), kBar);
    // Labels under the axis: months within one year, else the years (as many as fit).
    p.setPen(Qt::black);
    const bool oneYear = m_months.size() <= 12;
    // Rounds up to whole years: 25 months give 36 / 12 = 3.
    const int years = int(m_months.size() + 11) / 12;
    const int labelWidth = p.fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8;
    // 20 years with labels 40 wide need 800 pixels; on a plot of 600 that gives 800 / 600 + 1 = 2,
    // so every second year is labelled.
    const int everyYears = oneYear ? 1 : std::max(1, years * labelWidth / std::max(1, plot.width()) + 1);
    for (int i = 0; i < g.count; ++i) {
        const charts::MonthTotal& m = m_months[size_t(i)];
        // Only a January can carry a year label. A series that starts in June 2010 with a step of
        // 2 gets its first label at 2012.
        if (!oneYear && (m.month != 1 || (m.year - m_months.front().year) % everyYears != 0))
            continue;
        // The height does not matter here; a zero bar gives the horizontal position.
        const QRect bar = g.BarRect(i, 0, m_top);
        const QString text = oneYear ? QStringLiteral("%1月").arg(m.month) : QString::number(m.year);
        const int w = p.fontMetrics().horizontalAdvance(text);
        const int x = oneYear ? bar.center().x() - w / 2 : bar.left();
        p.drawText(QRect(x, plot.bottom() + 4, w + 2, 20), Qt::AlignLeft | Qt::AlignTop, text);
        if (!oneYear) {
            p.setPen(kAxis);
            p.drawLine(bar.left(), plot.bottom() + 1, bar.left(), plot.bottom() + 4);
            p.setPen(Qt::black);
        }
    }
}

bool CMonthBarChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The layout is computed again from the current size, so the index matches the bars as
        // painted.
        const int i = Layout(size()).IndexAt(help->pos().x());
        if (i < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const charts::MonthTotal& m = m_months[size_t(i)];
        QToolTip::showText(help->globalPos(),
                           MarluneString(Str::StatsMonthTip).arg(m.year).arg(m.month).arg(m.chars), this);
        return true;
    }
    return QWidget::event(event);
}
