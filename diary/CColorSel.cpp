/*
 * Shows a pop-up of 17 cells and reports the chosen colour through Chosen. CellRect() is the one
 * source of the cells' geometry: painting uses it directly, hover and clicks by way of CellAt(). A
 * left release closes the pop-up wherever it lands and then emits at most one signal, none for a
 * gap or a cancelled colour dialog.
 */
#include "diary/CColorSel.h"

#include "res/MarluneStrings.h"

#include <QMouseEvent>
#include <QPainter>

namespace
{
const QColor kSwatches[15] = {
    {255, 0, 0},   {255, 128, 0}, {255, 255, 0},   {128, 255, 0},   {0, 255, 0},
    {0, 255, 255}, {0, 0, 255},   {128, 128, 255}, {255, 128, 255}, {255, 0, 128},
    {0, 0, 0},     {64, 64, 64},  {128, 128, 128}, {192, 192, 192}, {255, 255, 255},
};
} // namespace

CColorSel::CColorSel(const QColor& automatic, std::function<QColor()> pickOther, QWidget* owner)
    : QWidget(owner, Qt::Popup), m_automatic(automatic), m_pickOther(std::move(pickOther))
{
    setObjectName(QStringLiteral("colourPalette"));
    // Closing deletes the palette through deleteLater(), so it has to be created with new, and its
    // owner must not keep using the pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // A click on the arrow that opened the palette only closes it.
    setAttribute(Qt::WA_NoMouseReplay);
    setMouseTracking(true);
    setFixedSize(115, 136);
}

QRect CColorSel::CellRect(int cell)
{
    if (cell == 0)
        return {7, 4, 101, 20};
    if (cell == 16)
        return {7, 112, 101, 20};
    const int i = cell - 1;
    // Five columns, three rows: cell 8 gives i = 7, column 2 of row 1, so x = 47 and y = 58.
    // Numbers outside 0 to 16 are not caught here; callers test for -1 first.
    return {7 + 20 * (i % 5), 32 + 26 * (i / 5), 20, 20};
}

QColor CColorSel::SwatchColour(int cell)
{
    return cell >= 1 && cell <= 15 ? kSwatches[cell - 1] : QColor();
}

int CColorSel::CellAt(const QPoint& pos) const
{
    // The swatch rows are 26 apart but 20 high, so the gaps between them, like the borders, yield
    // -1.
    for (int c = 0; c < kCells; ++c)
        if (CellRect(c).contains(pos))
            return c;
    return -1;
}

void CColorSel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawLine(7, 27, 107, 27);
    p.drawLine(7, 108, 107, 108);
    QFont font(QStringLiteral("Meiryo"));
    font.setPointSizeF(8.5);
    p.setFont(font);
    for (int c = 0; c < kCells; ++c) {
        const QRect r = CellRect(c);
        if (c == m_hover) {
            p.setPen(QColor(120, 160, 220));
            p.setBrush(QColor(215, 230, 250));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            // Without this the outline drawn for the white swatch would also fill it with the
            // hover colour.
            p.setBrush(Qt::NoBrush);
        }
        if (c == 0 || c == 16) {
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignCenter,
                       c == 0 ? MarluneString(Str::Automatic) : QStringLiteral("その他の色..."));
            continue;
        }
        const QRect swatch = r.adjusted(4, 4, -4, -4);
        p.fillRect(swatch, SwatchColour(c));
        // White on the white pop-up would not show without an outline.
        if (c == 15) {
            p.setPen(QColor(128, 128, 128));
            p.drawRect(swatch.adjusted(0, 0, -1, -1));
        }
    }
}

void CColorSel::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (cell == m_hover)
        return;
    const int old = m_hover;
    m_hover = cell;
    if (old >= 0)
        update(CellRect(old));
    if (cell >= 0)
        update(CellRect(cell));
}

void CColorSel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int cell = CellAt(event->position().toPoint());
    // Closed first, so the colour dialog does not fight the pop-up for the focus.
    close();
    if (cell == 0) {
        Q_EMIT Chosen(m_automatic, false);
    } else if (cell >= 1 && cell <= 15) {
        Q_EMIT Chosen(SwatchColour(cell), true);
    } else if (cell == 16 && m_pickOther) {
        const QColor c = m_pickOther();
        if (c.isValid())
            Q_EMIT Chosen(c, true);
    }
}
