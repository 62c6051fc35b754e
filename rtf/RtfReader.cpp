#include "rtf/RtfReader.h"

#include "rtf/RtfCodePage.h"
#include "rtf/RtfEmbedded.h"

#include <QColor>
#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtf
{
namespace
{

// Deeper groups still balance but share their parent's state, so hostile input cannot make the
// state stack grow with it.
constexpr int kMaxDepth = 512;
constexpr int kMaxTableEntries = 4096;
// Rich Edit's largest size is 1638 points.
constexpr int kMaxHalfPoints = 3276;
constexpr int kMaxControlWordLength = 32;

enum class Destination { Text, FontTable, ColorTable, StyleSheet, Skip };

// Which characters a run holds, as \loch, \hich and \dbch mark them (LibreOffice marks every run;
// Rich Edit none), and which set the associated properties (\ab, \afs, ...) that follow belong to.
enum CharClass : uint8_t { LowAnsi, HighAnsi, DoubleByte, RightToLeft, CharClassCount };

// Associated character properties: they apply to the runs of their class only. -1: not given.
struct AssociatedFormat {
    int font = -1;
    int halfPoints = -1;
    int8_t bold = -1;
    int8_t italic = -1;
};

// The character formatting of a paragraph style of the style sheet.
struct StyleEntry {
    int basedOn = -1;
    int halfPoints = -1;
    int8_t bold = -1;
    int8_t italic = -1;
};

struct GroupState {
    Destination destination = Destination::Text;
    int font = -1;       // -1: the default font of \deff
    int halfPoints = -1; // -1: not given; the document's default size applies
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int colour = 0; // index into the colour table; 0 is the automatic colour
    int highlight = 0;
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1;                  // \uc: fallback characters that follow each \u
    bool inTable = false;                 // \intbl: the paragraph is in a table's cell, until \pard
    CharClass runClass = LowAnsi;         // the class of the text that follows
    CharClass associatedTarget = LowAnsi; // the class the next \a... words describe
    AssociatedFormat associated[CharClassCount];
};

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's \ansicpg
};

// clang-format off
enum class Word {
    Rtf, Ansi, AnsiCodePage, Pc, Pca, Mac, DefaultFont,
    FontTable, ColorTable, SkipDestination,
    Font, FontCharset, CodePage, Red, Green, Blue,
    FontSize, Bold, Italic, Underline, UnderlineOff, Strike, Hidden, Colour, Highlight,
    Super, Sub, NoSuperSub, Plain,
    Pard, Left, Centre, Right, Justify,
    Par, Line, Tab, Cell, UnicodeSkip, Unicode, Binary, Character,
    StyleSheet, Style, BasedOn, OtherStyle,
    RowDefaults, CellEdge, InTable, Row,
    LowChars, HighChars, DoubleChars, RtlChars, LtrChars,
    AssocFont, AssocSize, AssocBold, AssocItalic,
};
// clang-format on

struct WordInfo {
    Word word;
    char16_t character = 0; // for Word::Character
};

const std::unordered_map<std::string_view, WordInfo>& wordTable()
{
    static const std::unordered_map<std::string_view, WordInfo> table = [] {
        std::unordered_map<std::string_view, WordInfo> t = {
            {"rtf", {Word::Rtf}},
            {"ansi", {Word::Ansi}},
            {"ansicpg", {Word::AnsiCodePage}},
            {"pc", {Word::Pc}},
            {"pca", {Word::Pca}},
            {"mac", {Word::Mac}},
            {"deff", {Word::DefaultFont}},
            {"fonttbl", {Word::FontTable}},
            {"colortbl", {Word::ColorTable}},
            {"f", {Word::Font}},
            {"fcharset", {Word::FontCharset}},
            {"cpg", {Word::CodePage}},
            {"red", {Word::Red}},
            {"green", {Word::Green}},
            {"blue", {Word::Blue}},
            {"fs", {Word::FontSize}},
            {"b", {Word::Bold}},
            {"i", {Word::Italic}},
            {"ulnone", {Word::UnderlineOff}},
            {"strike", {Word::Strike}},
            {"striked", {Word::Strike}},
            {"v", {Word::Hidden}},
            {"cf", {Word::Colour}},
            {"highlight", {Word::Highlight}},
            {"cb", {Word::Highlight}},
            {"super", {Word::Super}},
            {"sub", {Word::Sub}},
            {"nosupersub", {Word::NoSuperSub}},
            {"plain", {Word::Plain}},
            {"pard", {Word::Pard}},
            {"ql", {Word::Left}},
            {"qc", {Word::Centre}},
            {"qr", {Word::Right}},
            {"qj", {Word::Justify}},
            {"par", {Word::Par}},
            {"sect", {Word::Par}},
            {"page", {Word::Par}},
            {"row", {Word::Row}},
            {"trowd", {Word::RowDefaults}},
            {"cellx", {Word::CellEdge}},
            {"intbl", {Word::InTable}},
            {"line", {Word::Line}},
            {"tab", {Word::Tab}},
            {"cell", {Word::Cell}},
            {"uc", {Word::UnicodeSkip}},
            {"u", {Word::Unicode}},
            {"bin", {Word::Binary}},
            {"stylesheet", {Word::StyleSheet}},
            {"s", {Word::Style}},
            {"sbasedon", {Word::BasedOn}},
            {"cs", {Word::OtherStyle}},
            {"ds", {Word::OtherStyle}},
            {"ts", {Word::OtherStyle}},
            {"loch", {Word::LowChars}},
            {"hich", {Word::HighChars}},
            {"dbch", {Word::DoubleChars}},
            {"rtlch", {Word::RtlChars}},
            {"ltrch", {Word::LtrChars}},
            {"af", {Word::AssocFont}},
            {"afs", {Word::AssocSize}},
            {"ab", {Word::AssocBold}},
            {"ai", {Word::AssocItalic}},
            {"emdash", {Word::Character, 0x2014}},
            {"endash", {Word::Character, 0x2013}},
            {"emspace", {Word::Character, 0x2003}},
            {"enspace", {Word::Character, 0x2002}},
            {"qmspace", {Word::Character, 0x2005}},
            {"bullet", {Word::Character, 0x2022}},
            {"lquote", {Word::Character, 0x2018}},
            {"rquote", {Word::Character, 0x2019}},
            {"ldblquote", {Word::Character, 0x201C}},
            {"rdblquote", {Word::Character, 0x201D}},
            {"zwj", {Word::Character, 0x200D}},
            {"zwnj", {Word::Character, 0x200C}},
            {"ltrmark", {Word::Character, 0x200E}},
            {"rtlmark", {Word::Character, 0x200F}},
        };
        // Every underline style reads as the one underline the editor has.
        for (const char* ul :
             {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
              "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
            t.emplace(ul, WordInfo{Word::Underline});
        // Groups whose content is never body text. Destinations marked with \* are skipped anyway.
        // clang-format off
        for (const char* dest : {
                 "info", "pict", "object", "themedata", "colorschememapping", "latentstyles",
                 "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator",
                 "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
                 "footnote", "annotation", "atnid", "atnauthor", "fldinst", "filetbl", "revtbl",
                 "pn", "pntxta", "pntxtb", "nonshppict", "shp", "shpinst", "sp", "xe", "tc", "template",
                 "author", "operator", "title", "subject", "comment", "company", "doccomm", "keywords",
                 "objdata", "bkmkstart", "bkmkend", "defchp", "defpap", "pgdsctbl", "protusertbl",
                 "fchars", "lchars", "background", "txe", "private", "buptim", "creatim", "printim",
                 "revtim", "userprops", "mmathPr"})
            t.emplace(dest, WordInfo{Word::SkipDestination});
        // clang-format on
        return t;
    }();
    return table;
}

// Control characters and object marks are never body text; the writer drops them too. This also
// drops the bytes code page 932 cannot decode, which ICU turns into U+001A, and evens out ICU's
// swapped control codes 0x1A, 0x1C and 0x7F.
void removeNonText(QString& text)
{
    text.removeIf([](QChar c) {
        return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n')) ||
               c.unicode() == 0x7F || c == QChar::ObjectReplacementCharacter;
    });
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class Reader
{
public:
    Reader(const QByteArray& data, QTextCursor& cursor, bool wholeDocument)
        : m_p(data.constData()), m_end(data.constData() + data.size()), m_cursor(cursor),
          m_wholeDocument(wholeDocument), m_tailFormat(cursor.blockFormat())
    {
    }

    void run();

private:
    void controlWord();
    void controlSymbol();
    void dispatch(std::string_view name, bool hasParam, int param);
    void textByte(char byte);
    bool keepEmbeddedGroup();

    int currentCodePage() const;
    void flushBytes();
    void flushText();
    void appendCharacter(QChar c);
    void startPendingBlock();
    void endParagraph(Qt::Alignment alignment, const QTextCharFormat& markFormat);
    void commitFont();
    QTextCharFormat charFormat() const;

    void pushGroup();
    // Returns false once the outermost group has closed.
    bool popGroup();
    // The style sheet's entries: one style per group; its name ends it.
    bool styleWord(Word word, bool on, int param);
    void commitStyle();
    void applyStyle(int number);
    // Tables: \trowd and \cellx define a row, \intbl paragraphs fill its cells, \cell ends one,
    // \row the row. Before anything lands, the cursor is put where the paragraph belongs: into the
    // table (made, or grown by a row, as needed) or after it.
    void placeCursorForParagraph();
    void endCell();

    const char* m_p;
    const char* m_end;
    QTextCursor& m_cursor;

    GroupState m_state;
    std::vector<GroupState> m_stack;
    int m_overflowDepth = 0;

    int m_ansiCodePage = kCodePageWestern;
    int m_defaultFont = -1;
    QHash<int, FontEntry> m_fonts;
    QList<QColor> m_colours; // entry 0 is the automatic colour when the table starts with ";"
    QHash<int, StyleEntry> m_styles;
    QList<int> m_rowEdges; // the \cellx of the row being defined, in twips
    QTextTable* m_table = nullptr;
    int m_row = 0, m_column = 0;
    bool m_rowEnded = false;
    int m_entryStyle = -1; // the style sheet entry being read, -1 for one that is not kept
    StyleEntry m_styleEntry;

    // The font table entry being read.
    int m_entryNumber = -1;
    int m_entryCodePage = 0;
    QString m_entryName;

    // Colour table entry being read.
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourGiven = false;

    QByteArray m_bytes; // code page bytes not yet decoded
    QString m_text;     // decoded text not yet inserted; all of it has the current format
    int m_skipFallback = 0;

    // Rich Edit ends every paragraph, the last one included, with \par: a paragraph break is only
    // made when more follows, so the final \par does not add an empty line, and a paste does not
    // restyle the paragraph it lands in unless it really breaks it.
    bool m_pendingBreak = false;
    Qt::Alignment m_pendingAlignment = Qt::AlignLeft;
    QTextCharFormat m_pendingMarkFormat;
    // Inserted into a paragraph, the last pasted paragraph is the tail of that paragraph and keeps
    // its format: its paragraph mark is the one that was there before.
    bool m_wholeDocument;
    QTextBlockFormat m_tailFormat;

    CodePages m_codePages;
};

void Reader::run()
{
    while (m_p < m_end && *m_p != '{')
        ++m_p;
    while (m_p < m_end) {
        const char c = *m_p++;
        switch (c) {
        case '{':
            if (!keepEmbeddedGroup())
                pushGroup();
            break;
        case '}':
            if (!popGroup()) {
                m_p = m_end;
                continue;
            }
            break;
        case '\\':
            controlWord();
            break;
        case '\r':
        case '\n':
        case '\0':
            break;
        case '\t':
            if (m_skipFallback > 0)
                --m_skipFallback;
            else
                appendCharacter(QLatin1Char('\t'));
            break;
        default:
            textByte(c);
            break;
        }
    }
    // Truncated input: what was read so far stands.
    flushText();
    if (m_table) {
        m_cursor.setPosition(m_table->lastPosition() + 1);
        m_table = nullptr;
    }
    if (m_wholeDocument) {
        if (m_pendingBreak)
            endParagraph(m_pendingAlignment, m_pendingMarkFormat);
        else
            endParagraph(m_state.alignment, charFormat());
    }
}

// A picture or object group in the text is kept whole, bytes and all, as one embedded object; the
// metafile twin Word writes right after a \shppict group goes with it.
bool Reader::keepEmbeddedGroup()
{
    const char* start = m_p - 1;
    const qsizetype available = m_end - start;
    if (m_state.destination != Destination::Text || m_overflowDepth > 0 ||
        !(isEmbeddedGroup(start, available) || isPictureTwin(start, available)))
        return false;
    qsizetype length = groupLength(start, available);
    qsizetype next = length;
    while (next < available && (start[next] == '\r' || start[next] == '\n' || start[next] == ' '))
        ++next;
    if (next < available && start[next] == '{' && isPictureTwin(start + next, available - next))
        length = next + groupLength(start + next, available - next);
    const QByteArray group(start, length);
    m_p = start + length;

    flushText();
    m_skipFallback = 0;
    placeCursorForParagraph();
    startPendingBlock();
    QTextDocument* document = m_cursor.document();
    const EmbeddedPicture shown = embeddedPicture(group);
    const QUrl name(QStringLiteral("marlune-rtf:") +
                    QString::fromLatin1(QCryptographicHash::hash(group, QCryptographicHash::Sha1).toHex()));
    document->addResource(QTextDocument::ImageResource, name, shown.image);
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(shown.width);
    format.setHeight(shown.height);
    format.setProperty(kRawGroupProperty, group);
    m_cursor.insertImage(format);
    return true;
}

void Reader::pushGroup()
{
    flushText();
    m_skipFallback = 0;
    if (m_stack.size() >= size_t(kMaxDepth)) {
        ++m_overflowDepth;
        return;
    }
    m_stack.push_back(m_state);
    if (m_state.destination == Destination::StyleSheet) {
        m_entryStyle = 0; // an entry without \s is style 0, the normal style
        m_styleEntry = StyleEntry();
    }
}

bool Reader::popGroup()
{
    flushText();
    m_skipFallback = 0;
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return true;
    }
    if (m_state.destination == Destination::FontTable)
        commitFont();
    if (m_state.destination == Destination::StyleSheet)
        commitStyle();
    if (m_stack.size() <= 1) {
        // The outermost group: its state stays, for the last paragraph's format.
        m_stack.clear();
        return false;
    }
    m_state = m_stack.back();
    m_stack.pop_back();
    return true;
}

void Reader::controlWord()
{
    if (m_p >= m_end)
        return;
    if (!isLetter(*m_p)) {
        controlSymbol();
        return;
    }
    const char* nameStart = m_p;
    while (m_p < m_end && isLetter(*m_p))
        ++m_p;
    // An overlong word is consumed whole and matches nothing.
    const std::string_view name =
        m_p - nameStart <= kMaxControlWordLength ? std::string_view(nameStart, size_t(m_p - nameStart)) : "";

    bool hasParam = false;
    long long value = 0;
    bool negative = false;
    if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    while (m_p < m_end && isDigit(*m_p)) {
        hasParam = true;
        value = std::min<long long>(value * 10 + (*m_p - '0'), INT_MAX);
        ++m_p;
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p;

    if (m_skipFallback > 0 && name != "bin") {
        --m_skipFallback;
        return;
    }
    dispatch(name, hasParam, int(negative ? -value : value));
}

void Reader::controlSymbol()
{
    const char c = *m_p++;
    if (c == '\'') {
        const int high = m_p < m_end ? hexValue(m_p[0]) : -1;
        const int low = m_p + 1 < m_end ? hexValue(m_p[1]) : -1;
        if (high < 0)
            return;
        m_p += low < 0 ? 1 : 2;
        if (low < 0)
            return;
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        // Not textByte: an escaped ";" is part of a font name, not its end.
        if (m_state.destination == Destination::Text || m_state.destination == Destination::FontTable)
            m_bytes.append(char(high * 16 + low));
        return;
    }
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        m_bytes.append(c);
        break;
    case '~':
        appendCharacter(QChar(0x00A0));
        break;
    case '-':
        appendCharacter(QChar(0x00AD));
        break;
    case '_':
        appendCharacter(QChar(0x2011));
        break;
    case '*':
        flushText();
        m_state.destination = Destination::Skip;
        break;
    case '\r':
    case '\n':
        dispatch("par", false, 0);
        break;
    case '\t':
        appendCharacter(QLatin1Char('\t'));
        break;
    default: // \| \: and other symbols carry no text
        break;
    }
}

void Reader::textByte(char byte)
{
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    switch (m_state.destination) {
    case Destination::Text:
        m_bytes.append(byte);
        break;
    case Destination::FontTable:
        if (byte == ';') {
            flushText();
            commitFont();
        } else {
            m_bytes.append(byte);
        }
        break;
    case Destination::StyleSheet:
        if (byte == ';')
            commitStyle();
        break;
    case Destination::ColorTable:
        if (byte == ';' && m_colours.size() < kMaxTableEntries) {
            m_colours.append(m_colourGiven ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colourGiven = false;
        }
        break;
    case Destination::Skip:
        break;
    }
}

void Reader::dispatch(std::string_view name, bool hasParam, int param)
{
    const auto& table = wordTable();
    const auto found = table.find(name);
    if (found == table.end())
        return; // \lang, \viewkind, \sa and the many others that change nothing we keep
    const bool on = !hasParam || param != 0;
    const Destination dest = m_state.destination;
    if (dest == Destination::StyleSheet && styleWord(found->second.word, on, param))
        return;

    switch (found->second.word) {
    case Word::Rtf:
        break;
    case Word::Ansi:
        m_ansiCodePage = kCodePageWestern;
        break;
    case Word::AnsiCodePage:
        if (hasParam && param > 0)
            m_ansiCodePage = param;
        break;
    case Word::Pc:
        m_ansiCodePage = 437;
        break;
    case Word::Pca:
        m_ansiCodePage = 850;
        break;
    case Word::Mac:
        m_ansiCodePage = 10000;
        break;
    case Word::DefaultFont:
        if (dest != Destination::Skip && hasParam)
            m_defaultFont = param;
        break;
    case Word::FontTable:
        if (dest != Destination::Skip) {
            flushText();
            m_state.destination = Destination::FontTable;
        }
        break;
    case Word::ColorTable:
        if (dest != Destination::Skip) {
            flushText();
            m_state.destination = Destination::ColorTable;
            m_colours.clear();
            m_colourGiven = false;
        }
        break;
    case Word::SkipDestination:
        flushText();
        m_state.destination = Destination::Skip;
        break;
    case Word::Font:
        flushText();
        if (dest == Destination::FontTable) {
            commitFont();
            m_entryNumber = param;
            m_entryCodePage = 0;
        } else {
            m_state.font = param;
        }
        break;
    case Word::FontCharset:
        if (dest == Destination::FontTable) {
            flushBytes();
            if (const int page = codePageForCharset(param))
                m_entryCodePage = page;
        }
        break;
    case Word::CodePage:
        if (dest == Destination::FontTable && param > 0) {
            flushBytes();
            m_entryCodePage = param;
        }
        break;
    case Word::Red:
    case Word::Green:
    case Word::Blue:
        if (dest == Destination::ColorTable) {
            const int v = std::clamp(param, 0, 255);
            (found->second.word == Word::Red     ? m_red
             : found->second.word == Word::Green ? m_green
                                                 : m_blue) = v;
            m_colourGiven = true;
        }
        break;
    case Word::FontSize:
        flushText();
        m_state.halfPoints = param > 0 ? std::min(param, kMaxHalfPoints) : -1;
        break;
    case Word::Bold:
        flushText();
        m_state.bold = on;
        break;
    case Word::Italic:
        flushText();
        m_state.italic = on;
        break;
    case Word::Underline:
        flushText();
        m_state.underline = on;
        break;
    case Word::UnderlineOff:
        flushText();
        m_state.underline = false;
        break;
    case Word::Strike:
        flushText();
        m_state.strike = on;
        break;
    case Word::Hidden:
        flushText();
        m_state.hidden = on;
        break;
    case Word::Colour:
        flushText();
        m_state.colour = param;
        break;
    case Word::Highlight:
        flushText();
        m_state.highlight = param;
        break;
    case Word::Super:
        flushText();
        m_state.vertical = on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal;
        break;
    case Word::Sub:
        flushText();
        m_state.vertical = on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal;
        break;
    case Word::NoSuperSub:
        flushText();
        m_state.vertical = QTextCharFormat::AlignNormal;
        break;
    case Word::Plain: {
        flushText();
        GroupState plain;
        plain.destination = m_state.destination;
        plain.alignment = m_state.alignment;
        plain.unicodeSkip = m_state.unicodeSkip;
        m_state = plain;
        // A paragraph without a style has the normal style.
        if (plain.destination == Destination::Text)
            applyStyle(0);
        break;
    }
    case Word::Pard:
        flushText();
        m_state.alignment = Qt::AlignLeft;
        m_state.inTable = false;
        break;
    case Word::Left:
        m_state.alignment = Qt::AlignLeft;
        break;
    case Word::Centre:
        m_state.alignment = Qt::AlignHCenter;
        break;
    case Word::Right:
        m_state.alignment = Qt::AlignRight;
        break;
    case Word::Justify:
        m_state.alignment = Qt::AlignJustify;
        break;
    case Word::Par:
        if (dest == Destination::Text) {
            flushText();
            placeCursorForParagraph();
            startPendingBlock();
            m_pendingBreak = true;
            m_pendingAlignment = m_state.alignment;
            m_pendingMarkFormat = charFormat();
        }
        break;
    case Word::Line:
        appendCharacter(QChar::LineSeparator);
        break;
    case Word::Tab:
        appendCharacter(QLatin1Char('\t'));
        break;
    case Word::Cell:
        if (dest != Destination::Text)
            break;
        flushText();
        if (m_state.inTable || m_table)
            endCell();
        else
            appendCharacter(QLatin1Char('\t')); // a cell outside any table: as a tab, as before
        break;
    case Word::RowDefaults:
        flushText();
        m_rowEdges.clear();
        break;
    case Word::CellEdge:
        if (hasParam && m_rowEdges.size() < 63)
            m_rowEdges.append(param);
        break;
    case Word::InTable:
        flushText();
        m_state.inTable = true;
        break;
    case Word::Row:
        if (dest == Destination::Text) {
            flushText();
            if (m_table) {
                m_rowEnded = true;
                m_pendingBreak = false;
            } else {
                dispatch("par", false, 0); // a row without cells read as a table: one paragraph
            }
        }
        break;
    case Word::Character:
        appendCharacter(QChar(found->second.character));
        break;
    case Word::UnicodeSkip:
        m_state.unicodeSkip = std::clamp(param, 0, 255);
        break;
    case Word::Unicode: {
        if (!hasParam)
            break;
        // Values above 32767 are written as negative numbers.
        const int unit = param < 0 ? param + 65536 : param;
        appendCharacter(unit >= 1 && unit <= 0xFFFF ? QChar(char16_t(unit))
                                                    : QChar(QChar::ReplacementCharacter));
        m_skipFallback = m_state.unicodeSkip;
        break;
    }
    case Word::Binary:
        // Raw bytes (pictures): never text, and they may contain braces.
        if (hasParam && param > 0)
            m_p += std::min<ptrdiff_t>(param, m_end - m_p);
        break;
    case Word::StyleSheet:
        if (dest != Destination::Skip) {
            flushText();
            m_state.destination = Destination::StyleSheet;
        }
        break;
    case Word::Style:
        if (dest == Destination::Text && hasParam) {
            flushText();
            applyStyle(param);
        }
        break;
    case Word::BasedOn:
    case Word::OtherStyle:
        break;
    case Word::LowChars:
    case Word::HighChars:
    case Word::DoubleChars:
        flushText();
        m_state.runClass = found->second.word == Word::LowChars    ? LowAnsi
                           : found->second.word == Word::HighChars ? HighAnsi
                                                                   : DoubleByte;
        m_state.associatedTarget = m_state.runClass;
        break;
    case Word::RtlChars:
        m_state.associatedTarget = RightToLeft;
        break;
    case Word::LtrChars:
        m_state.associatedTarget = m_state.runClass;
        break;
    case Word::AssocFont:
    case Word::AssocSize:
    case Word::AssocBold:
    case Word::AssocItalic: {
        flushText();
        AssociatedFormat& a = m_state.associated[m_state.associatedTarget];
        if (found->second.word == Word::AssocFont)
            a.font = param;
        else if (found->second.word == Word::AssocSize)
            a.halfPoints = param > 0 ? std::min(param, kMaxHalfPoints) : -1;
        else if (found->second.word == Word::AssocBold)
            a.bold = on;
        else
            a.italic = on;
        break;
    }
    }
}

bool Reader::styleWord(Word word, bool on, int param)
{
    switch (word) {
    case Word::Style:
        m_entryStyle = param;
        return true;
    case Word::OtherStyle: // character, section and table styles carry no paragraph's format
        m_entryStyle = -1;
        return true;
    case Word::BasedOn:
        m_styleEntry.basedOn = param;
        return true;
    case Word::FontSize:
        m_styleEntry.halfPoints = param > 0 ? std::min(param, kMaxHalfPoints) : -1;
        return true;
    case Word::Bold:
        m_styleEntry.bold = on;
        return true;
    case Word::Italic:
        m_styleEntry.italic = on;
        return true;
    case Word::SkipDestination:
        return false; // a destination inside an entry is skipped as anywhere
    default:
        return true; // nothing else of a style is kept, and none of it is text
    }
}

void Reader::placeCursorForParagraph()
{
    if (m_state.inTable) {
        if (!m_table) {
            // The paragraph before the table ends here; the table's frame is the break.
            if (m_pendingBreak) {
                endParagraph(m_pendingAlignment, m_pendingMarkFormat);
                m_pendingBreak = false;
            }
            const int columns = std::max<int>(1, int(m_rowEdges.size()));
            QTextTableFormat format;
            format.setCellPadding(2);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            QList<QTextLength> widths;
            for (int i = 0, left = 0; i < m_rowEdges.size(); ++i) {
                // Twips to pixels at 96 dots an inch, as the editor shows them.
                widths.append(
                    QTextLength(QTextLength::FixedLength, std::max(1, m_rowEdges[i] - left) / 15.0));
                left = m_rowEdges[i];
            }
            if (!widths.isEmpty())
                format.setColumnWidthConstraints(widths);
            m_table = m_cursor.insertTable(1, columns, format);
            m_row = m_column = 0;
            m_rowEnded = false;
        } else if (m_rowEnded) {
            m_table->appendRows(1);
            ++m_row;
            m_column = 0;
            m_cursor = m_table->cellAt(m_row, 0).firstCursorPosition();
            m_rowEnded = false;
        }
        return;
    }
    if (m_table) {
        // The first paragraph after the table goes into the block that follows it.
        m_cursor.setPosition(m_table->lastPosition() + 1);
        m_table = nullptr;
        m_pendingBreak = false;
    }
}

void Reader::endCell()
{
    placeCursorForParagraph();
    // The cell's last paragraph has no break after it.
    if (m_pendingBreak) {
        endParagraph(m_pendingAlignment, m_pendingMarkFormat);
        m_pendingBreak = false;
    } else {
        endParagraph(m_state.alignment, charFormat());
    }
    if (!m_table)
        return;
    if (m_column + 1 < m_table->columns()) {
        ++m_column;
        m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
    }
    // Cells beyond the row's definition keep their text in its last cell.
}

void Reader::commitStyle()
{
    if (m_entryStyle >= 0 && m_styles.size() < kMaxTableEntries)
        m_styles.insert(m_entryStyle, m_styleEntry);
    m_entryStyle = -1; // the group's end after the name commits nothing more
    m_styleEntry = StyleEntry();
}

// \sN: the paragraph's style gives the formatting its text starts with (writers such as LibreOffice
// give a run only what differs from it), through the styles it is based on.
void Reader::applyStyle(int number)
{
    StyleEntry merged;
    for (int depth = 0; depth < 16 && m_styles.contains(number); ++depth) {
        const StyleEntry& e = m_styles[number];
        if (merged.halfPoints < 0)
            merged.halfPoints = e.halfPoints;
        if (merged.bold < 0)
            merged.bold = e.bold;
        if (merged.italic < 0)
            merged.italic = e.italic;
        if (e.basedOn == number)
            break;
        number = e.basedOn;
    }
    if (merged.halfPoints > 0)
        m_state.halfPoints = merged.halfPoints;
    if (merged.bold >= 0)
        m_state.bold = merged.bold;
    if (merged.italic >= 0)
        m_state.italic = merged.italic;
}

int Reader::currentCodePage() const
{
    int page = 0;
    if (m_state.destination == Destination::FontTable) {
        page = m_entryCodePage;
    } else {
        const auto it = m_fonts.constFind(m_state.font >= 0 ? m_state.font : m_defaultFont);
        if (it != m_fonts.constEnd())
            page = it->codePage;
    }
    return page ? page : m_ansiCodePage;
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    m_text += m_codePages.decode(currentCodePage(), m_bytes);
    m_bytes.clear();
}

void Reader::appendCharacter(QChar c)
{
    flushBytes();
    if (m_state.destination == Destination::Text || m_state.destination == Destination::FontTable)
        m_text += c;
}

void Reader::flushText()
{
    flushBytes();
    if (m_text.isEmpty())
        return;
    if (m_state.destination == Destination::FontTable) {
        m_entryName += m_text;
    } else if (m_state.destination == Destination::Text && !m_state.hidden) {
        removeNonText(m_text);
        placeCursorForParagraph();
        startPendingBlock();
        m_cursor.insertText(m_text, charFormat());
    }
    m_text.clear();
}

void Reader::startPendingBlock()
{
    if (!m_pendingBreak)
        return;
    endParagraph(m_pendingAlignment, m_pendingMarkFormat);
    m_cursor.insertBlock(m_tailFormat);
    m_pendingBreak = false;
}

// Paragraph properties in force at a paragraph's end belong to that paragraph; an empty line keeps
// the character format of its paragraph mark, which is what the next typed text takes.
void Reader::endParagraph(Qt::Alignment alignment, const QTextCharFormat& markFormat)
{
    QTextBlockFormat block = m_cursor.blockFormat();
    if ((block.alignment() & Qt::AlignHorizontal_Mask) != alignment) {
        block.setAlignment(alignment);
        m_cursor.setBlockFormat(block);
    }
    if (m_cursor.block().length() == 1)
        m_cursor.setBlockCharFormat(markFormat);
}

void Reader::commitFont()
{
    flushText();
    const QString name = m_entryName.trimmed();
    if (m_entryNumber >= 0 && (m_fonts.size() < kMaxTableEntries || m_fonts.contains(m_entryNumber)))
        m_fonts.insert(m_entryNumber, FontEntry{name, m_entryCodePage});
    m_entryName.clear();
    m_entryNumber = -1;
    m_entryCodePage = 0;
}

QTextCharFormat Reader::charFormat() const
{
    QTextCharFormat format;
    // A run marked as high-ANSI or double-byte text takes the associated properties of its class
    // where they are given.
    const AssociatedFormat none;
    const AssociatedFormat& a = m_state.runClass == LowAnsi ? none : m_state.associated[m_state.runClass];
    int fontNumber = m_state.font >= 0 ? m_state.font : m_defaultFont;
    if (a.font >= 0 && m_fonts.contains(a.font))
        fontNumber = a.font;
    const auto font = m_fonts.constFind(fontNumber);
    if (font != m_fonts.constEnd() && !font->name.isEmpty())
        format.setFontFamilies({font->name});
    // Without a size, the normal style's (style 0) is the document's default.
    int halfPoints = a.halfPoints > 0 ? a.halfPoints : m_state.halfPoints;
    if (halfPoints <= 0 && m_styles.contains(0))
        halfPoints = m_styles[0].halfPoints;
    if (halfPoints > 0)
        format.setFontPointSize(halfPoints / 2.0);
    format.setFontWeight((a.bold >= 0 ? a.bold != 0 : m_state.bold) ? QFont::Bold : QFont::Normal);
    format.setFontItalic(a.italic >= 0 ? a.italic != 0 : m_state.italic);
    format.setFontUnderline(m_state.underline);
    format.setFontStrikeOut(m_state.strike);
    if (m_state.colour > 0 && m_state.colour < m_colours.size() && m_colours[m_state.colour].isValid())
        format.setForeground(m_colours[m_state.colour]);
    if (m_state.highlight > 0 && m_state.highlight < m_colours.size() &&
        m_colours[m_state.highlight].isValid())
        format.setBackground(m_colours[m_state.highlight]);
    if (m_state.vertical != QTextCharFormat::AlignNormal)
        format.setVerticalAlignment(m_state.vertical);
    return format;
}

bool looksLikeRtf(const QByteArray& data)
{
    return data.trimmed().startsWith("{\\rtf");
}

void insertPlainText(const QByteArray& data, QTextCursor& cursor)
{
    CodePages pages;
    QString text = pages.decode(kCodePageJapanese, data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    removeNonText(text);
    cursor.insertText(text);
}

bool insertInto(const QByteArray& rtf, QTextCursor& cursor, bool wholeDocument)
{
    if (!looksLikeRtf(rtf)) {
        insertPlainText(rtf, cursor);
        return false;
    }
    Reader(rtf, cursor, wholeDocument).run();
    return true;
}

} // namespace

bool readRtf(const QByteArray& rtf, QTextDocument* document)
{
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    const bool ok = insertInto(rtf, cursor, true);
    document->setUndoRedoEnabled(undo);
    return ok;
}

bool insertRtf(const QByteArray& rtf, QTextCursor& cursor)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const bool ok = insertInto(rtf, cursor, false);
    cursor.endEditBlock();
    return ok;
}

} // namespace rtf
