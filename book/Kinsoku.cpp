#include "book/Kinsoku.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace book
{
namespace
{
constexpr char32_t kNoStart[] = {
    U'）', U'〕', U'］', U'｝', U'〉', U'》', U'」', U'』', U'】', U'〙', U'〗', U'〟', U'’',  U'”',  U'｠',
    U'»',  U')',  U']',  U'}',  U'、', U'。', U'，', U'．', U',',  U'.',  U'・', U'：', U'；', U'？', U'！',
    U':',  U';',  U'?',  U'!',  U'‼',  U'⁇',  U'⁈',  U'⁉',  U'ゝ', U'ゞ', U'ヽ', U'ヾ', U'々', U'〻', U'ー',
    U'‐',  U'゠', U'–',  U'〜', U'～', U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ', U'ゃ', U'ゅ', U'ょ', U'ゎ',
    U'ゕ', U'ゖ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ', U'ョ', U'ヮ', U'ヵ', U'ヶ', U'｡',
    U'｣',  U'､',  U'･',  U'ｰ',  U'ｧ',  U'ｨ',  U'ｩ',  U'ｪ',  U'ｫ',  U'ｬ',  U'ｭ',  U'ｮ',  U'ｯ',  U'゛', U'゜'};
constexpr char32_t kNoEnd[] = {U'（', U'〔', U'［', U'｛', U'〈', U'《', U'「', U'『', U'【', U'〘',
                               U'〖', U'〝', U'‘',  U'“',  U'｟', U'«',  U'(',  U'[',  U'{',  U'｢'};

char32_t CodeAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

// The start of the character before position `i`.
qsizetype Before(const QString& text, qsizetype i)
{
    if (i >= 2 && text.at(i - 1).isLowSurrogate() && text.at(i - 2).isHighSurrogate())
        return i - 2;
    return i - 1;
}

// Whether a line break at `i` (between the character before it and the one at it) breaks a rule.
bool BreakViolates(const QString& text, qsizetype i)
{
    return CannotStartLine(CodeAt(text, i)) || CannotEndLine(CodeAt(text, Before(text, i)));
}

// Moves the first faulty wrap of the block, if any; true when the text changed.
bool MoveOneBreak(QTextBlock block)
{
    const QTextLayout* lines = block.layout();
    if (!lines)
        return false;
    const QString text = block.text();
    for (int i = 1; i < lines->lineCount(); ++i) {
        const qsizetype lineStart = lines->lineAt(i - 1).textStart();
        const qsizetype start = lines->lineAt(i).textStart();
        if (start <= lineStart || start >= text.size() || text.at(start - 1) == QChar::LineSeparator)
            continue; // a break the writer made is theirs
        if (!BreakViolates(text, start))
            continue;
        qsizetype at = Before(text, start);
        while (at > lineStart && BreakViolates(text, at))
            at = Before(text, at);
        if (at <= lineStart)
            continue; // the whole line is made of such characters: nothing better exists
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + int(at));
        cursor.insertText(QString(QChar::LineSeparator));
        return true;
    }
    return false;
}
} // namespace

bool CannotStartLine(char32_t c)
{
    return std::find(std::begin(kNoStart), std::end(kNoStart), c) != std::end(kNoStart) ||
           (c >= U'ㇰ' && c <= U'ㇿ'); // small katakana for Ainu
}

bool CannotEndLine(char32_t c)
{
    return std::find(std::begin(kNoEnd), std::end(kNoEnd), c) != std::end(kNoEnd);
}

int ApplyKinsoku(QTextDocument& doc)
{
    int moved = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        doc.documentLayout()->blockBoundingRect(block); // lays the block out
        // Each move adds a break the layout keeps, so a block ends after at most one move a line.
        for (int guard = 0; guard < 10000 && MoveOneBreak(block); ++guard) {
            ++moved;
            doc.documentLayout()->blockBoundingRect(block);
        }
    }
    return moved;
}

QStringList BreakLines(const QString& text, const QFont& font, qreal width)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(width);
    doc.setPlainText(text);
    ApplyKinsoku(doc);
    QStringList out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        const QString t = block.text();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            QString line = t.mid(lines->lineAt(i).textStart(), lines->lineAt(i).textLength());
            line.remove(QChar::LineSeparator);
            out << line;
        }
    }
    return out;
}
} // namespace book
