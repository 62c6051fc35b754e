/*
 * Typesets the diary as a PDF in two passes over the same dates. The first has no painter and
 * finds the page each month starts on; the second draws, with those numbers in the contents.
 * CPdfComposer keeps a page count and a running height, and page breaks must fall alike in both
 * passes or the contents would name wrong pages. An entry becomes laid-out documents, then line
 * spans, then slices that fit the pages, followed by its rows of pictures. Start has to open each
 * pass, and SetContents has to come between the two.
 */
#include "book/PdfBook.h"

#include "book/BookSource.h"
#include "book/Kinsoku.h"
#include "book/SafeOutput.h"
#include "platform/JapaneseFaces.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Progress.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace book
{
namespace
{
constexpr int kPictureDpi = 150; // pictures are decoded for this print resolution, no finer:
                                 // enough for photos on paper, and the PDF engine compresses
                                 // every pixel it gets

QPageSize PageSizeOf(Paper paper)
{
    // A4 leaves the switch for the return below, which also serves a value outside the enum. With
    // no default label, a compiler can warn when a new paper has no case.
    switch (paper) {
    case Paper::A5:
        return QPageSize(QPageSize::A5);
    case Paper::B5:
        // The Japanese B5, 182 by 257 mm, is larger than the ISO size of that name, 176 by 250 mm.
        return QPageSize(QPageSize::JisB5);
    case Paper::A4:
        break;
    }
    return QPageSize(QPageSize::A4);
}

// Red is in the lowest byte: 0xFF0000 gives pure blue.
QColor FromBgr(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The section comes from MonthOf: 201512 gives 2015年12月, and 201500, a year's note, gives 2015年.
QString SectionTitle(int section)
{
    return section % 100 == 0 ? QStringLiteral("%1年").arg(section / 100)
                              : QStringLiteral("%1年%2月").arg(section / 100).arg(section % 100);
}

// Measured in the writer's pixels from the top of the document, not of the page.
struct LineSpan {
    qreal top = 0, bottom = 0;
};

// Every line of a laid-out document (table cells too), by top.
std::vector<LineSpan> LineSpans(const QTextDocument& doc)
{
    std::vector<LineSpan> spans;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        // A line's y counts from its own block, so the block's top is added to place it in the
        // document.
        const qreal base = layout->blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            spans.push_back({base + line.y(), base + line.y() + line.height()});
        }
    }
    // Table cells side by side break the order of heights, and CutAt stops looking at the first
    // line below the cut, so it would miss lines in an unsorted list.
    std::sort(spans.begin(), spans.end(), [](const LineSpan& a, const LineSpan& b) { return a.top < b.top; });
    return spans;
}

// The lowest cut at or above `limit` that goes through no line; `from` when every line in between
// crosses it.
qreal CutAt(const std::vector<LineSpan>& spans, qreal from, qreal limit)
{
    // With lines at 0-20, 20-40 and 40-60 and a limit of 50, the third line crosses 50, so the cut
    // moves to 40. The next round finds no line across 40 and the loop ends.
    qreal cut = limit;
    // One round may not be enough: the top of one line can lie inside a taller line beside it, as
    // in a table. The cut moves only upwards, so the loop ends.
    for (bool moved = true; moved && cut > from;) {
        moved = false;
        for (const LineSpan& s : spans) {
            if (s.top >= cut)
                break;
            // The slack of 0.01 keeps a line that merely touches the cut, after rounding, from
            // counting as crossed.
            if (s.top < cut - 0.01 && s.bottom > cut + 0.01) {
                cut = s.top;
                moved = true;
            }
        }
    }
    // A result equal to from tells Entry that no line fits in the room.
    return std::max(cut, from);
}

// Makes the line that starts at or below `cut` the first of a paragraph of its own when it is inside
// one, the two parts keeping the paragraph's format without the spacing between them. Returns
// whether it split.
bool SplitParagraphAt(QTextDocument& doc, qreal cut)
{
    // A split changes the document, so after a true result the caller has to lay it out again and
    // take new spans; the old ones no longer hold.
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        const qreal base = layout->blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            if (base + line.y() < cut - 0.01)
                continue;
            // The line already begins a paragraph, so the page can end between the two blocks as
            // they are.
            if (i == 0)
                return false;
            // head is for the part that stays and tail for the part that moves on. The continued
            // part gets no first-line indent, since it is no new paragraph to the reader, and a
            // rule under the paragraph stays with its end.
            QTextBlockFormat head = block.blockFormat();
            QTextBlockFormat tail = head;
            head.setBottomMargin(0);
            head.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
            tail.setTopMargin(0);
            tail.setTextIndent(0);
            QTextCursor c(&doc);
            // The cursor stands at the start of the line, so that line becomes the first of the
            // new block. The old block keeps the text before it and is given its format
            // afterwards.
            c.setPosition(block.position() + line.textStart());
            c.insertBlock(tail, c.charFormat());
            QTextCursor(block).setBlockFormat(head);
            return true;
        }
    }
    return false;
}

// Places the book on the writer's pages, and paints it when there is a painter. Lengths are in the
// writer's pixels, with 0 at the top left of the area inside the margins. The writer, options and
// source are held by reference and must outlive it.
class CPdfComposer
{
public:
    CPdfComposer(QPdfWriter& writer, const BookOptions& options, CBookSource& source)
        : m_writer(writer), m_options(options), m_source(source)
    {
        // Read once, so the page size and margins must be set on the writer before the composer is
        // made.
        const QRect paint = writer.pageLayout().paintRectPixels(writer.resolution());
        m_width = paint.width();
        m_height = paint.height();
        m_dpi = writer.resolution();
        m_ui = QFont(DefaultUiFace());
    }

    // Measuring (no painter) or painting.
    void Start(QPainter* painter)
    {
        // Both passes count from zero. m_contents is left alone, because it is set before the
        // second pass starts and read during it.
        m_painter = painter;
        m_page = 0;
        m_pictures = 0;
        m_sectionStarts.clear();
    }
    int Pages() const { return m_page; }
    // Counted as pictures are drawn, so it is 0 after a measuring pass.
    int PicturesPlaced() const { return m_pictures; }
    // Pairs of a section and the page it starts on, in the order the sections came.
    const std::vector<std::pair<int, int>>& SectionStarts() const { return m_sectionStarts; }
    void SetContents(std::vector<std::pair<int, int>> contents) { m_contents = std::move(contents); }

    // Has to be the first call of a pass, because page 1 is the one NewPage leaves without a
    // number. Each line of text returns its bottom, from which the next is placed.
    void Cover(int days)
    {
        NewPage();
        const QString title = m_options.title.isEmpty() ? QStringLiteral("日記") : m_options.title;
        qreal y = m_height * 0.32;
        y = CentredText(title, Font(26, true), y) + Pt(24);
        y = CentredText(m_source.PeriodText(), Font(13, false), y) + Pt(8);
        CentredText(QStringLiteral("日記 %1 日分").arg(days), Font(11, false), y);
    }

    // The contents take as many pages as the number of months says, in both passes alike.
    void Contents(const std::vector<int>& sections)
    {
        NewPage();
        m_y = CentredText(QStringLiteral("目次"), Font(18, true), 0) + Pt(18);
        const QFont font = Font(11, false);
        const QFontMetricsF fm(font, &m_writer);
        const qreal line = fm.lineSpacing() * 1.5;
        for (size_t i = 0; i < sections.size(); ++i) {
            // Stands outside the painter test, so the contents break into pages alike in both
            // passes.
            if (m_y + line > m_height)
                NewPage();
            if (m_painter) {
                // The starts were recorded in the same order as the sections, so the index alone
                // finds the page.
                const int page = i < m_contents.size() ? m_contents[i].second : 0;
                const QString number = QString::number(page);
                const QString title = SectionTitle(sections[i]);
                m_painter->setFont(font);
                m_painter->setPen(Qt::black);
                // Drawing text at a point takes the baseline, not the top, so the ascent is added.
                const qreal base = m_y + fm.ascent();
                m_painter->drawText(QPointF(0, base), title);
                const qreal numberWidth = fm.horizontalAdvance(number);
                m_painter->drawText(QPointF(m_width - numberWidth, base), number);
                QPen dots(Qt::gray, Pt(0.8), Qt::DotLine);
                m_painter->setPen(dots);
                const qreal mid = base - fm.xHeight() / 2;
                m_painter->drawLine(QPointF(fm.horizontalAdvance(title) + Pt(6), mid),
                                    QPointF(m_width - numberWidth - Pt(6), mid));
            }
            m_y += line;
        }
    }

    void Section(int section)
    {
        NewPage();
        // Recorded after NewPage, so that it is the page the heading stands on.
        m_sectionStarts.push_back({section, m_page});
        m_y = Text(SectionTitle(section), Font(20, true), 0) + Pt(4);
        Rule(m_y, Pt(1.2));
        m_y += Pt(14);
    }

    // Lays the head, the body and the pictures down the page in turn. It changes the body as it
    // goes, by spacing, line breaks and splits, so each pass needs an entry that has been read
    // anew.
    void Entry(const BookEntry& e)
    {
        const std::unique_ptr<QTextDocument> head = HeadDocument(e);
        Lay(*head);
        // Has to come before the layout, since the spacing decides where the lines fall and so
        // where pages can be cut.
        Spaced(*e.body);
        Lay(*e.body);
        std::vector<LineSpan> spans = LineSpans(*e.body);
        // The half pixel keeps the lower edge of the last line inside the final slice.
        qreal total = spans.empty() ? 0 : spans.back().bottom + 0.5;
        const std::vector<std::vector<Placed>> rows = PictureRows(e);
        const qreal headHeight = head->size().height() + Pt(6);
        // The head never stands alone at a page's foot: its first line or picture row goes with it.
        const qreal first = !spans.empty() ? spans.front().bottom
                            : rows.empty() ? 0
                                           : RowHeight(rows.front());
        // On a page of 1000 with m_y at 900, a head of 80 and a first line of 40 make 1020, so a
        // new page starts. At the top of a page the test is skipped: another page would give no
        // more room and leave this one empty.
        if (m_y > 0 && m_y + headHeight + first > m_height)
            NewPage();
        if (m_painter) {
            m_painter->save();
            m_painter->translate(0, m_y);
            // Text without a colour of its own is drawn from the palette, whose default follows
            // the desktop and can be light under a dark theme; hence the black.
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette.setColor(QPalette::Text, Qt::black);
            head->documentLayout()->draw(m_painter, context);
            m_painter->restore();
        }
        Rule(m_y + headHeight - Pt(3), Pt(0.4));
        m_y += headHeight;

        // from is how much of the body has been placed. With lines of 100, a body of 2500, a page
        // of 1000 and m_y at 300, the cuts fall at 700, 1700 and 2500, leaving the half pixel
        // aside.
        for (qreal from = 0; from < total - 0.01;) {
            const qreal room = m_height - m_y;
            qreal cut = total <= from + room ? total : CutAt(spans, from, from + room);
            // The next line does not fit in the room that is left. After NewPage m_y is 0, so a
            // second failure goes on to the forced cut instead of asking for pages without end.
            if (cut <= from + 0.01) {
                if (m_y > 0.01) { // the line fits a whole page: start one
                    NewPage();
                    continue;
                }
                cut = from + room; // a line taller than a page is cut where the page ends
            }
            // The text layout draws the line before its clip too (hidden by the page's clip, yet text in
            // the PDF): a paragraph that runs on over the page end becomes two, cut where the page is.
            if (cut < total - 0.01 && SplitParagraphAt(*e.body, cut)) {
                // The split took away margins and may have moved lines, so the spans and the total
                // are taken again before the cut is worked out.
                Lay(*e.body);
                spans = LineSpans(*e.body);
                total = spans.back().bottom + 0.5;
                // The lower bound makes the slice move forward even when CutAt falls back to from,
                // which would otherwise repeat the loop with nothing placed.
                cut = std::max(CutAt(spans, from, cut), from + 0.02); // the new paragraph may start higher
            }
            PaintSlice(*e.body, from, cut, Background(e));
            m_y += cut - from;
            from = cut;
            // After the last slice the page stays open, and the pictures follow right below the
            // text.
            if (from < total - 0.01)
                NewPage();
        }
        for (const std::vector<Placed>& row : rows) {
            const qreal h = RowHeight(row);
            m_y += Pt(6);
            // A row is kept whole. The gap was added before the test, and NewPage sets m_y back to
            // 0, so a row at the top of a page has no gap above it.
            if (m_y + h > m_height)
                NewPage();
            for (const Placed& p : row)
                DrawPicture(p);
            m_y += h;
        }
        // This may take m_y past the foot of the page; the next entry's own test then starts a new
        // one.
        m_y += Pt(16);
    }

private:
    // Points into the entry's list of pictures, so rows must not outlive the entry. The height on
    // the page is not kept, as m_y gives it when the row is drawn.
    struct Placed {
        const AttachmentInfo* picture = nullptr;
        qreal x = 0;
        QSizeF size;
    };

    // At 1200 dots per inch, Pt(6) is 6 * 1200 / 72 = 100 pixels.
    qreal Pt(qreal points) const { return points * m_dpi / 72.0; }

    QFont Font(qreal points, bool bold) const
    {
        QFont f = m_ui;
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    void NewPage()
    {
        // The writer already has its first page when painting begins, so calling newPage for it
        // too would leave a blank sheet in front. The count below goes up in both passes.
        if (m_painter && m_page > 0)
            m_writer.newPage();
        ++m_page;
        m_y = 0;
        if (m_painter && m_page > 1) { // the cover has no number
            m_painter->setFont(Font(9, false));
            m_painter->setPen(Qt::black);
            // The number stands in the bottom margin, in a band from 9 to 27 points below the text
            // area, so it takes no room from the text.
            const qreal margin = Pt(36);
            m_painter->drawText(QRectF(0, m_height + margin * 0.25, m_width, margin * 0.5), Qt::AlignCenter,
                                QString::number(m_page));
        }
    }

    // Text on one line at `y`; returns its bottom.
    qreal Text(const QString& text, const QFont& font, qreal y, Qt::Alignment align = Qt::AlignLeft)
    {
        // The metrics are asked for the writer, not the screen, so the height matches its
        // resolution. It is returned without a painter too, which keeps the measuring pass in
        // step.
        const QFontMetricsF fm(font, &m_writer);
        if (m_painter) {
            m_painter->setFont(font);
            m_painter->setPen(Qt::black);
            m_painter->drawText(QRectF(0, y, m_width, fm.height()), int(align) | Qt::AlignTop, text);
        }
        return y + fm.height();
    }
    qreal CentredText(const QString& text, const QFont& font, qreal y)
    {
        return Text(text, font, y, Qt::AlignHCenter);
    }

    void Rule(qreal y, qreal width)
    {
        if (!m_painter)
            return;
        m_painter->setPen(QPen(Qt::darkGray, width));
        m_painter->drawLine(QPointF(0, y), QPointF(m_width, y));
    }

    // A book's line spacing: half a line between lines, as Japanese books have it.
    static void Spaced(QTextDocument& doc)
    {
        QTextCursor all(&doc);
        all.select(QTextCursor::Document);
        QTextBlockFormat spacing;
        spacing.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        // Merging changes the line height alone; setting the format would wipe each paragraph's
        // alignment and margins.
        all.mergeBlockFormat(spacing);
    }

    // A picture inside a body is drawn no wider than the page and no taller than most of it, its
    // shape kept: the layout would otherwise run it past the page's edge or cut it at the page's foot.
    void FitPictures(QTextDocument& doc) const
    {
        const qreal scale = m_dpi / 96.0; // the layout scales a picture's size by this on the writer
        // The limits are turned into the picture's own units. At 1200 dots per inch the scale is
        // 12.5, so a text area 8000 pixels wide allows a picture width of 640.
        const qreal maxWidth = m_width / scale, maxHeight = m_height * 0.9 / scale;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().isImageFormat())
                    continue;
                QTextImageFormat format = fragment.charFormat().toImageFormat();
                QSizeF size(format.width(), format.height());
                // A picture without a full size in its format is measured by its pixels.
                if (size.width() <= 0 || size.height() <= 0) {
                    const QImage image =
                        doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
                    size = image.size();
                }
                // Pictures that fit keep their size; the scaling below is for those too large and
                // enlarges none. With limits of 640 by 900, a picture of 1280 by 640 becomes 640
                // by 320.
                if (size.isEmpty() || (size.width() <= maxWidth && size.height() <= maxHeight))
                    continue;
                size = size.scaled(QSizeF(maxWidth, maxHeight), Qt::KeepAspectRatio);
                format.setWidth(size.width());
                format.setHeight(size.height());
                QTextCursor c(&doc);
                c.setPosition(fragment.position());
                c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                c.setCharFormat(format);
            }
        }
    }

    // The order counts: picture sizes affect the line breaks, and ApplyKinsoku looks at lines that
    // must already be measured for the writer and the page's width. Entry calls this again after
    // each split.
    void Lay(QTextDocument& doc)
    {
        FitPictures(doc);
        doc.documentLayout()->setPaintDevice(&m_writer);
        doc.setDocumentMargin(0);
        doc.setTextWidth(m_width);
        ApplyKinsoku(doc);
    }

    // A document of its own rather than calls to Text, which draws on a single line: a long title
    // or weather note can wrap here, and its height is known before anything is painted.
    std::unique_ptr<QTextDocument> HeadDocument(const BookEntry& e) const
    {
        auto doc = std::make_unique<QTextDocument>();
        doc->setDefaultFont(Font(10.5, false));
        QTextCursor c(doc.get());
        QTextCharFormat date;
        date.setFontPointSize(12);
        date.setFontWeight(QFont::Bold);
        c.insertText(CBookSource::DateHeading(e.date), date);
        QTextCharFormat plain;
        plain.setFontPointSize(10.5);
        if (!e.holiday.isEmpty()) {
            QTextCharFormat holiday = plain;
            holiday.setForeground(QColor(0xC0, 0x20, 0x20));
            c.insertText(QStringLiteral("　"), plain);
            c.insertText(e.holiday, holiday);
        }
        if (!e.head.weather.isEmpty()) {
            QTextCharFormat weather = plain;
            weather.setForeground(QColor(0x40, 0x40, 0x40));
            c.insertText(QStringLiteral("　天気：") + e.head.weather, weather);
        }
        if (!e.head.title.isEmpty()) {
            c.insertBlock();
            QTextCharFormat title;
            title.setFontPointSize(13);
            title.setFontWeight(QFont::Bold);
            title.setForeground(e.head.colours.coloursSet ? FromBgr(e.head.colours.titleColour)
                                                          : QColor(Qt::black));
            c.insertText(e.head.title, title);
        }
        return doc;
    }

    // The entry's own background colour, as the diary window shows it behind the body; invalid when
    // the entry has none.
    static QColor Background(const BookEntry& e)
    {
        const EntryColours& c = e.head.colours;
        return c.coloursSet && c.backgroundSet ? FromBgr(c.backgroundColour) : QColor();
    }

    void PaintSlice(QTextDocument& doc, qreal from, qreal cut, const QColor& background)
    {
        if (!m_painter)
            return;
        // Filled before the translation, so in page coordinates, and before the text, which would
        // otherwise be covered.
        if (background.isValid())
            m_painter->fillRect(QRectF(-Pt(4), m_y - Pt(2), m_width + Pt(8), cut - from + Pt(4)), background);
        m_painter->save();
        // Puts the document's height from at m_y on the page: with from at 700 and m_y at 0,
        // everything is drawn 700 higher.
        m_painter->translate(0, m_y - from);
        // A line belongs to the slice its top is in; the clip keeps the layout from drawing the line
        // that starts at the cut on this page too (clipped text would still be text in the PDF).
        m_painter->setClipRect(QRectF(-Pt(36), from, m_width + Pt(72), cut - from));
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        // A quarter pixel is taken off at each end, so that lines merely touching the slice's
        // edges are left out. The lower bound keeps the height positive for a slice thinner than
        // half a pixel.
        context.clip = QRectF(0, from + 0.25, m_width, std::max(cut - from - 0.5, 0.01));
        doc.documentLayout()->draw(m_painter, context);
        m_painter->restore();
    }

    // Asks for sizes alone, so measuring decodes no picture. One without a valid size takes up no
    // place, and the next picture moves into it.
    std::vector<std::vector<Placed>> PictureRows(const BookEntry& e)
    {
        std::vector<std::vector<Placed>> rows;
        if (m_options.pictures == PictureSize::None)
            return rows;
        const bool full = m_options.pictures == PictureSize::Full;
        const int columns = full ? 1 : (m_options.paper == Paper::A5 ? 2 : 3);
        const qreal gap = Pt(8);
        // With a width of 1000, a gap of 20 and three columns, a cell is (1000 - 40) / 3 = 320
        // wide and its box 320 by 240.
        const qreal cell = (m_width - gap * (columns - 1)) / columns;
        const QSizeF box = full ? QSizeF(m_width, m_height * 0.7) : QSizeF(cell, cell * 0.75);
        for (const AttachmentInfo& a : e.pictures) {
            const QSize upright = m_source.UprightSize(a);
            if (!upright.isValid())
                continue;
            if (rows.empty() || int(rows.back().size()) == columns)
                rows.emplace_back();
            // Small pictures are enlarged to the box as well. An upright one of 3000 by 4000
            // becomes 180 by 240 in a box of 320 by 240.
            const QSizeF size = QSizeF(upright).scaled(box, Qt::KeepAspectRatio);
            // The picture is not in the row yet, so the row's size is its column number. The spare
            // width is halved to centre it: 180 in a cell of 320 leaves 70 on each side.
            const qreal x = (cell + gap) * qreal(rows.back().size()) + (cell - size.width()) / 2;
            rows.back().push_back({&a, full ? (m_width - size.width()) / 2 : x, size});
        }
        return rows;
    }

    static qreal RowHeight(const std::vector<Placed>& row)
    {
        qreal h = 0;
        for (const Placed& p : row)
            h = std::max(h, p.size.height());
        return h;
    }

    void DrawPicture(const Placed& p)
    {
        if (!m_painter)
            return;
        // From the writer's pixels to those of the picture's print resolution: 2400 wide at 1200
        // dots per inch is two inches, so 300 are asked for. The lower bound of 1 keeps a very
        // thin picture from asking for an empty box.
        const QSize box((p.size * kPictureDpi / m_dpi).toSize().expandedTo(QSize(1, 1)));
        const QImage image = m_source.Decode(*p.picture, box);
        // The place stays blank. Entry moves on by the row's height either way, so the pages still
        // match the measuring pass.
        if (image.isNull())
            return;
        m_painter->drawImage(QRectF(QPointF(p.x, m_y), p.size), image);
        ++m_pictures;
    }

    QPdfWriter& m_writer;
    const BookOptions& m_options;
    CBookSource& m_source;
    // Null while measuring; owned by the caller.
    QPainter* m_painter = nullptr;
    QFont m_ui;
    qreal m_width = 0, m_height = 0;
    int m_dpi = 1200;
    int m_page = 0;
    int m_pictures = 0;
    // Where the next thing goes on the current page, 0 being the top of the text area.
    qreal m_y = 0;
    // The first is filled by the pass that is running, the second holds what the measuring pass
    // found.
    std::vector<std::pair<int, int>> m_sectionStarts, m_contents;
};
} // namespace

BookOutcome WritePdfBook(CDiaryStore& store, const BookOptions& options, const QString& path,
                         IProgress& progress)
{
    BookOutcome outcome;
    if (!FileTargetFree(path)) {
        outcome.status = BookStatus::TargetRefused;
        return outcome;
    }
    CDiaryStore::CReadSession session(store); // read-ahead for the walk
    CBookSource source(store, options);
    if (source.Dates().empty()) {
        outcome.status = BookStatus::Nothing;
        return outcome;
    }
    std::vector<int> sections;
    for (const DiaryDate& d : source.Dates())
        if (sections.empty() || sections.back() != MonthOf(d))
            sections.push_back(MonthOf(d));

    CTempFile temp(path);
    if (!temp.IsOpen()) {
        outcome.status = BookStatus::WriteFailed;
        return outcome;
    }
    progress.Begin(Str::MakingBook);
    // Each of the two passes advances once per date, hence twice the number of dates.
    CProgressCounter counter(progress, 2 * source.Dates().size());
    bool cancelled = false;
    {
        // Writes straight into the temporary file, so the enclosing block ends the writer's life
        // before Commit is called on that file.
        QPdfWriter writer(&temp.File());
        writer.setTitle(options.title.isEmpty() ? source.PeriodText() : options.title);
        writer.setCreator(QStringLiteral("Marlune"));
        writer.setPageSize(PageSizeOf(options.paper));
        const qreal margin = options.paper == Paper::A4 ? 20 : 15;
        writer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
        CPdfComposer composer(writer, options, source);

        // Pass 1 finds where each month starts; pass 2 paints with those numbers in the contents.
        auto run = [&](QPainter* painter) {
            composer.Start(painter);
            composer.Cover(source.DayCount());
            composer.Contents(sections);
            // No date gives -1, so the first one opens a section.
            int section = -1;
            for (const DiaryDate& d : source.Dates()) {
                if (MonthOf(d) != section)
                    composer.Section(section = MonthOf(d));
                composer.Entry(source.Read(d));
                // A false result ends the pass at once, and the caller takes it as a cancel.
                if (!counter.Advance())
                    return false;
            }
            return true;
        };
        cancelled = !run(nullptr);
        if (!cancelled) {
            // Hands over a copy, since the second pass begins by clearing the list of starts.
            composer.SetContents(composer.SectionStarts());
            QPainter painter;
            if (!painter.begin(&writer)) {
                // Progress has begun by now, so this early return has to end it as well.
                progress.End();
                outcome.status = BookStatus::WriteFailed;
                return outcome;
            }
            cancelled = !run(&painter);
            painter.end();
            // Taken from the painted pass; after a cancel they count what had been placed by then.
            outcome.figures.pages = composer.Pages();
            outcome.figures.pictures = composer.PicturesPlaced();
        }
    }
    progress.End();
    outcome.figures.entries = source.DayCount();
    // A cancelled book is reported before Commit is tried, so it does not replace anything at the
    // target.
    if (cancelled)
        outcome.status = BookStatus::Cancelled;
    else if (!temp.Commit())
        outcome.status = BookStatus::WriteFailed;
    return outcome;
}
} // namespace book
