/*
 * Builds the format bar at fixed positions and turns clicks, list choices and typed text into
 * FormatRequested signals. Nothing is formatted here: the value travels as a face name, a size in
 * points, a bool or a colour, and the state to show comes back through Refresh or
 * RefreshWithoutEntry. The text colour is the one choice the bar keeps itself, and Choose passes
 * it on to the host. The background is a small generated tile, cached in m_texture and lined up
 * with the main window.
 */
#include "diary/CEditBar.h"

#include "diary/CCmdBtn.h"
#include "diary/CColorSel.h"
#include "diary/CFontBox.h"
#include "diary/CMarluneView.h"
#include "diary/IDiaryHost.h"
#include "res/CommandIds.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

QStringList CEditBar::JapaneseFamilies()
{
    QStringList families;
    for (const QString& f : QFontDatabase::families(QFontDatabase::Japanese))
        if (!f.startsWith(QLatin1Char('@')))
            families << f;
    return families;
}

const QStringList& CEditBar::SizeItems()
{
    static const QStringList kSizes = {
        QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
        QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
        QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
        QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
    return kSizes;
}

CEditBar::CEditBar(IDiaryHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_colour(ColorFromRef(host.Settings().selectedColor))
{
    setObjectName(QStringLiteral("editBar"));
    setFixedHeight(25);
    // Has to run before the buttons load their icons, as resources linked from a static library
    // are not registered by themselves.
    Q_INIT_RESOURCE(diary_icons);
    QFont barFont(QStringLiteral("MS PGothic"));
    barFont.setPointSize(9);
    m_name = new CFontBox(QStringLiteral("fontNameBox"), JapaneseFamilies(), this);
    m_name->setFont(barFont);
    m_name->setGeometry(5, 3, 145, 20);
    m_name->DrawItemsInOwnFace();
    m_size = new CFontBox(QStringLiteral("fontSizeBox"), SizeItems(), this);
    m_size->setFont(barFont);
    m_size->setGeometry(152, 3, 48, 20);

    auto button = [this](int id, const char* icon, const QString& tip, int x, QSize size) {
        auto* b =
            new CCmdBtn(id, QStringLiteral(":/diary/format/") + QLatin1String(icon) + QStringLiteral(".svg"),
                        tip, size, this);
        b->setObjectName(QStringLiteral("fmt") + QString::number(id));
        b->move(x, 2);
        connect(b, &CCmdBtn::Clicked, this, &CEditBar::Trigger);
        return b;
    };
    m_bold = button(Cmd::Bold, "bold", QStringLiteral("太字"), 208, {22, 22});
    m_italic = button(Cmd::Italic, "italic", QStringLiteral("斜体"), 241, {22, 22});
    m_underline = button(Cmd::Underline, "underline", QStringLiteral("下線"), 274, {22, 22});
    m_strike = button(Cmd::Strike, "strike", QStringLiteral("取り消し線"), 307, {22, 22});
    m_colourButton = button(Cmd::TextColour, "colour", QStringLiteral("フォントの色"), 340, {22, 22});
    m_colourButton->SetStrip(m_colour);
    // Starts at 362, where the 22 wide colour button at 340 ends, so the two sit together like one
    // split button.
    m_arrow = button(Cmd::ColourArrow, "arrow", QString(), 362, {12, 22});

    // Qt emits textActivated for user choices only, so the setEditText calls in Refresh do not
    // come back as format requests.
    connect(m_name, &QComboBox::textActivated, this,
            [this](const QString& face) { Q_EMIT FormatRequested(Cmd::FontNameBox, face); });
    connect(m_name, &CFontBox::Entered, this, [this](const QString& text) {
        // Only a face of the list is applied.
        for (int i = 0; i < m_name->count(); ++i)
            if (m_name->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
                // The match ignores case, so the list's own spelling is sent rather than the typed
                // one.
                Q_EMIT FormatRequested(Cmd::FontNameBox, m_name->itemText(i));
                return;
            }
    });
    connect(m_size, &QComboBox::textActivated, this, &CEditBar::ApplySize);
    connect(m_size, &CFontBox::Entered, this, &CEditBar::ApplySize);
}

QSize CEditBar::sizeHint() const
{
    // right() is x + width - 1, so a 12 wide arrow at 362 gives 373 and a hint of 379, which
    // leaves the same 5 pixels of margin as on the left.
    return {m_arrow->geometry().right() + 6, 25}; // the boxes and buttons from left to right
}

CCmdBtn* CEditBar::Button(int id) const
{
    for (CCmdBtn* b : {m_bold, m_italic, m_underline, m_strike, m_colourButton, m_arrow})
        if (b->Id() == id)
            return b;
    return nullptr;
}

void CEditBar::ApplySize(const QString& text)
{
    const int points = LeadingNumber(text);
    if (points > 0)
        Q_EMIT FormatRequested(Cmd::FontSizeBox, points);
}

// Serves both button clicks and the commands routed by the diary manager; a disabled button
// ignores either. The pressed state is not changed here but follows from the selection at the next
// Refresh.
void CEditBar::Trigger(int id)
{
    switch (id) {
    case Cmd::Bold:
    case Cmd::Italic:
    case Cmd::Underline:
    case Cmd::Strike:
        // Set when the toggle shows not pressed, removed when it shows pressed.
        if (CCmdBtn* b = Button(id); b && !b->IsDisabled())
            Q_EMIT FormatRequested(id, !b->IsPressedShown());
        break;
    case Cmd::TextColour:
        if (!m_colourButton->IsDisabled())
            Q_EMIT FormatRequested(Cmd::TextColour, m_colour);
        break;
    case Cmd::ColourArrow:
        OpenPalette();
        break;
    default:
        break;
    }
}

void CEditBar::OpenPalette()
{
    if (m_arrow->IsDisabled())
        return;
    auto* palette = new CColorSel(
        ColorFromRef(m_host.Settings().fontColor),
        [this] {
            QColorDialog dialog(Qt::black, this);
            return m_host.ExecDialog(dialog) == QDialog::Accepted ? dialog.selectedColor() : QColor();
        },
        this);
    connect(palette, &CColorSel::Chosen, this, &CEditBar::Choose);
    palette->move(m_colourButton->mapToGlobal(QPoint(0, m_colourButton->height() - 1)));
    palette->show();
    palette->setFocus();
}

// With `remember` the colour also becomes the button's own for later clicks and goes to the host's
// settings. The selection gets the colour either way.
void CEditBar::Choose(const QColor& colour, bool remember)
{
    if (remember) {
        m_colour = colour;
        m_colourButton->SetStrip(colour);
        m_host.SetSelectedColor(RefFromColor(colour));
    }
    Q_EMIT FormatRequested(Cmd::TextColour, colour);
}

void CEditBar::SetEnabledAll(bool enabled)
{
    m_name->setEnabled(enabled);
    m_size->setEnabled(enabled);
    for (CCmdBtn* b : {m_bold, m_italic, m_underline, m_strike, m_colourButton, m_arrow})
        b->SetDisabled(!enabled);
}

void CEditBar::Refresh(const SelectionFormatInfo& f)
{
    SetEnabledAll(true);
    // A box the user is typing in is left alone, and with mixed sizes in the selection it keeps
    // its last text.
    if (f.oneSize && !m_size->lineEdit()->hasFocus()) {
        // Cuts down to whole points: 10.5 gives int(210) / 20 = 10.
        const QString text = QString::number(int(f.points * 20) / 20);
        if (m_size->currentText() != text)
            m_size->setEditText(text);
    }
    if (f.oneFace && !m_name->lineEdit()->hasFocus() && m_name->currentText() != f.face)
        m_name->setEditText(f.face);
    m_bold->SetPressed(f.bold);
    m_italic->SetPressed(f.italic);
    if (!f.composing) // the composition's own underline is not the text's
        m_underline->SetPressed(f.underline);
    m_strike->SetPressed(f.strike);
}

void CEditBar::RefreshWithoutEntry(const QString& fontName, int fontHeight)
{
    const QString size = QString::number(fontHeight / 10);
    // The height comes in tenths of a point, so 105 shows as 10. The text is rewritten only when
    // its number differs.
    if (LeadingNumber(m_size->currentText()) != fontHeight / 10)
        m_size->setEditText(size);
    if (m_name->currentText() != fontName)
        m_name->setEditText(fontName);
    SetEnabledAll(false);
    for (CCmdBtn* b : {m_bold, m_italic, m_underline, m_strike})
        b->SetPressed(false);
}

QImage CEditBar::SchemeTexture(const QColor& base, int bandAlpha)
{
    // A fine diagonal weave over a light top edge: white blended into the base colour, stronger
    // for the schemes whose toolbar bands are stronger.
    constexpr int kSize = 32;
    QImage tile(kSize, kSize, QImage::Format_RGB32);
    const double strength = bandAlpha / 255.0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Eight divides 32, so both diagonals continue across the tile edges. Adding kSize
            // keeps the remainder from going negative where y is greater than x: x 0 and y 31 give
            // 1 % 8.
            const bool thread = ((x + y) % 8) < 3 || ((x - y + kSize) % 8) == 0;
            // The share of white: 0.45 on a thread or 0.15 beside it, plus up to 0.25 that fades
            // downwards. For base (235, 245, 255) and bandAlpha 130, the first pixel gets about
            // 0.51 * 0.70 = 0.36 and becomes (242, 249, 255).
            const double white = strength * ((thread ? 0.45 : 0.15) + 0.25 * (1.0 - double(y) / kSize));
            auto mix = [&](int c) { return int(c + (255 - c) * std::min(1.0, white) + 0.5); };
            tile.setPixel(x, y, qRgb(mix(base.red()), mix(base.green()), mix(base.blue())));
        }
    }
    return tile;
}

void CEditBar::SetScheme(const QColor& base, int bandAlpha)
{
    if (base == m_schemeBase && !m_texture.isNull())
        return;
    m_schemeBase = base;
    m_texture = SchemeTexture(base, bandAlpha);
    update();
}

void CEditBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Leaves m_schemeBase unset, so the first valid colour given to SetScheme replaces this tile.
    if (m_texture.isNull())
        m_texture = SchemeTexture(QColor(235, 245, 255), 130); // the blue scheme until told
    // Tiles line up with the main window's client area, so the bar looks cut from one sheet.
    QBrush brush(m_texture);
    // Without the shift the pattern would start at the bar's own corner. For a bar at (10, 40) in
    // the window, the first pixel shows tile position (10, 8), as 40 - 32 = 8.
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    brush.setTransform(QTransform::fromTranslate(-origin.x(), -origin.y()));
    p.fillRect(rect(), brush);
}
