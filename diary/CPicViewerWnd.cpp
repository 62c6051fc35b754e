/*
 * Shows one attached picture in a frameless, see-through window. Load fetches the stored bytes and
 * works out the upright size, Present picks the zoom and places the window, and EnsureResolution
 * has Decode make about as many pixels as the zoom needs. m_size is the full turned size that
 * zooming and painting are based on, while m_image may hold fewer pixels. Offsets are in picture
 * pixels, and Factor converts them to window pixels. In the Desktop zoom Factor reads the window
 * width, so the geometry must be set before it is asked.
 */
#include "diary/CPicViewerWnd.h"

#include "store/CDiaryStore.h"
#include "store/Pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTransform>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <tuple>

#include <unistd.h>

namespace
{
constexpr qint64 kSettleMs = 500; // clicks and focus changes this soon after opening do not close
constexpr int kPanX = 4, kPanY = 5;
constexpr int kMaxDecodeMegabytes = 4096;

// What one decode of a whole picture may take: Qt's default (128 MB) refuses a 12000 × 9000 photo,
// which then shows blurred. A quarter of the machine's memory, within 256 MB .. 4 GB.
int DecodeLimitMegabytes()
{
    // sysconf returns -1 for a value it cannot tell, which ends in the 256 MB floor. With 8 GB of
    // memory the quarter is 2048 MB; with 512 MB it is 128, raised to 256.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const qint64 quarter = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 4 / (1024 * 1024) : 0;
    return int(std::clamp<qint64>(quarter, 256, kMaxDecodeMegabytes));
}

// Raises the reader's allocation limit (a process-wide value) for one decode.
class DecodeLimit
{
public:
    DecodeLimit() : m_before(QImageReader::allocationLimit())
    {
        // A limit that is already higher stays. The destructor puts the old one back on each way
        // out of the decode.
        QImageReader::setAllocationLimit(std::max(m_before, DecodeLimitMegabytes()));
    }
    ~DecodeLimit() { QImageReader::setAllocationLimit(m_before); }
    DecodeLimit(const DecodeLimit&) = delete;
    DecodeLimit& operator=(const DecodeLimit&) = delete;

private:
    int m_before;
};

// Whether the picture's orientation tag turns it by a quarter (a phone photo taken upright).
bool TagTurnsSideways(QImageReader& reader)
{
    // Qt gives the quarter turn its own bit, so this holds for 90 and 270 degrees, mirrored or
    // not, and not for a half turn.
    return reader.transformation() & QImageIOHandler::TransformationRotate90;
}
} // namespace

CPicViewerWnd::CPicViewerWnd(CDiaryStore& store, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), m_store(store), m_owner(owner)
{
    setObjectName(QStringLiteral("MarlunePicViewerWnd"));
    setWindowTitle(QStringLiteral("MarlunePicViewerWnd"));
    // What the picture does not cover is see-through, as the colour key makes it on Windows.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
}

CPicViewerWnd::~CPicViewerWnd() = default;

QRect CPicViewerWnd::WorkArea() const
{
    if (m_workArea.isValid())
        return m_workArea;
    QScreen* screen = nullptr;
    if (m_owner)
        screen = m_owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

double CPicViewerWnd::Factor() const
{
    if (m_zoom != ZoomName::Desktop)
        return ZoomFactor(m_zoom);
    // Desktop has no fixed factor: the window's present width decides. A picture 4000 wide in a
    // window 1000 wide gives 0.25. An empty size gives 1 instead of a division by zero.
    return m_size.width() > 0 ? double(width()) / m_size.width() : 1.0;
}

QImage CPicViewerWnd::Decode(QSize scaled) const
{
    QBuffer buffer;
    buffer.setData(m_data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The orientation tag is applied first, then the stored turn.
    reader.setAutoTransform(true);
    // The wanted size is traced back to the file: first the stored turn is undone, then the tag's.
    // With a stored quarter turn and scaled 600 × 800, unturned is 800 × 600, and a sideways tag
    // makes the reader's size 600 × 800 again.
    const bool sideways = m_rotation % 2 == 1;
    const QSize unturned = scaled.isValid() && sideways ? scaled.transposed() : scaled;
    // A JPEG decodes at a fraction of its size much faster than whole. The reader's scaled size is
    // in the file's own orientation, before the tag turns it.
    if (unturned.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(m_tagSideways ? unturned.transposed() : unturned);
    QImage image;
    // Has to exist before read, because the limit is checked when the image memory is allocated.
    const DecodeLimit limit;
    if (!reader.read(&image) || image.isNull())
        return {};
    // Formats that cannot scale while reading arrive at full size and are reduced here.
    if (unturned.isValid() && image.size() != unturned)
        image = image.scaled(unturned, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (m_rotation != 0)
        image = image.transformed(QTransform().rotate(90.0 * m_rotation));
    return image;
}

void CPicViewerWnd::EnsureResolution()
{
    if (m_data.isEmpty() || m_size.isEmpty())
        return;
    // Zooming in past full size needs no more pixels than the file has, hence the cap at 1. For
    // 4000 × 3000 at 0.25, needed is 1000 × 750.
    const double f = std::min(1.0, Factor());
    const QSize needed(std::max(1, int(std::ceil(m_size.width() * f))),
                       std::max(1, int(std::ceil(m_size.height() * f))));
    const bool full = needed.width() >= m_size.width();
    // Surplus pixels are dropped only beyond one and a half times the need: for a needed width of
    // 1000, an image 1400 wide stays and one 1600 wide is reduced. A failed decode keeps the old
    // pixels.
    if (m_image.isNull() || m_image.width() < needed.width()) {
        const QImage decoded = Decode(full ? QSize() : needed);
        if (!decoded.isNull())
            m_image = decoded;
    } else if (!full && m_image.width() > needed.width() * 3 / 2) {
        // Zoomed out again: the full pixels are let go.
        m_image = m_image.scaled(needed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
}

// Members are assigned only after every check has passed, so a failure leaves the present picture
// as it was. Step relies on this when it tries one candidate after another.
bool CPicViewerWnd::Load(const DiaryDate& date, int number)
{
    const auto info = m_store.FindAttachment(date, number);
    if (!info || !IsPictureName(info->name))
        return false;
    QByteArray data;
    if (!m_store.ReadAttachmentData(info->record, &data))
        return false;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return false;
    const bool tagSideways = TagTurnsSideways(reader);
    const QSize size = tagSideways ? stored.transposed() : stored; // upright as the tag says
    m_data = std::move(data);
    m_tagSideways = tagSideways;
    // Brings the stored turn into 0..3: -1 becomes 3 and 5 becomes 1.
    m_rotation = ((info->rotation % 4) + 4) % 4;
    m_size = m_rotation % 2 == 1 ? size.transposed() : size;
    // A null image makes EnsureResolution decode afresh, and Present takes one that is still null
    // as a failed decode.
    m_image = QImage();
    m_name = info->name;
    m_date = date;
    m_number = number;
    return true;
}

bool CPicViewerWnd::ShowAttachment(const DiaryDate& date, int number)
{
    if (!Load(date, number))
        return false;
    Present();
    return !m_image.isNull();
}

void CPicViewerWnd::Present()
{
    // Each picture gets its own settling time, and stopping the timer keeps an earlier click from
    // closing the new picture.
    m_opened.restart();
    m_closeTimer.stop();
    const QRect area = WorkArea();
    QSize window;
    if (m_alwaysFit) {
        m_zoom = ZoomName::Desktop;
        window = FitSize(m_size, area.size());
        m_offset = QPointF();
    } else {
        m_zoom = ZoomName::X1;
        window = m_size.boundedTo(area.size());
        m_offset = InitialOffset(window, m_size);
    }
    // Comes before EnsureResolution, since with Desktop the old window width would give the wrong
    // decode size.
    setGeometry(CentredIn(window, area));
    EnsureResolution();
    if (m_image.isNull()) {
        // Nothing decoded: no empty window is left showing (or holding the focus).
        hide();
        return;
    }
    setWindowTitle(m_name);
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    update();
}

QSize CPicViewerWnd::TargetSize(ZoomName zoom) const
{
    switch (zoom) {
    case ZoomName::Desktop:
        return FitSize(m_size, WorkArea().size());
    case ZoomName::H2:
        return m_size / 2;
    default: {
        const double f = ZoomFactor(zoom);
        return QSize(int(std::lround(m_size.width() * f)), int(std::lround(m_size.height() * f)));
    }
    }
}

void CPicViewerWnd::ApplyZoom(ZoomName zoom, QSize target)
{
    const double old = Factor();
    // The picture point in the middle of the window, taken while the zoom and the window size are
    // still the old ones. An 800 × 600 window at 0.5 with offset (100, 50) gives (900, 650).
    const QPointF centre = QPointF(width() / (2 * old), height() / (2 * old)) + m_offset;
    m_zoom = zoom;
    setGeometry(CentredIn(target, WorkArea()));
    m_offset = zoom == ZoomName::Desktop ? QPointF() : ZoomOffset(centre, size(), Factor(), m_size);
    EnsureResolution();
    update();
    setFocus(Qt::OtherFocusReason);
}

void CPicViewerWnd::SetZoom(ZoomName zoom)
{
    ApplyZoom(zoom, TargetSize(zoom));
}

void CPicViewerWnd::Wheel(bool up)
{
    const double desktop =
        m_size.width() > 0 ? double(TargetSize(ZoomName::Desktop).width()) / m_size.width() : 1;
    const ZoomName next = WheelZoom(m_zoom, Factor(), desktop, up);
    if (next != m_zoom)
        SetZoom(next);
}

bool CPicViewerWnd::Step(bool next)
{
    const auto all = m_store.AllAttachments();
    if (!all)
        return false;
    std::vector<std::pair<DiaryDate, int>> pictures;
    for (const DatedAttachment& a : *all)
        if (IsPictureName(a.info.name))
            pictures.emplace_back(a.date, a.info.number);
    const auto key = [](const std::pair<DiaryDate, int>& p) {
        return std::make_tuple(p.first.year, p.first.month, p.first.day, p.second);
    };
    std::sort(pictures.begin(), pictures.end(),
              [&](const auto& a, const auto& b) { return key(a) < key(b); });
    // The current picture is compared by key, so it need not be in the list any more.
    const auto here = key({m_date, m_number});
    if (next) {
        // The nearest picture that loads wins: from number 2, if 3 cannot be loaded, 4 is tried,
        // then later days.
        for (const auto& p : pictures)
            if (key(p) > here && Load(p.first, p.second)) {
                Present();
                return true;
            }
    } else {
        for (auto it = pictures.rbegin(); it != pictures.rend(); ++it)
            if (key(*it) < here && Load(it->first, it->second)) {
                Present();
                return true;
            }
    }
    return false;
}

void CPicViewerWnd::Turn(int quarters)
{
    // The store is changed first; if it refuses, the shown picture stays as it is.
    if (m_data.isEmpty() || !m_store.TurnAttachment(m_date, m_number, quarters))
        return;
    const int q = ((quarters % 4) + 4) % 4;
    m_rotation = (m_rotation + q) % 4;
    if (q % 2 == 1)
        m_size.transpose();
    // Turning the kept pixels saves a decode. A later decode applies m_rotation itself and comes
    // out the same way round.
    if (!m_image.isNull())
        m_image = m_image.transformed(QTransform().rotate(90.0 * q));
    m_offset = QPointF();
    SetZoom(m_zoom);
    if (onTurned)
        onTurned(m_date);
}

void CPicViewerWnd::HandleCommand(int id)
{
    switch (id) {
    case ZoomX1:
        return SetZoom(ZoomName::X1);
    case ZoomX2:
        return SetZoom(ZoomName::X2);
    case ZoomX4:
        return SetZoom(ZoomName::X4);
    case ZoomH2:
        return SetZoom(ZoomName::H2);
    case ZoomDesktop:
        return SetZoom(ZoomName::Desktop);
    case TurnRight:
        return Turn(1);
    case TurnLeft:
        return Turn(-1);
    case TurnHalf:
        return Turn(2);
    case CopyPicture: {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The kept pixels may be a reduced decode, so the full size is decoded for the clipboard
        // and then let go.
        const QImage full = m_image.size() == m_size ? m_image : Decode(QSize());
        QGuiApplication::restoreOverrideCursor();
        if (!full.isNull())
            QApplication::clipboard()->setImage(full);
        return;
    }
    default:
        return;
    }
}

// ---- painting and input ----

void CPicViewerWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Source mode replaces the old pixels with transparent ones; the default mode would blend them
    // and change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    if (m_image.isNull())
        return;
    const double f = Factor();
    // Laid out from m_size, so a reduced decode still covers the right area. With offset (100, 0)
    // and factor 2 the left edge is at -200.
    const QRectF target(-m_offset.x() * f, -m_offset.y() * f, m_size.width() * f, m_size.height() * f);
    p.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < m_image.width() * 2);
    p.drawImage(target, m_image);
}

void CPicViewerWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        ContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    m_pressed = true;
    m_panning = false;
    m_pressGlobal = event->globalPosition().toPoint();
    m_panStart = m_offset;
}

void CPicViewerWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPoint moved = event->globalPosition().toPoint() - m_pressGlobal;
    // More than 4 pixels sideways or 5 up or down start a pan; less still counts as a click.
    if (!m_panning && (std::abs(moved.x()) > kPanX || std::abs(moved.y()) > kPanY))
        m_panning = true;
    if (!m_panning)
        return;
    const double f = Factor();
    // Worked out from the offset at the press, so rounding does not add up over many moves. Moving
    // 30 pixels right at factor 2 lowers x by 15.
    m_offset =
        QPointF(std::round(m_panStart.x() - moved.x() / f), std::round(m_panStart.y() - moved.y() / f));
    update();
}

void CPicViewerWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // A release that ends a double click or a pan, or falls in the settling time, does not close.
    // Other releases wait out the double-click interval, so that a second click can cancel the
    // close.
    const bool quiet = m_doubleClicked || m_panning || m_opened.elapsed() < kSettleMs;
    m_doubleClicked = false;
    m_panning = false;
    if (!quiet)
        m_closeTimer.start(QApplication::doubleClickInterval(), this); // a single click closes
}

void CPicViewerWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_closeTimer.stop();
    // Qt sends this event in place of the second press. Without m_pressed the release would return
    // early and leave m_doubleClicked set.
    m_doubleClicked = true;
    m_pressed = true;
    SetZoom(m_zoom == ZoomName::Desktop ? ZoomName::X1 : ZoomName::Desktop);
}

void CPicViewerWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_closeTimer.timerId()) {
        m_closeTimer.stop();
        close();
        return;
    }
    QWidget::timerEvent(event);
}

void CPicViewerWnd::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (dy != 0)
        Wheel(dy > 0);
    event->accept();
}

void CPicViewerWnd::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        Step(false);
        return;
    case Qt::Key_Right:
        Step(true);
        return;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        return; // a modifier alone is not a key press of its own
    default:
        close();
    }
}

void CPicViewerWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible() || isActiveWindow())
        return;
    // After the settling time a loss of the focus closes the window, except while a popup such as
    // its own menu is open.
    if (m_opened.isValid() && m_opened.elapsed() < kSettleMs)
        activateWindow(); // the window that had the focus takes it back right after opening
    else if (!QApplication::activePopupWidget())
        close();
}

void CPicViewerWnd::closeEvent(QCloseEvent* event)
{
    m_closeTimer.stop();
    // The object lives on after closing, so the bytes and pixels are released here. With m_data
    // empty, Turn and EnsureResolution return at once.
    m_data.clear();
    m_image = QImage();
    QWidget::closeEvent(event);
    if (onClosed)
        onClosed();
}

void CPicViewerWnd::ContextMenu(const QPoint& global)
{
    if (beforeMenu)
        beforeMenu();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pictureViewerMenu"));
    const auto add = [&](int id, const QString& text) {
        QAction* a = menu.addAction(text);
        a->setObjectName(QStringLiteral("cmd_%1").arg(id));
        connect(a, &QAction::triggered, this, [this, id] { HandleCommand(id); });
    };
    add(ZoomX1, QStringLiteral("元のサイズで表示(&1)"));
    add(ZoomX2, QStringLiteral("2倍で表示(&2)"));
    add(ZoomX4, QStringLiteral("4倍で表示(&4)"));
    add(ZoomH2, QStringLiteral("1/2で表示(&H)"));
    add(ZoomDesktop, QStringLiteral("デスクトップサイズに合わせて表示(&F)"));
    menu.addSeparator();
    add(TurnRight, QStringLiteral("画像を右に回転(&R)"));
    add(TurnLeft, QStringLiteral("画像を左に回転(&L)"));
    add(TurnHalf, QStringLiteral("画像を180度回転(&X)"));
    menu.addSeparator();
    add(CopyPicture, QStringLiteral("コピー(&C)"));
    menu.exec(global);
}
