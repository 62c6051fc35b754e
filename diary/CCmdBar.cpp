/*
 * Lays out a row of command buttons from one table and paints the banded background behind them.
 * The constructor creates the buttons in table order and Refresh() reaches them by the same index,
 * so the table, its count and those indexes have to change together. A click travels from the
 * button's Clicked signal straight on to CommandTriggered with the command id.
 */
#include "diary/CCmdBar.h"

#include "diary/CCmdBtn.h"
#include "res/CommandIds.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace
{
struct ButtonDef {
    int id;
    const char* icon;
    const char16_t* tip;
};
const ButtonDef kButtons[] = {
    {Cmd::Cut, "cut", u"切り取り(Ctrl+X)"},
    {Cmd::Copy, "copy", u"コピー(Ctrl+C)"},
    {Cmd::Paste, "paste", u"貼り付け(Ctrl+V)"},
    {Cmd::Undo, "undo", u"元に戻す(Ctrl+Z)"},
    {Cmd::Redo, "redo", u"やり直し(Ctrl+Y)"},
    {Cmd::EntriesOnly, "entries-only", u"日記が存在する日のみサイドバーに表示(F6)"},
    {Cmd::PicturesOnly, "pictures-only", u"画像が添付された日記のみサイドバーに表示(Shift+F6)"},
    {Cmd::Find, "find", u"検索(Ctrl+F)"},
    {Cmd::FindNext, "find-next", u"次を検索(F3)"},
    {Cmd::FindPrevious, "find-previous", u"前を検索(Shift+F3)"},
    {Cmd::NextEntry, "next-entry", u"次の日記を開く(Ctrl+→)"},
    {Cmd::PreviousEntry, "previous-entry", u"前の日記を開く(Ctrl+←)"},
    {Cmd::Timeline, "timeline", u"タイムラインを追加する(F11)"},
    {Cmd::ContinueWriting, "continue", u"日記の続きを書く(F12)"},
    {Cmd::BackToPrevious, "back", u"直前の日記に戻る(Shift+Ctrl+←)"},
};
} // namespace

CCmdBar::CCmdBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cmdBar"));
    setFixedHeight(41);
    Q_INIT_RESOURCE(diary_icons);
    for (int i = 0; i < kButtons; ++i) {
        // Inside the class the plain name kButtons means the count, 15; the :: picks the table
        // above.
        const ButtonDef& def = ::kButtons[i];
        auto* button = new CCmdBtn(
            def.id, QStringLiteral(":/diary/cmd/") + QLatin1String(def.icon) + QStringLiteral(".svg"),
            QString::fromUtf16(def.tip), QSize(32, 32), this);
        button->setObjectName(QStringLiteral("cmd") + QString::number(def.id));
        // A step of 38 leaves 6 pixels between buttons: the last one, i = 14, spans 545 to 577 of
        // the 583 that sizeHint() asks for.
        button->move(13 + 38 * i, 4);
        connect(button, &CCmdBtn::Clicked, this, &CCmdBar::CommandTriggered);
        m_buttons.push_back(button);
    }
}

QSize CCmdBar::sizeHint() const
{
    return {13 + 38 * kButtons, 41};
}

void CCmdBar::Refresh(const CmdBarState& s)
{
    m_buttons[0]->SetDisabled(!s.cut);
    m_buttons[1]->SetDisabled(!s.copy);
    m_buttons[2]->SetDisabled(!s.paste);
    m_buttons[3]->SetDisabled(!s.undo);
    m_buttons[4]->SetDisabled(!s.redo);
    m_buttons[5]->SetPressed(s.entriesOnly);
    m_buttons[6]->SetPressed(s.picturesOnly);
    // Index 7, Find, stays enabled without a search text; only its next and previous steps depend
    // on one.
    m_buttons[8]->SetDisabled(!s.searchEnabled);
    m_buttons[9]->SetDisabled(!s.searchEnabled);
}

void CCmdBar::SetScheme(const QColor& base, int bandAlpha)
{
    if (base == m_base && bandAlpha == m_bandAlpha)
        return;
    m_base = base;
    m_bandAlpha = bandAlpha;
    update();
}

void CCmdBar::paintEvent(QPaintEvent*)
{
    // The scheme's base crossed by soft slanted white bands.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = m_base;
    p.fillRect(rect(), base);
    const int h = height();
    // The bands repeat every 300 pixels and lean 70 to the left at the bottom. Starting at -150
    // covers the left edge, with a band from -220 to 50.
    for (int x = -150; x < width() + 150; x += 300) {
        QPainterPath band;
        band.moveTo(x, 0);
        band.lineTo(x + 200, 0);
        band.lineTo(x + 130, h);
        band.lineTo(x - 70, h);
        band.closeSubpath();
        QLinearGradient g(x - 70, 0, x + 200, 0);
        const QColor c(255, 255, 255);
        auto at = [&](double alpha) {
            QColor a = c;
            // Scales the scheme's alpha (0 to 255) by the stop's share: the default 130 gives
            // about 0.51 in the middle and 0.41 at the 0.8 stops.
            a.setAlphaF(float(m_bandAlpha / 255.0 * alpha));
            return a;
        };
        g.setColorAt(0, at(0));
        g.setColorAt(0.25, at(0.8));
        g.setColorAt(0.5, at(1));
        g.setColorAt(0.75, at(0.8));
        g.setColorAt(1, at(0));
        p.fillPath(band, g);
    }
    p.fillRect(QRect(width() - 2, 0, 2, h), base);
}
