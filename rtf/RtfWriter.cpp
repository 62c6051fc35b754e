#include "rtf/RtfWriter.h"

#include "rtf/RtfCodePage.h"
#include "rtf/RtfEmbedded.h"

#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace rtf
{
namespace
{

struct RunFormat {
    int font = -1;
    int halfPoints = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int colour = 0;
    int highlight = 0;
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
};

// Rich Edit reads a face's text in the code page of the charset the font table gives it, so Japanese
// faces are declared Shift-JIS. Names in Japanese script say so themselves; the common Windows faces
// with Latin names are listed; for the rest the installed font is asked when there is a font system.
bool isJapaneseFace(const QString& family)
{
    if (std::any_of(family.begin(), family.end(), [](QChar c) { return c.unicode() > 0xFF; }))
        return true;
    static const char* const latinNames[] = {
        "MS Gothic", "MS PGothic",   "MS UI Gothic",  "MS Mincho",        "MS PMincho",
        "Meiryo",    "Yu Gothic",    "Yu Mincho",     "BIZ UD",           "UD Digi Kyokasho",
        "HG",        "Noto Sans JP", "Noto Serif JP", "Noto Sans CJK JP", "Noto Serif CJK JP",
        "IPA",       "Takao",        "VL Gothic",     "Source Han",
    };
    for (const char* name : latinNames) {
        if (family.startsWith(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
    return false;
}

class Writer
{
public:
    explicit Writer(const QTextDocument* document)
        : m_document(document), m_defaultFont(document->defaultFont())
    {
        fontIndex(m_defaultFont.family()); // \deff0
    }

    QByteArray write(int from, int to);

private:
    int fontIndex(const QString& family);
    int colourIndex(const QColor& colour);
    RunFormat runFormat(const QTextCharFormat& format);
    void setFormat(const RunFormat& format);
    void controlWord(const char* word, int param);
    void controlWord(const char* word);
    void writeText(QStringView text, int codePage, QByteArray& out, bool* needDelimiter);
    // \pard and the paragraph's alignment when they change (always in a table's cell).
    void paragraphStart(const QTextBlock& block, bool inTable);
    // The block's text between `from` and `to` in its formats.
    void writeRuns(const QTextBlock& block, int from, int to);
    void writeTable(const QTextTable* table, int from, int to);
    QByteArray fontTable();

    const QTextDocument* m_document;
    const QFont m_defaultFont;
    QStringList m_fonts;
    QList<bool> m_japanese;
    QList<QColor> m_colours; // entry 0 (automatic) is implied
    CodePages m_pages;

    QByteArray m_body;
    RunFormat m_current;
    bool m_needDelimiter = false;
    Qt::Alignment m_alignment;
    bool m_alignmentWritten = false;
};

int Writer::fontIndex(const QString& family)
{
    int index = int(m_fonts.indexOf(family));
    if (index < 0) {
        index = int(m_fonts.size());
        m_fonts.append(family);
        m_japanese.append(isJapaneseFace(family));
    }
    return index;
}

int Writer::colourIndex(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    const QColor opaque(rgb.red(), rgb.green(), rgb.blue());
    int index = int(m_colours.indexOf(opaque));
    if (index < 0) {
        index = int(m_colours.size());
        m_colours.append(opaque);
    }
    return index + 1;
}

RunFormat Writer::runFormat(const QTextCharFormat& format)
{
    // What is not set on the text comes from the document's default font, as on screen.
    const QFont font = format.font().resolve(m_defaultFont);
    RunFormat run;
    run.font = fontIndex(font.family());
    qreal points = font.pointSizeF();
    if (points <= 0)
        points = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : 12;
    run.halfPoints = std::clamp(qRound(points * 2), 1, 3276);
    run.bold = font.weight() >= QFont::DemiBold;
    run.italic = font.italic();
    run.underline = font.underline();
    run.strike = font.strikeOut();
    if (format.foreground().style() != Qt::NoBrush)
        run.colour = colourIndex(format.foreground().color());
    if (format.background().style() != Qt::NoBrush)
        run.highlight = colourIndex(format.background().color());
    run.vertical = format.verticalAlignment();
    if (run.vertical != QTextCharFormat::AlignSuperScript && run.vertical != QTextCharFormat::AlignSubScript)
        run.vertical = QTextCharFormat::AlignNormal;
    return run;
}

void Writer::controlWord(const char* word, int param)
{
    m_body += '\\';
    m_body += word;
    m_body += QByteArray::number(param);
    m_needDelimiter = true;
}

void Writer::controlWord(const char* word)
{
    m_body += '\\';
    m_body += word;
    m_needDelimiter = true;
}

void Writer::setFormat(const RunFormat& f)
{
    RunFormat& c = m_current;
    if (f.font != c.font)
        controlWord("f", f.font);
    if (f.halfPoints != c.halfPoints)
        controlWord("fs", f.halfPoints);
    if (f.bold != c.bold)
        controlWord(f.bold ? "b" : "b0");
    if (f.italic != c.italic)
        controlWord(f.italic ? "i" : "i0");
    if (f.underline != c.underline)
        controlWord(f.underline ? "ul" : "ulnone");
    if (f.strike != c.strike)
        controlWord(f.strike ? "strike" : "strike0");
    if (f.colour != c.colour)
        controlWord("cf", f.colour);
    if (f.highlight != c.highlight)
        controlWord("highlight", f.highlight);
    if (f.vertical != c.vertical) {
        controlWord(f.vertical == QTextCharFormat::AlignSuperScript ? "super"
                    : f.vertical == QTextCharFormat::AlignSubScript ? "sub"
                                                                    : "nosupersub");
    }
    c = f;
}

void Writer::writeText(QStringView text, int codePage, QByteArray& out, bool* needDelimiter)
{
    const auto word = [&](const char* w) {
        out += w;
        *needDelimiter = true;
    };
    // A control symbol takes no delimiter: a space after it would be text.
    const auto symbol = [&](const char* s) {
        out += s;
        *needDelimiter = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == '\t') {
            word("\\tab");
        } else if (u == QChar::LineSeparator) {
            word("\\line");
        } else if (u == 0x00A0) {
            symbol("\\~");
        } else if (u == 0x00AD) {
            symbol("\\-");
        } else if (u == 0x2011) {
            symbol("\\_");
        } else if (u < 0x20 || u == 0x7F || u == QChar::ObjectReplacementCharacter ||
                   u == QChar::ParagraphSeparator) {
            // control characters and embedded objects have no place in a body
        } else if (u < 0x80) {
            if (*needDelimiter)
                out += ' ';
            *needDelimiter = false;
            if (u == '\\' || u == '{' || u == '}')
                out += '\\';
            out += char(u);
        } else {
            const qsizetype length =
                c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            const QStringView character = text.mid(i, length);
            const QByteArray bytes = m_pages.encodeExactly(codePage, character);
            if (!bytes.isEmpty()) {
                for (const char b : bytes)
                    out += "\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
            } else {
                // \uc1 is in force: each unit is followed by one fallback character.
                for (const QChar unit : character)
                    out += "\\u" + QByteArray::number(qint16(unit.unicode())) + '?';
            }
            *needDelimiter = false;
            i += length - 1;
        }
    }
}

QByteArray Writer::fontTable()
{
    QByteArray table = "{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        const int charset = m_japanese[i] ? kCharsetJapanese : 0;
        table += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray::number(charset) + ' ';
        bool needDelimiter = false;
        // A ";" would end the name early.
        QString name = m_fonts[i];
        writeText(name.replace(QLatin1Char(';'), QLatin1Char(',')), codePageForCharset(charset), table,
                  &needDelimiter);
        table += ";}";
    }
    table += '}';
    return table;
}

void Writer::writeRuns(const QTextBlock& block, int from, int to)
{
    bool wroteText = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = std::max(from, fragment.position());
        const int end = std::min(to, fragment.position() + fragment.length());
        if (start >= end)
            continue;
        const QString text = fragment.text();
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat() && format.hasProperty(kRawGroupProperty)) {
            // A picture or object the reader kept: its group goes back as it came.
            const QByteArray group = format.property(kRawGroupProperty).toByteArray();
            for (int i = start; i < end; ++i) {
                if (text[i - fragment.position()] == QChar::ObjectReplacementCharacter)
                    m_body += group;
            }
            m_needDelimiter = false;
            wroteText = true;
            continue;
        }
        setFormat(runFormat(format));
        const int codePage = m_japanese[m_current.font] ? kCodePageJapanese : kCodePageWestern;
        writeText(QStringView(text).mid(start - fragment.position(), end - start), codePage, m_body,
                  &m_needDelimiter);
        wroteText = true;
    }
    // An empty line keeps its own format: the one the next typed text takes.
    if (!wroteText)
        setFormat(runFormat(block.charFormat()));
}

void Writer::paragraphStart(const QTextBlock& block, bool inTable)
{
    const Qt::Alignment blockAlignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (!inTable && m_alignmentWritten && blockAlignment == m_alignment)
        return;
    controlWord("pard");
    if (inTable)
        controlWord("intbl");
    if (blockAlignment == Qt::AlignHCenter)
        controlWord("qc");
    else if (blockAlignment == Qt::AlignRight)
        controlWord("qr");
    else if (blockAlignment == Qt::AlignJustify)
        controlWord("qj");
    m_alignment = blockAlignment;
    // A paragraph after a table restates its properties: the table's \intbl must not run on.
    m_alignmentWritten = !inTable;
}

// A table as Rich Edit writes one: per row, \trowd and the right edge of every cell in twips, then
// the cells' paragraphs marked \intbl, each cell ended by \cell and the row by \row.
void Writer::writeTable(const QTextTable* table, int from, int to)
{
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    for (int r = 0; r < table->rows(); ++r) {
        controlWord("trowd");
        int edge = 0;
        for (int c = 0; c < table->columns(); ++c) {
            // Pixels at 96 dots an inch; a column without a fixed width gets an inch.
            const bool fixed = c < widths.size() && widths[c].type() == QTextLength::FixedLength;
            edge += std::max(1, int(std::lround((fixed ? widths[c].rawValue() : 96.0) * 15)));
            controlWord("cellx", edge);
        }
        m_body += "\r\n";
        m_needDelimiter = false;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A cell spanning others is written where it starts; the cells it covers stay empty.
            if (cell.row() == r && cell.column() == c) {
                bool firstBlock = true;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock block = it.currentBlock();
                    if (!block.isValid())
                        continue; // a table inside the cell: its text is not kept
                    if (!firstBlock)
                        controlWord("par");
                    paragraphStart(block, true);
                    writeRuns(block, from, to);
                    firstBlock = false;
                }
            } else {
                paragraphStart(table->cellAt(r, c).firstCursorPosition().block(), true);
            }
            controlWord("cell");
        }
        controlWord("row");
        m_body += "\r\n";
        m_needDelimiter = false;
    }
}

QByteArray Writer::write(int from, int to)
{
    for (QTextBlock block = m_document->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (const QTextTable* table = QTextCursor(block).currentTable()) {
            writeTable(table, from, to);
            block = m_document->findBlock(table->lastPosition());
            continue;
        }
        paragraphStart(block, false);
        writeRuns(block, from, to);
        controlWord("par");
        m_body += "\r\n";
        m_needDelimiter = false;
    }

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0 " + fontTable();
    if (!m_colours.isEmpty()) {
        rtf += "\r\n{\\colortbl ;";
        for (const QColor& colour : std::as_const(m_colours))
            rtf += "\\red" + QByteArray::number(colour.red()) + "\\green" +
                   QByteArray::number(colour.green()) + "\\blue" + QByteArray::number(colour.blue()) + ';';
        rtf += '}';
    }
    rtf += "\r\n\\viewkind4\\uc1" + m_body + "}\r\n";
    return rtf;
}

} // namespace

QByteArray writeRtf(const QTextDocument* document)
{
    return Writer(document).write(0, document->characterCount() - 1);
}

QByteArray writeRtf(const QTextCursor& selection)
{
    if (!selection.document())
        return {};
    return Writer(selection.document()).write(selection.selectionStart(), selection.selectionEnd());
}

} // namespace rtf
