/*
 * Packs attachments for drag or clipboard and reads them back. Each attachment is extracted to its
 * own folder, and those that yield a file add one URL and one 16-byte record, so both lists stay
 * in step. AttachmentRefsOf turns such records back into references.
 */
#include "platform/AttachmentMime.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <cstdint>

const QString kAttachmentInternalFormat = QStringLiteral("MarluneInternalFormat");

namespace
{
void Put32(QByteArray& out, int value)
{
    // Lowest byte first: 2024 (0x07E8) is stored as E8 07 00 00.
    for (int b = 0; b < 4; ++b)
        out.append(char(uint32_t(value) >> (8 * b)));
}

int Get32(const QByteArray& in, qsizetype at)
{
    uint32_t v = 0;
    // The cast to uint8_t keeps a byte of 0x80 or above from sign-extending over the higher bytes.
    for (int b = 0; b < 4; ++b)
        v |= uint32_t(uint8_t(in.at(at + b))) << (8 * b);
    return int32_t(v);
}
} // namespace

QMimeData* MakeAttachmentMimeData(const QString& tempFolder, const std::vector<AttachmentRef>& refs,
                                  const std::function<bool(const AttachmentRef&, const QString&)>& extract)
{
    QList<QUrl> urls;
    QByteArray internal;
    for (const AttachmentRef& r : refs) {
        const QString key = QStringLiteral("%1%2%3")
                                .arg(r.year, 4, 10, QLatin1Char('0'))
                                .arg(r.month, 2, 10, QLatin1Char('0'))
                                .arg(r.day, 2, 10, QLatin1Char('0'));
        const QString folder = QDir(tempFolder).filePath(QStringLiteral("drag-%1-%2").arg(key).arg(r.number));
        // Files left by an earlier drag of the same attachment must go, or files.first() below
        // could offer one of them.
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder) || !extract(r, folder))
            continue;
        const QStringList files = QDir(folder).entryList(QDir::Files);
        if (files.isEmpty())
            continue;
        urls << QUrl::fromLocalFile(QDir(folder).filePath(files.first()));
        for (int v : {r.year, r.month, r.day, r.number})
            Put32(internal, v);
    }
    if (urls.isEmpty())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    mime->setData(kAttachmentInternalFormat, internal);
    return mime;
}

std::vector<AttachmentRef> AttachmentRefsOf(const QMimeData* mime)
{
    std::vector<AttachmentRef> refs;
    if (!mime || !mime->hasFormat(kAttachmentInternalFormat))
        return refs;
    const QByteArray data = mime->data(kAttachmentInternalFormat);
    // An incomplete record at the end is ignored: 40 bytes give two references.
    for (qsizetype at = 0; at + 16 <= data.size(); at += 16)
        refs.push_back({Get32(data, at), Get32(data, at + 4), Get32(data, at + 8), Get32(data, at + 12)});
    return refs;
}
