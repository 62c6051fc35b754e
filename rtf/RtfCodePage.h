// Windows code pages as RTF uses them: the font charset that selects one, and a cached codec per page.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>

namespace rtf
{

constexpr int kCodePageJapanese = 932;
constexpr int kCodePageWestern = 1252;
constexpr int kCharsetJapanese = 128;

// The code page a \fcharset value stands for, or 0 when the charset leaves it to \ansicpg.
int codePageForCharset(int charset);

// Decoders and encoders for Windows code pages, created once per page and reused.
class CodePages
{
public:
    CodePages();
    ~CodePages();
    CodePages(const CodePages&) = delete;
    CodePages& operator=(const CodePages&) = delete;

    QString decode(int codePage, const QByteArray& bytes);
    // The bytes of one character (one code point, possibly a surrogate pair) in the code page, or an
    // empty array when the page cannot carry it both ways.
    QByteArray encodeExactly(int codePage, QStringView character);

private:
    struct Codec;
    Codec& codec(int codePage);
    std::map<int, Codec> m_codecs;
};

} // namespace rtf
