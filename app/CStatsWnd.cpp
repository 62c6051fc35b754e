/*
 * Counts the diary's figures and shows them as text, as a heat map of one year and as a bar chart
 * of characters per month. Showing the window, a change of data and a choice of year all lead to
 * Recount. It computes the figures for all years, rebuilds the year list, computes the chosen year
 * if there is one and passes both sets to ShowFigures. m_figures stays empty until the first count
 * succeeds, and m_counting keeps a second count from starting inside a running one. The pictures
 * on screen can be saved as PNG through a file dialog.
 */
#include "app/CStatsWnd.h"

#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/DelayedProgress.h"
#include "app/Dpi.h"
#include "app/HistoryCharts.h"
#include "res/MarluneStrings.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>

namespace
{
// Groups the digits the Japanese way, so 1234567 becomes "1,234,567".
QString Number(int64_t n)
{
    return QLocale(QLocale::Japanese).toString(qlonglong(n));
}
} // namespace

// Qt::Window makes this a window of its own although the frame is its parent and deletes it. The
// app, frame and holidays are kept as references and must outlive it.
CStatsWnd::CStatsWnd(CMarluneApp& app, CMainFrame& frame, const CCheckHoliday& holidays)
    : QWidget(&frame, Qt::Window), m_app(app), m_frame(frame), m_holidays(holidays), m_statistics(app.Store())
{
    setObjectName(QStringLiteral("statsWindow"));
    setWindowTitle(MarluneString(Str::StatsTitle));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* yearLabel = new QLabel(MarluneString(Str::StatsYearLabel), this);
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("statsYearBox"));
    m_year->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    yearLabel->setBuddy(m_year);
    top->addWidget(yearLabel);
    top->addWidget(m_year);
    top->addStretch();
    layout->addLayout(top);

    auto* form = new QFormLayout;
    // The order is fixed by ShowFigures, which fills m_values by index; a label moved here must
    // move there too.
    const int names[7] = {Str::StatsDaysWritten, Str::StatsLongestRun, Str::StatsCurrentRun,
                          Str::StatsCharacters,  Str::StatsPictures,   Str::StatsBestMonth,
                          Str::StatsBestWeekday};
    for (int k = 0; k < 7; ++k) {
        m_values[k] = new QLabel(this);
        m_values[k]->setObjectName(QStringLiteral("statsValue%1").arg(k));
        m_values[k]->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        form->addRow(MarluneString(names[k]) + QStringLiteral("："), m_values[k]);
    }
    layout->addLayout(form);

    m_heatCaption = new QLabel(this);
    m_heatCaption->setObjectName(QStringLiteral("statsHeatCaption"));
    layout->addWidget(m_heatCaption);
    m_heatMap = new CHeatMapView(this);
    auto* heatScroll = new QScrollArea(this);
    heatScroll->setWidget(m_heatMap);
    // The heat map keeps its own size and scrolls sideways when the window is narrower.
    // ShowFigures therefore has to resize it, and the extra height below leaves room for the
    // scroll bar.
    heatScroll->setWidgetResizable(false);
    heatScroll->setFrameShape(QFrame::NoFrame);
    heatScroll->setFixedHeight(m_heatMap->sizeHint().height() + ScaleByDpi(20));
    heatScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(heatScroll);

    m_barCaption = new QLabel(this);
    m_barCaption->setObjectName(QStringLiteral("statsBarCaption"));
    layout->addWidget(m_barCaption);
    m_bars = new CMonthBarChart(this);
    layout->addWidget(m_bars, 1);

    auto* buttons = new QHBoxLayout;
    auto* saveHeat = new QPushButton(MarluneString(Str::StatsSaveHeatMap), this);
    saveHeat->setObjectName(QStringLiteral("statsSaveHeatMapButton"));
    auto* saveBars = new QPushButton(MarluneString(Str::StatsSaveBars), this);
    saveBars->setObjectName(QStringLiteral("statsSaveBarsButton"));
    auto* close = new QPushButton(MarluneString(Str::CloseButtonText), this);
    close->setObjectName(QStringLiteral("statsCloseButton"));
    buttons->addWidget(saveHeat);
    buttons->addWidget(saveBars);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // activated fires only for a choice by the user. currentIndexChanged would also fire while
    // Recount clears and refills the list.
    connect(m_year, &QComboBox::activated, this, [this] { Recount(); });
    connect(m_heatMap, &CHeatMapView::DayClicked, this, [this](const QDate& d) {
        m_frame.OpenEntry({d.year(), d.month(), d.day()}, true);
    });
    connect(saveHeat, &QPushButton::clicked, this, [this] { SaveWithDialog(true); });
    connect(saveBars, &QPushButton::clicked, this, [this] { SaveWithDialog(false); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Wide enough for the whole heat map with a margin, but at least 760 units before DPI scaling.
    resize(std::max(m_heatMap->sizeHint().width() + ScaleByDpi(40), ScaleByDpi(760)), ScaleByDpi(640));
}

CStatsWnd::~CStatsWnd() = default;

void CStatsWnd::ShowWindow()
{
    // Centred on the main window only when hidden, so a window already open stays where the user
    // put it. With the main window's centre at (800, 500) and a size of 760 by 640, it moves to
    // (421, 181).
    if (!isVisible()) {
        const QRect main = m_frame.frameGeometry();
        move(main.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

// Each show counts again, which also catches up on changes made while the window was hidden. The
// queued call is dropped if the window is destroyed first.
void CStatsWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the window is on the screen, so the progress window has something to stand over.
    QMetaObject::invokeMethod(
        this, [this] { Recount(); }, Qt::QueuedConnection);
}

// A plain QWidget does not close on Escape as a QDialog does, so that is added here.
void CStatsWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CStatsWnd::DataChanged()
{
    if (isVisible())
        Recount(); // nothing is read again unless the file's change stamp moved
}

// Index 0 is the "all years" item and -1 an empty list; both give 0.
int CStatsWnd::ChosenYear() const
{
    return m_year->currentIndex() > 0 ? m_year->currentData().toInt() : 0;
}

// A year that is not in the list is ignored without a count. The list is empty until the first
// Recount, so before that only 0 has an effect. Recount is called here because setting the index
// from code does not fire activated.
void CStatsWnd::ChooseYear(int year)
{
    const int index = year == 0 ? 0 : m_year->findData(year);
    if (index >= 0) {
        m_year->setCurrentIndex(index);
        Recount();
    }
}

// A call that arrives during a count is dropped, not queued. Every way out after m_counting is set
// must clear it again, or the window would never count any more.
void CStatsWnd::Recount()
{
    if (m_counting || !m_app.Store().IsOpen())
        return;
    m_counting = true;
    const QDate today = m_app.GetLogicalToday();
    std::optional<DiaryFigures> all;
    {
        // The inner block ends the progress object before the window is closed or the figures are
        // shown.
        CDelayedProgress progress(m_app.Progress());
        all = m_statistics.Compute(0, today, progress, Str::StatsProgress);
    }
    // With no result, the figures of an earlier count stay on the screen.
    if (!all) {
        m_counting = false;
        if (!m_figures)
            close(); // cancelled before anything was counted
        return;
    }
    // The year list: all years, then the written years, newest first; the choice is kept.
    const int chosen = ChosenYear();
    // clear() also resets the current index, so the chosen year has to be read before it.
    m_year->clear();
    m_year->addItem(MarluneString(Str::StatsAllYears), 0);
    const std::vector<int> years = m_statistics.Years();
    for (auto it = years.rbegin(); it != years.rend(); ++it)
        m_year->addItem(QStringLiteral("%1年").arg(*it), *it);
    // findData gives -1 when the chosen year is no longer among the written ones. The choice then
    // falls back to index 0, all years, which is why the year is read again below.
    const int index = chosen == 0 ? 0 : m_year->findData(chosen);
    m_year->setCurrentIndex(std::max(0, index));
    const int year = ChosenYear();
    m_figures = year == 0 ? *all : m_statistics.Compute(year, today);
    ShowFigures(*m_figures, *all);
    m_counting = false;
}

// `f` holds the figures of the chosen period and fills the texts and the bars. `all` is needed for
// the heat map, which still has to pick one year when the period is all years.
void CStatsWnd::ShowFigures(const DiaryFigures& f, const DiaryFigures& all)
{
    const QString none = MarluneString(Str::StatsNone);
    // The first two numbers are put in together, then the share as a percentage with one decimal:
    // 0.456 becomes "45.6".
    m_values[0]->setText(MarluneString(Str::StatsDaysValue)
                             .arg(Number(f.daysWritten), Number(f.daysInPeriod))
                             .arg(f.share * 100, 0, 'f', 1));
    m_values[1]->setText(f.longestRun > 0 ? MarluneString(Str::StatsRunEnding)
                                                .arg(Number(f.longestRun))
                                                .arg(QStringLiteral("%1/%2/%3")
                                                         .arg(f.longestRunEnd.year)
                                                         .arg(f.longestRunEnd.month)
                                                         .arg(f.longestRunEnd.day))
                                          : none);
    m_values[2]->setText(MarluneString(Str::StatsDays).arg(Number(f.currentRun)));
    // Whole characters per written day, rounded down: 1000 over 3 days gives 333. The test avoids
    // dividing by zero when nothing was written.
    m_values[3]->setText(
        MarluneString(Str::StatsCharactersValue)
            .arg(Number(f.characters), Number(f.daysWritten ? f.characters / f.daysWritten : 0)));
    m_values[4]->setText(
        MarluneString(Str::StatsPicturesValue).arg(Number(f.entriesWithPictures), Number(f.pictures)));
    // The month counts from 1, with 0 for none, while the array starts at 0: month 3 reads
    // daysPerMonth[2].
    m_values[5]->setText(f.mostWrittenMonth ? MarluneString(Str::StatsMonthValue)
                                                  .arg(f.mostWrittenMonth)
                                                  .arg(Number(f.daysPerMonth[size_t(f.mostWrittenMonth - 1)]))
                                            : none);
    const QString letters = MarluneString(Str::WeekdayLetters);
    // The weekday also counts from 1, with 0 for none, and picks both its letter and its count at
    // one less.
    m_values[6]->setText(f.mostWrittenWeekday
                             ? MarluneString(Str::StatsWeekdayValue)
                                   .arg(letters.mid(f.mostWrittenWeekday - 1, 1))
                                   .arg(Number(f.daysPerWeekday[size_t(f.mostWrittenWeekday - 1)]))
                             : none);

    // The heat map shows the chosen year; for all years, this year (or the last one written).
    const QDate today = m_app.GetLogicalToday();
    // If today is in 2025 and the last entry in 2023, 2023 is shown; a last entry in 2026 leaves
    // it at 2025. back() is taken as the latest day, so this relies on `days` being in date order.
    int heatYear = f.year;
    if (heatYear == 0) {
        heatYear = today.year();
        if (!all.days.empty() && all.days.back().date.year < heatYear)
            heatYear = all.days.back().date.year;
    }
    // The scroll area does not resize its widget, so the size is set by hand once the year is
    // known.
    m_heatMap->SetYear(heatYear, all.days, &m_holidays, today);
    m_heatMap->resize(m_heatMap->sizeHint());
    m_heatCaption->setText(MarluneString(Str::StatsHeatMapCaption).arg(heatYear));

    // A chosen year without any months gets twelve empty bars, so the chart still has its axis of
    // months. An empty result for all years stays empty, as there is no year to fill.
    std::vector<charts::MonthTotal> months = charts::MonthlyCharacters(f.days);
    if (months.empty() && f.year != 0)
        for (int m = 1; m <= 12; ++m)
            months.push_back({f.year, m, 0});
    m_barCaption->setText(
        MarluneString(Str::StatsBarCaption)
            .arg(f.year == 0 ? MarluneString(Str::StatsAllYears) : QStringLiteral("%1年").arg(f.year)));
    m_bars->SetMonths(std::move(months));
}

bool CStatsWnd::SavePicture(const QImage& image, const QString& path)
{
    // The format is named, so the file is a PNG whatever ending the path has.
    if (image.save(path, "PNG"))
        return true;
    m_app.Prompts().Message(Str::PngSaveFailed, MsgIcon::Warning, {QDir::toNativeSeparators(path)});
    return false;
}

void CStatsWnd::SaveWithDialog(bool heatMap)
{
    const QString name = heatMap ? QStringLiteral("calendar-%1.png").arg(m_heatMap->Year())
                                 : QStringLiteral("characters-per-month.png");
    QFileDialog dialog(this, MarluneString(Str::StatsSaveCaption), QDir::home().filePath(name));
    dialog.setObjectName(QStringLiteral("statsSaveDialog"));
    dialog.setNameFilters({MarluneString(Str::PngFilter)});
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added when the user types a name without an ending: "a" becomes "a.png".
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(name);
    if (m_app.Prompts().Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The result can be ignored because SavePicture has already shown the message on failure.
    SavePicture(heatMap ? m_heatMap->Picture() : m_bars->Picture(), dialog.selectedFiles().first());
}
