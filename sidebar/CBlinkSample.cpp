/*
 * Paints a sample text in chosen colours and makes it blink by asking a callback for the phase
 * every 50 ms. SetLook() and SetBlinkSource() both run Poll(), which combines the kind and the
 * callback into m_phase. paintEvent() derives the colours from that flag, so the chosen ones stay
 * unaltered.
 */
#include "sidebar/CBlinkSample.h"

#include <QPainter>
#include <QTimer>

namespace
{
constexpr int kPollMs = 50; // well under the shortest blink interval a user notices
constexpr int kMargin = 4;  // between the frame and the text
} // namespace

CBlinkSample::CBlinkSample(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("preview"));
    setMinimumSize(140, 34);
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &CBlinkSample::Poll);
}

void CBlinkSample::SetText(const QString& text)
{
    m_text = text;
    update();
}

void CBlinkSample::SetLook(const QColor& text, const QColor& background, int kind)
{
    m_textColour = text;
    m_background = background;
    m_kind = kind;
    Poll();
    update();
}

void CBlinkSample::SetBlinkSource(std::function<bool()> phase)
{
    m_source = std::move(phase);
    if (m_source)
        m_timer->start();
    else
        m_timer->stop();
    // With no source the timer has just stopped, so this call clears a phase that was left on.
    Poll();
}

void CBlinkSample::Poll()
{
    // The order matters, because calling an empty std::function throws.
    const bool on = m_kind != 0 && m_source && m_source();
    if (on != m_phase) {
        m_phase = on;
        update();
    }
}

QSize CBlinkSample::sizeHint() const
{
    return {160, 40};
}

QString CBlinkSample::ShownText() const
{
    QString line = m_text;
    // Control characters that are not whitespace would survive simplified(), so they become spaces
    // first and runs then shrink to one.
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return fontMetrics().elidedText(line.simplified(), Qt::ElideRight, width() - 2 * kMargin);
}

void CBlinkSample::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    // Blinking text: background and text change places; both blink: the colours are inverted.
    QColor back = m_background, text = m_textColour;
    // The text takes the background's colour and so vanishes for this half of the blink.
    if (m_phase && m_kind == 1)
        text = back;
    if (m_phase && m_kind == 2) {
        back = QColor(255 - back.red(), 255 - back.green(), 255 - back.blue());
        text = QColor(255 - text.red(), 255 - text.green(), 255 - text.blue());
    }
    p.fillRect(r, back);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r);
    p.setPen(text);
    p.drawText(r.adjusted(kMargin, 0, -kMargin, 0), Qt::AlignCenter, ShownText());
}
