/*
 * Paints a button as a sample of a day's colours, with the blink phase pushed in from outside
 * through SetBlinkPhase() and applied in paintEvent().
 */
#include "diary/CTitleColorButton.h"

#include "diary/IDiaryHost.h"

#include <QPainter>

CTitleColorButton::CTitleColorButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("colourButton"));
    setText(QStringLiteral("色設定"));
    setFocusPolicy(Qt::StrongFocus);
}

void CTitleColorButton::SetColours(const EntryColours& colours)
{
    m_colours = colours;
    update();
}

void CTitleColorButton::SetBlinkPhase(bool phase)
{
    // A steady day has nothing to repaint; a phase left over from a blinking day does not show,
    // since paintEvent() tests blink as well.
    if (m_colours.blink == 0)
        return;
    m_phase = phase;
    update();
}

void CTitleColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, m_colours.backgroundSet ? ColorFromRef(m_colours.backgroundColour) : QColor(Qt::white));
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const bool blinking = m_phase && m_colours.blink != 0;
    if (!(blinking && m_colours.blink == 1)) {
        p.setPen(isEnabled() ? ColorFromRef(m_colours.titleColour) : QColor(160, 160, 160));
        p.drawText(r, Qt::AlignCenter, text());
    }
    // Inverting comes after the text so that both colours flip: a background of 0x204060 turns
    // into 0xDFBF9F.
    if (blinking && m_colours.blink == 2) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(r, Qt::white);
    }
    if (hasFocus()) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
        p.drawRect(r.adjusted(2, 2, -3, -3));
    }
}
