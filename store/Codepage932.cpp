#include "store/Codepage932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace
{
// ICU knows Windows-31J under this name; it maps the NEC and IBM extensions and the
// Microsoft forms of ～ and －, unlike plain Shift_JIS.
constexpr const char* kCodec = "windows-31j";
} // namespace

QByteArray ToCp932(const QString& text)
{
    QStringEncoder whole(kCodec, QStringConverter::Flag::Stateless);
    QByteArray out = whole.encode(text);
    if (!whole.hasError())
        return out;
    // Some character has no mapping: convert one code point at a time so that exactly that one
    // becomes '?' rather than the codec's own substitute.
    out.clear();
    for (qsizetype i = 0; i < text.size();) {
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
    QStringDecoder decoder(kCodec, QStringConverter::Flag::Stateless);
    return decoder.decode(nul < 0 ? bytes : bytes.left(nul));
}
