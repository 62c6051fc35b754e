/*
 * Keeps a list of same-day entries in step with a date and the diary file. ShowFor, FollowDate,
 * DataChanged, showEvent and the February 28 check box lead to Reload, which lists the entries
 * again only if m_stale is set or the file's change stamp differs from m_stamp. Reload fills
 * m_items and Fill turns them into rows built by MakeRow, so a resize can call Fill alone. A row
 * carries its date as an integer, which OpenItem decodes to open the entry through the frame.
 */
#include "app/COnThisDayWnd.h"

#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/Dpi.h"
#include "diary/IDiaryHost.h"
#include "res/MarluneStrings.h"
#include "store/Pictures.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>

namespace
{
constexpr int kThumbHeight = 56;
constexpr int kMaxThumbs = 8;

// A row keeps its date as year × 10000 + month × 100 + day.
DiaryDate DateOf(const QListWidgetItem* row)
{
    // 20240229 / 10000 gives 2024, 20240229 / 100 % 100 gives 2, and 20240229 % 100 gives 29.
    const int key = row->data(Qt::UserRole).toInt();
    return {key / 10000, key / 100 % 100, key % 100};
}

QString Age(int yearsAgo)
{
    // Positive counts lie before the reference year: 3 fills the "years ago" text with 3, and -2
    // fills the "later" text with 2.
    if (yearsAgo > 0)
        return MarluneString(Str::YearsAgo).arg(yearsAgo);
    if (yearsAgo < 0)
        return MarluneString(Str::YearsLater).arg(-yearsAgo);
    return MarluneString(Str::ThisYear);
}

// The thumbnails of a date's pictures, in number order, from their records.
std::vector<QImage> Thumbnails(CDiaryStore& store, const DiaryDate& date)
{
    std::vector<std::pair<int, QImage>> found;
    for (const AttachmentInfo& info : store.ListThumbnails(date)) {
        // The limit counts decoded images, so a record that can't be read or decoded takes no
        // place. It applies in the store's listing order, before the sort by number.
        if (found.size() >= size_t(kMaxThumbs))
            break;
        QByteArray bmp;
        if (store.ReadThumbnailData(info.record, &bmp)) {
            const QImage image = QImage::fromData(bmp, "BMP");
            if (!image.isNull())
                found.emplace_back(info.number, image);
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QImage> out;
    for (auto& [n, image] : found)
        out.push_back(std::move(image));
    return out;
}
} // namespace

COnThisDayWnd::COnThisDayWnd(CMarluneApp& app, CMainFrame& frame, const CCheckHoliday& holidays)
    : QWidget(&frame, Qt::Tool), m_app(app), m_frame(frame), m_holidays(holidays)
{
    setObjectName(QStringLiteral("onThisDayWindow"));
    setWindowTitle(MarluneString(Str::OnThisDayTitle));
    auto* layout = new QVBoxLayout(this);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("onThisDayHeader"));
    QFont big = m_header->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    m_header->setFont(big);
    layout->addWidget(m_header);
    m_feb28 = new QCheckBox(MarluneString(Str::OnThisDayFeb28Check), this);
    m_feb28->setObjectName(QStringLiteral("onThisDayFeb28Check"));
    // Set before toggled is connected, so restoring the setting doesn't write it back or start a
    // Reload.
    m_feb28->setChecked(app.Settings().onThisDayFeb28 != 0);
    layout->addWidget(m_feb28);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("onThisDayList"));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAlternatingRowColors(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list, 1);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("onThisDayEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_open = new QPushButton(MarluneString(Str::OnThisDayOpen), this);
    m_open->setObjectName(QStringLiteral("onThisDayOpenButton"));
    auto* close = new QPushButton(MarluneString(Str::CloseButtonText), this);
    close->setObjectName(QStringLiteral("onThisDayCloseButton"));
    buttons->addWidget(m_open);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_list, &QListWidget::itemActivated, this, &COnThisDayWnd::OpenItem);
    connect(m_open, &QPushButton::clicked, this, [this] { OpenItem(m_list->currentItem()); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_feb28, &QCheckBox::toggled, this, [this](bool on) {
        m_app.Settings().onThisDayFeb28 = on;
        // The option changes the result without touching the file, so the stamp alone would not
        // cause a new read.
        m_stale = true;
        Reload();
    });
    resize(ScaleByDpi(520), ScaleByDpi(600));
}

void COnThisDayWnd::ShowFor(const DiaryDate& date)
{
    // Compared before m_date is overwritten. A different year counts too, since the ages are
    // measured from it.
    if (!(date == m_date))
        m_stale = true;
    m_date = date;
    if (!isVisible()) {
        // Beside the main window, on its right when there is room.
        const QRect main = m_frame.frameGeometry();
        move(main.right() - width() - ScaleByDpi(24), main.top() + ScaleByDpi(80));
    }
    show();
    raise();
    activateWindow();
    Reload();
    m_list->setFocus();
}

void COnThisDayWnd::FollowDate(const DiaryDate& date)
{
    // While OpenItem runs, date changes are ignored, so that opening an entry doesn't make the
    // ages count from that entry's year.
    if (m_opening || date.month == 0 || date.day == 0)
        return; // a note has no day; the list stays where it is
    if (date.month == m_date.month && date.day == m_date.day && date.year == m_date.year)
        return;
    m_date = date;
    m_stale = true;
    // A hidden window only keeps the mark; showEvent's Reload acts on it later.
    if (isVisible())
        Reload();
}

void COnThisDayWnd::DataChanged()
{
    if (isVisible())
        Reload(); // only when the file's change stamp moved
}

void COnThisDayWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Reload();
}

int COnThisDayWnd::RowWidth() const
{
    // A viewport of 504 gives 500; one of 150 gives 200, so a very narrow list still gets usable
    // rows.
    return std::max(200, m_list->viewport()->width() - 4);
}

void COnThisDayWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // m_items is reused without listing the entries again, but MakeRow reads the thumbnails from
    // the store once more.
    if (isVisible() && !m_items.empty())
        Fill(); // the lines are cut again to the new width
}

void COnThisDayWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_list->currentItem()) {
        OpenItem(m_list->currentItem());
        return;
    }
    QWidget::keyPressEvent(event);
}

void COnThisDayWnd::Reload()
{
    CDiaryStore& store = m_app.Store();
    // Returns before m_stale is cleared, so a later call makes up for the read once there is a
    // date and an open store.
    if (m_date.month == 0 || !store.IsOpen())
        return;
    uint64_t stamp = 0;
    {
        // The session ends with this block, before List and MakeRow use the store. Taking the
        // stamp ahead of the list means a change in between leaves an older stamp, and the next
        // Reload reads again.
        const CDiaryStore::CReadSession session(store);
        stamp = session.ChangeStamp();
    }
    if (!m_stale && stamp == m_stamp)
        return;
    m_stale = false;
    m_stamp = stamp;

    const bool leapDay = m_date.month == 2 && m_date.day == 29;
    m_feb28->setEnabled(leapDay);
    COnThisDay::Options options;
    // The box keeps its tick while disabled, so the date is tested here too: on 28 February or 1
    // March the option stays off whatever the box shows.
    options.feb28InOtherYears = leapDay && m_feb28->isChecked();
    m_items = COnThisDay::List(store, m_date, &m_holidays, options);
    Fill();
}

void COnThisDayWnd::Fill()
{
    // Taken before clear() deletes the rows, so that the selection can be restored by date after a
    // rebuild.
    const DiaryDate keep = m_list->currentItem() ? DateOf(m_list->currentItem()) : DiaryDate{};
    m_list->clear();
    for (const OnThisDayItem& item : m_items) {
        auto* row = new QListWidgetItem(m_list);
        row->setData(Qt::UserRole, item.date.year * 10000 + item.date.month * 100 + item.date.day);
        QWidget* widget = MakeRow(item);
        // The list doesn't measure item widgets itself; without this hint the row would not get
        // the widget's height. setItemWidget then hands the widget over to the list.
        row->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(row, widget);
        if (item.date == keep)
            m_list->setCurrentItem(row);
    }
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_header->setText(
        MarluneString(Str::OnThisDayHeader).arg(m_date.month).arg(m_date.day).arg(m_items.size()));
    m_empty->setText(MarluneString(Str::OnThisDayNone).arg(m_date.month).arg(m_date.day));
    // List and label take turns in the same part of the layout: one is shown exactly when the
    // other is hidden.
    m_list->setVisible(!m_items.empty());
    m_empty->setVisible(m_items.empty());
    m_open->setEnabled(!m_items.empty());
}

QWidget* COnThisDayWnd::MakeRow(const OnThisDayItem& item)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("onThisDayRow_%1").arg(item.date.DashText()));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(6, 4, 6, 6);
    v->setSpacing(2);

    static const char16_t* kWeekdays[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
    // Weekdays run from 1 for Monday to 7 for Sunday: (1 + 6) % 7 = 0 picks 月 and (7 + 6) % 7 = 6
    // picks 日.
    const QString weekday = QString::fromUtf16(kWeekdays[(item.weekday + 6) % 7]);
    QString line =
        QStringLiteral("<b>%1年</b>&nbsp;&nbsp;<span style='color:#0060a0'>%2</span>&nbsp;&nbsp;%3月%4日(")
            .arg(item.date.year)
            .arg(Age(item.yearsAgo).toHtmlEscaped())
            .arg(item.date.month)
            .arg(item.date.day);
    // A holiday wins over Saturday's blue: weekday 6 with isHoliday set is drawn red.
    const bool red = item.isHoliday || item.weekday == 7;
    line += red                 ? QStringLiteral("<span style='color:#c00000'>%1</span>)").arg(weekday)
            : item.weekday == 6 ? QStringLiteral("<span style='color:#0040c0'>%1</span>)").arg(weekday)
                                : weekday + QLatin1Char(')');
    if (item.isHoliday && !item.holiday.isEmpty())
        line +=
            QStringLiteral("&nbsp;<span style='color:#c00000'>%1</span>").arg(item.holiday.toHtmlEscaped());
    auto* top = new QLabel(line, w);
    top->setTextFormat(Qt::RichText);
    v->addWidget(top);

    if (!item.title.trimmed().isEmpty()) {
        // The entry's own colours, or the display defaults as the day list shows them.
        const CAppSettings& s = m_app.Settings();
        const bool own = item.colours.coloursSet;
        const QColor text = ColorFromRef(own ? item.colours.titleColour : uint32_t(s.titleColor32));
        // The choice is made as a whole: an entry with its own colours but no background gets
        // none, not the default one.
        const bool hasBack = own ? item.colours.backgroundSet : s.titleBackcolSpec != 0;
        const QColor back = ColorFromRef(own ? item.colours.backgroundColour : uint32_t(s.titleBackColor));
        auto* title = new QLabel(item.title, w);
        title->setObjectName(QStringLiteral("onThisDayTitle"));
        title->setTextFormat(Qt::PlainText);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        QString style = QStringLiteral("color:%1;").arg(text.name());
        if (hasBack)
            style += QStringLiteral("background-color:%1;padding:1px 3px;").arg(back.name());
        title->setStyleSheet(style);
        title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        v->addWidget(title);
    }
    if (!item.excerpt.isEmpty()) {
        // Each line cut to the row's width: the row's height is known before it is shown.
        const QFontMetrics metrics(font());
        QStringList lines;
        // Cutting line by line keeps the excerpt's line count. In a 500 pixel row the text gets
        // 484, which leaves room for the 6 pixel margins.
        for (const QString& line : item.excerpt.split(QLatin1Char('\n')))
            lines.append(metrics.elidedText(line, Qt::ElideRight, RowWidth() - 16));
        auto* body = new QLabel(lines.join(QLatin1Char('\n')), w);
        body->setTextFormat(Qt::PlainText);
        body->setStyleSheet(QStringLiteral("color:#404040;"));
        v->addWidget(body);
    }
    if (!item.attachments.isEmpty()) {
        auto* strip = new QHBoxLayout;
        strip->setSpacing(4);
        for (const QImage& image : Thumbnails(m_app.Store(), item.date)) {
            auto* thumb = new QLabel(w);
            // Small pictures aren't enlarged: a height of 200 becomes 56, one of 40 stays 40.
            thumb->setPixmap(QPixmap::fromImage(
                image.scaledToHeight(std::min(kThumbHeight, image.height()), Qt::SmoothTransformation)));
            strip->addWidget(thumb);
        }
        QStringList files;
        for (const QString& name : item.attachments)
            if (!IsPictureName(name))
                files.append(name);
        if (!files.isEmpty()) {
            auto* names = new QLabel(QStringLiteral("📎 ") + files.join(QStringLiteral("、")), w);
            names->setTextFormat(Qt::PlainText);
            names->setStyleSheet(QStringLiteral("color:#606060;"));
            strip->addWidget(names);
        }
        strip->addStretch();
        v->addLayout(strip);
    }
    // The row wraps its text at the list's width.
    w->setFixedWidth(RowWidth());
    w->adjustSize();
    return w;
}

void COnThisDayWnd::OpenItem(QListWidgetItem* row)
{
    if (!row)
        return;
    // The date is copied out first, because opening the entry may lead to a rebuild that deletes
    // this row.
    const DiaryDate date = DateOf(row);
    m_opening = true;
    m_frame.OpenEntry(date, true);
    m_opening = false;
}
