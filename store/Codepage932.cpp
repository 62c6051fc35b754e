#include "store/Codepage932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace
{
// ICU knows Windows-31J under this name; it maps the NEC and IBM extensions and the
// Microsoft forms of ～ and －, unlike plain Shift_JIS.
constexpr const char* kCodec = "windows-31j";

// Printable ASCII other than \ and ~ is the same in code page 932: such texts (and empty ones) need
// no codec, whose first use loads the ICU conversion tables - most of a short command's start-up.
template <typename Char> bool PlainAscii(const Char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] < 0x20 || p[i] > 0x7D || p[i] == 0x5C)
            return false;
    return true;
}
} // namespace

const char* WindowsForm(char16_t c)
{
    // Windows converts these to the code page's look-alikes (the JIS forms its table decodes as
    // ～ ∥ － ￠ ￡ ￢); ICU's table has no entry for them. 〜 and − are what input methods here type.
    switch (c) {
    case 0x301C:
        return "\x81\x60"; // 〜 wave dash
    case 0x2016:
        return "\x81\x61"; // ‖ double vertical line
    case 0x2212:
        return "\x81\x7C"; // − minus sign
    case 0x00A2:
        return "\x81\x91"; // ¢
    case 0x00A3:
        return "\x81\x92"; // £
    case 0x00AC:
        return "\x81\xCA"; // ¬
    default:
        return nullptr;
    }
}

QByteArray ToCp932(const QString& text)
{
    if (PlainAscii(text.utf16(), text.size()))
        return text.toLatin1();
    QStringEncoder whole(kCodec, QStringConverter::Flag::Stateless);
    QByteArray out = whole.encode(text);
    if (!whole.hasError())
        return out;
    // Some character has no mapping: convert one code point at a time so that exactly that one
    // becomes '?' rather than the codec's own substitute.
    out.clear();
    for (qsizetype i = 0; i < text.size();) {
        if (const char* windows = WindowsForm(text.at(i).unicode())) {
            out += windows;
            ++i;
            continue;
        }
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QStringEncoder one(kCodec, QStringConverter::Flag::Stateless);
        const QByteArray bytes = one.encode(QStringView(text).mid(i, len));
        out += one.hasError() ? QByteArray("?") : bytes;
        i += len;
    }
    return out;
}

QString FromCp932(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray used = nul < 0 ? bytes : bytes.left(nul);
    if (PlainAscii(reinterpret_cast<const uint8_t*>(used.constData()), used.size()))
        return QString::fromLatin1(used);
    QStringDecoder decoder(kCodec, QStringConverter::Flag::Stateless);
    return decoder.decode(nul < 0 ? bytes : bytes.left(nul));
}
