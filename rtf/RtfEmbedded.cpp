/*
 * Works on the raw bytes of RTF groups that hold pictures or objects. It finds where a group ends,
 * tells its sort from its first control word, and turns its first \pict into an image with a size
 * in pixels, drawing a crossed box when nothing can be decoded. The scanners share one
 * control-word reader, so they step over escapes alike. The functions that take a group expect
 * data[0] to be its opening brace.
 */
#include "rtf/RtfEmbedded.h"

#include <QPainter>

#include <algorithm>
#include <string_view>

namespace rtf
{
namespace
{

constexpr double kTwipsPerPixel = 15.0; // 1440 twips an inch, 96 pixels an inch
constexpr int kPlaceholderSide = 48;
constexpr int kMaxSide = 4000;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct Token {
    std::string_view word; // empty for anything else
    bool hasParam = false;
    long long param = 0;
};

// Reads a control word at data[i] (a backslash); i ends after it and its delimiting space.
Token readControlWord(const char* data, qsizetype size, qsizetype& i)
{
    Token t;
    ++i;
    const qsizetype start = i;
    while (i < size && isLetter(data[i]))
        ++i;
    t.word = std::string_view(data + start, size_t(i - start));
    if (t.word.empty()) {
        if (i < size)
            ++i; // a control symbol: \{ \} \\ \* and the like
        // The two hex digits of \'hh belong to the symbol; left behind, readPict would take them
        // for picture data.
        if (i < size && data[i - 1] == '\'')
            i = std::min(size, i + 2);
        return t;
    }
    bool negative = false;
    // A minus sign counts only when a digit follows; otherwise it stays in the text.
    if (i + 1 < size && data[i] == '-' && isDigit(data[i + 1])) {
        negative = true;
        ++i;
    }
    while (i < size && isDigit(data[i])) {
        t.hasParam = true;
        // Capping at 2^40 keeps the next multiplication by ten within long long, while the
        // remaining digits are still consumed.
        t.param = std::min<long long>(t.param * 10 + (data[i] - '0'), 1LL << 40);
        ++i;
    }
    if (negative)
        t.param = -t.param;
    // Only one space belongs to the word. After \bin the next byte is already data, even if it is
    // a space too.
    if (i < size && data[i] == ' ')
        ++i;
    return t;
}

// The first control word of the group at data[0], after an optional \*.
std::string_view firstWord(const char* data, qsizetype size)
{
    qsizetype i = 1;
    while (i < size && (data[i] == '\r' || data[i] == '\n' || data[i] == ' '))
        ++i;
    if (i + 1 < size && data[i] == '\\' && data[i + 1] == '*') {
        i += 2;
        while (i < size && (data[i] == '\r' || data[i] == '\n' || data[i] == ' '))
            ++i;
    }
    if (i >= size || data[i] != '\\')
        return {};
    return readControlWord(data, size, i).word;
}

struct PictureData {
    QByteArray bytes;
    const char* format = nullptr;            // "PNG", "JPEG" or none
    long long goalWidth = 0, goalHeight = 0; // twips
    long long scaleX = 100, scaleY = 100;
};

// Parses the \pict group at data[0].
PictureData readPict(const char* data, qsizetype size)
{
    PictureData picture;
    int depth = 0;
    int high = -1;
    for (qsizetype i = 0; i < size;) {
        const char c = data[i];
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            if (--depth == 0)
                break;
            ++i;
        } else if (c == '\\') {
            const Token t = readControlWord(data, size, i);
            // Depth 1 is the \pict group itself; words in nested groups do not describe this
            // picture.
            if (depth != 1)
                continue;
            if (t.word == "pngblip")
                picture.format = "PNG";
            else if (t.word == "jpegblip")
                picture.format = "JPEG";
            else if (t.word == "picwgoal" && t.hasParam)
                picture.goalWidth = t.param;
            else if (t.word == "pichgoal" && t.hasParam)
                picture.goalHeight = t.param;
            else if (t.word == "picscalex" && t.hasParam)
                picture.scaleX = t.param;
            else if (t.word == "picscaley" && t.hasParam)
                picture.scaleY = t.param;
            else if (t.word == "bin" && t.hasParam && t.param > 0) {
                const qsizetype n = qsizetype(std::min<long long>(t.param, size - i));
                picture.bytes.append(data + i, n);
                i += n;
            }
        } else {
            if (depth == 1) {
                const int v = hexValue(c);
                // Line breaks and other non-hex characters give -1 and leave a pending high digit
                // alone, so "8", a line break and "f" still make the byte 0x8F.
                if (v >= 0) {
                    if (high < 0) {
                        high = v;
                    } else {
                        picture.bytes.append(char(high * 16 + v));
                        high = -1;
                    }
                }
            }
            ++i;
        }
    }
    return picture;
}

// The offset of the first \pict group inside the group, or -1.
qsizetype findPict(const QByteArray& group)
{
    for (qsizetype at = group.indexOf("{\\pict"); at >= 0; at = group.indexOf("{\\pict", at + 1)) {
        // Six characters make up "{\pict"; a letter right after them means a longer control word
        // that merely begins the same way.
        const qsizetype after = at + 6;
        if (after >= group.size() || !isLetter(group[after]))
            return at;
    }
    return -1;
}

QImage placeholder(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&image);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, width - 1, height - 1);
    painter.drawLine(0, 0, width - 1, height - 1);
    painter.drawLine(0, height - 1, width - 1, 0);
    return image;
}

} // namespace

// The length includes the closing brace. A group that is never closed runs to the end of the data.
qsizetype groupLength(const char* data, qsizetype size)
{
    int depth = 0;
    for (qsizetype i = 0; i < size;) {
        const char c = data[i];
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            ++i;
            if (--depth == 0)
                return i;
        } else if (c == '\\') {
            const Token t = readControlWord(data, size, i);
            // Raw \bin bytes may contain braces and backslashes, so they are jumped over by their
            // stated length, limited to what is left.
            if (t.word == "bin" && t.hasParam && t.param > 0)
                i += qsizetype(std::min<long long>(t.param, size - i));
        } else {
            ++i;
        }
    }
    return size;
}

bool isEmbeddedGroup(const char* data, qsizetype size)
{
    const std::string_view word = firstWord(data, size);
    return word == "pict" || word == "object" || word == "shppict";
}

bool isPictureTwin(const char* data, qsizetype size)
{
    return firstWord(data, size) == "nonshppict";
}

EmbeddedPicture embeddedPicture(const QByteArray& group)
{
    EmbeddedPicture shown;
    PictureData picture;
    const qsizetype at = findPict(group);
    if (at >= 0)
        picture = readPict(group.constData() + at, group.size() - at);
    // Without a PNG or JPEG mark the bytes are not decoded, and the image stays null until the
    // placeholder replaces it.
    if (picture.format)
        shown.image = QImage::fromData(picture.bytes, picture.format);
    // The stated size wins over the image's own: a goal of 1440 twips at 50 percent gives 720
    // twips, or 48 pixels. A scale of zero or less counts as 1 percent.
    if (picture.goalWidth > 0 && picture.goalHeight > 0) {
        shown.width = picture.goalWidth * std::max(1LL, picture.scaleX) / 100.0 / kTwipsPerPixel;
        shown.height = picture.goalHeight * std::max(1LL, picture.scaleY) / 100.0 / kTwipsPerPixel;
    } else if (!shown.image.isNull()) {
        shown.width = shown.image.width();
        shown.height = shown.image.height();
    } else {
        shown.width = shown.height = kPlaceholderSide;
    }
    shown.width = std::clamp(shown.width, 1.0, double(kMaxSide));
    shown.height = std::clamp(shown.height, 1.0, double(kMaxSide));
    // The placeholder takes the size worked out above, so a picture that cannot be decoded still
    // fills its stated space.
    if (shown.image.isNull())
        shown.image = placeholder(std::max(2, qRound(shown.width)), std::max(2, qRound(shown.height)));
    return shown;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace rtf
