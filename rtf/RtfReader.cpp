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

enum class Destination { Text, FontTable, ColorTable, Skip };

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
    int unicodeSkip = 1; // \uc: fallback characters that follow each \u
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
            {"row", {Word::Par}},
            {"line", {Word::Line}},
            {"tab", {Word::Tab}},
            {"cell", {Word::Cell}},
            {"uc", {Word::UnicodeSkip}},
            {"u", {Word::Unicode}},
            {"bin", {Word::Binary}},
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
                 "stylesheet", "info", "pict", "object", "themedata", "colorschememapping", "latentstyles",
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
        break;
    }
    case Word::Pard:
        flushText();
        m_state.alignment = Qt::AlignLeft;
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
    case Word::Cell:
        appendCharacter(QLatin1Char('\t'));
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
    }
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
    const auto font = m_fonts.constFind(m_state.font >= 0 ? m_state.font : m_defaultFont);
    if (font != m_fonts.constEnd() && !font->name.isEmpty())
        format.setFontFamilies({font->name});
    if (m_state.halfPoints > 0)
        format.setFontPointSize(m_state.halfPoints / 2.0);
    format.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(m_state.italic);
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
