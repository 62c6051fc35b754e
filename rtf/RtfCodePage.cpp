#include "rtf/RtfCodePage.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace rtf
{

int codePageForCharset(int charset)
{
    switch (charset) {
    case 0: // ANSI
    case 2: // Symbol: Rich Edit reads its bytes as Western too
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default: // 1 = default charset, and anything unknown
        return 0;
    }
}

namespace
{
QByteArray codecName(int codePage)
{
    switch (codePage) {
    // ICU's windows-31j is Microsoft's 932 with the NEC and IBM rows (①, ～ at 0x8160, and so on),
    // which plain Shift_JIS lacks.
    case 932:
        return "windows-31j";
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 10000:
        return "macintosh";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}
} // namespace

struct CodePages::Codec {
    explicit Codec(int codePage) : decoder(codecName(codePage).constData(), QStringConverter::Flag::Stateless)
    {
        // An unknown page still yields text: every byte becomes the character of the same value.
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
    }
    QStringDecoder decoder;
    QHash<char32_t, QByteArray> encoded; // an empty value: the page cannot carry the character
};

CodePages::CodePages() = default;
CodePages::~CodePages() = default;

CodePages::Codec& CodePages::codec(int codePage)
{
    auto it = m_codecs.find(codePage);
    if (it == m_codecs.end())
        it = m_codecs.try_emplace(codePage, codePage).first;
    return it->second;
}

QString CodePages::decode(int codePage, const QByteArray& bytes)
{
    Codec& c = codec(codePage);
    c.decoder.resetState();
    return c.decoder.decode(bytes);
}

QByteArray CodePages::encodeExactly(int codePage, QStringView character)
{
    Codec& c = codec(codePage);
    const char32_t key = character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                               : char32_t(character[0].unicode());
    const auto cached = c.encoded.constFind(key);
    if (cached != c.encoded.constEnd())
        return *cached;

    // A fresh encoder for each new character: a failed one keeps its error (and ICU its state)
    // through resetState(), which would refuse every character after the first it cannot carry.
    QStringEncoder encoder(codecName(codePage).constData(), QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        encoder = QStringEncoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(character);
    // Best-fit mappings (¥ to a backslash, say) would come back as another character: refuse them.
    if (encoder.hasError() || bytes.isEmpty() || decode(codePage, bytes) != character)
        bytes.clear();
    c.encoded.insert(key, bytes);
    return bytes;
}

} // namespace rtf
