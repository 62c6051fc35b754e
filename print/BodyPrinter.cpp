#include "print/BodyPrinter.h"

#include "platform/JapaneseFaces.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <memory>

namespace print
{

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
        const QRectF clip(0, i * text.height(), text.width(), text.height());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout moves a line that would cross a page's end to the top of the next page, where
        // it starts exactly on the boundary; the selection is kept half a unit inside the page so
        // that such a line is drawn on its own page only (clipped text would still be in a PDF).
        context.clip = clip.adjusted(0, 0.5, 0, -0.5);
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
