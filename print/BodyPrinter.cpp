#include "print/BodyPrinter.h"

#include "platform/JapaneseFaces.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace print
{
namespace
{
// The first top and the last bottom of the lines a page owns: a line belongs to the page its top
// is on, whatever the layout did with a line that crosses a page's end.
struct OwnedLines {
    qreal top = 0, bottom = 0;
    bool any = false;
};

// The layout keeps positions as 26.6 fixed-point numbers: beyond this many device pixels from the
// top they wrap around, and the pages come out short or empty.
constexpr qreal kLayoutLimit = qreal(INT_MAX / 64 - 65536);

// Empty when a line lies outside what the layout can place.
std::vector<OwnedLines> LinesByPage(const QTextDocument& doc, qreal pageHeight, int pages, bool* tooLarge)
{
    std::vector<OwnedLines> owned(size_t(std::max(pages, 0)));
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        // Line positions are relative to the block's layout, whose place in the document (frames
        // and table cells included) is the top of its bounding rectangle.
        const qreal base = layout->blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal top = base + line.y();
            if (top < -1 || top + line.height() > kLayoutLimit) {
                *tooLarge = true;
                return {};
            }
            const int page =
                std::clamp(int(std::floor((top + 0.01) / pageHeight)), 0, std::max(pages - 1, 0));
            OwnedLines& o = owned[size_t(page)];
            o.top = o.any ? std::min(o.top, top) : top;
            o.bottom = o.any ? std::max(o.bottom, top + line.height()) : top + line.height();
            o.any = true;
        }
    }
    return owned;
}
} // namespace

int PrintBody(const QTextDocument& body, QPagedPaintDevice& device)
{
    if (body.isEmpty())
        return 0;
    const int dpiX = device.logicalDpiX();
    const int dpiY = device.logicalDpiY();
    // Painting starts at the paint rectangle's corner; the margins are measured from the paper's edge.
    const QPageLayout layout = device.pageLayout();
    const QRect paper = layout.fullRectPixels(dpiX);
    const QRect paintArea = layout.paintRectPixels(dpiX);
    const QRect page = paper.translated(-paintArea.topLeft());
    const QRect text = page.adjusted(dpiX, dpiY, -dpiX, -dpiY); // one inch on every side
    if (text.width() <= 0 || text.height() <= 0)
        return 0;

    std::unique_ptr<QTextDocument> doc(body.clone());
    doc->documentLayout()->setPaintDevice(&device);
    doc->setDocumentMargin(0);
    doc->setPageSize(QSizeF(text.size()));
    const int pages = doc->pageCount();
    // A page count that wrapped around comes out negative, or short with lines out of place.
    bool tooLarge = pages <= 0 || qreal(pages) * text.height() > kLayoutLimit;
    const std::vector<OwnedLines> owned =
        tooLarge ? std::vector<OwnedLines>() : LinesByPage(*doc, text.height(), pages, &tooLarge);
    if (tooLarge)
        return kTooLarge; // before the device is opened: nothing is written

    QPainter painter;
    if (!painter.begin(&device))
        return -1;
    // The page number sits in the middle of the top margin, whatever the device's resolution.
    QFont numberFont(DefaultUiFace());
    numberFont.setPointSize(10);
    const QRect numberBand(page.left(), page.top(), page.width(), dpiY);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device.newPage();
        painter.save();
        painter.translate(text.left(), text.top() - i * text.height());
        QRectF clip(0, i * text.height(), text.width(), text.height());
        QAbstractTextDocumentLayout::PaintContext context;
        // Each line is drawn on exactly one page, the one its top is on: the layout draws every
        // line that meets its clip, so a line crossing a page's end would be drawn on both pages
        // (clipped text is still text in a PDF). The page's clip runs from its first line's top to
        // its last line's bottom, a little inside, and such a line is drawn whole into the bottom
        // margin. A page that starts no line (inside a picture taller than a page) shows its part.
        context.clip = clip.adjusted(0, 0.5, 0, -0.5);
        if (const OwnedLines& o = owned[size_t(i)]; o.any) {
            context.clip = QRectF(0, o.top + 0.25, text.width(), std::max(o.bottom - o.top - 0.5, 0.01));
            const qreal foot = std::min(o.bottom, (i + 1) * qreal(text.height()) + dpiY - 1);
            clip.setBottom(std::max(clip.bottom(), foot));
        }
        painter.setClipRect(clip);
        context.palette.setColor(QPalette::Text, Qt::black);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(numberFont);
        painter.setPen(Qt::black);
        painter.drawText(numberBand, Qt::AlignCenter, QStringLiteral("-- %1 --").arg(i + 1));
    }
    painter.end();
    return pages;
}

} // namespace print
