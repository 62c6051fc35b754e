/*
 * Turns picture bytes and files into the forms that can be stored, and tells by a name's extension
 * which files qualify. ShrinkPicture drives the largest path: it measures, decodes and scales a
 * picture, hands it to one of the two writers, then has CopyPictureMetadata complete the written
 * file. Pixels pass between the steps as QImage, and results leave as files at paths the caller
 * names. A write that fails midway removes its target, so a file left behind by a successful call
 * is complete.
 */
#include "store/Pictures.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QSet>

#include <png.h>
#include <webp/decode.h>

#include <cstring>

namespace
{
// Pictures larger than this are refused rather than decoded (a WebP can claim 16383 x 16383).
constexpr qint64 kMaxPixels = 100'000'000;

QString LowerExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    // QFile buffers, so a full disk may first show when close() flushes; the error is therefore
    // read after closing.
    if (!ok || f.error() != QFileDevice::NoError) {
        f.remove();
        return false;
    }
    return true;
}
} // namespace

bool IsPictureName(const QString& name)
{
    static const QSet<QString> always = {QStringLiteral("bmp"), QStringLiteral("dib"), QStringLiteral("jpg"),
                                         QStringLiteral("jpeg"), QStringLiteral("webp")};
    // Built once, on the first call; image plug-ins that appear later are not noticed.
    static const QSet<QString> withPlugins = [] {
        QSet<QString> found;
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (const char* ext : {"gif", "png", "tif", "tiff", "ico"})
            if (formats.contains(QByteArray(ext)))
                found.insert(QString::fromLatin1(ext));
        return found;
    }();
    const QString ext = LowerExtension(name);
    return always.contains(ext) || withPlugins.contains(ext);
}

bool IsShrinkableName(const QString& name)
{
    const QString ext = LowerExtension(name);
    return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png");
}

QImage DecodeWebP(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    WebPBitstreamFeatures features;
    // The header alone gives the dimensions, so oversized pictures are turned away before the
    // pixel buffer is allocated.
    if (bytes.isEmpty() || WebPGetFeatures(data, size_t(bytes.size()), &features) != VP8_STATUS_OK ||
        features.width <= 0 || features.height <= 0 || qint64(features.width) * features.height > kMaxPixels)
        return {};
    // An opaque picture is decoded without alpha, so that its PNG form carries no alpha channel either.
    // libwebp gives straight (not premultiplied) RGBA, which is Format_RGBA8888's layout.
    QImage image(features.width, features.height,
                 features.has_alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const auto decode = features.has_alpha ? WebPDecodeRGBAInto : WebPDecodeRGBInto;
    // QImage pads rows to 4 bytes: an RGB row 5 pixels wide holds 15 bytes but takes 16, so the
    // decoder needs the real stride.
    if (!decode(data, size_t(bytes.size()), image.bits(), size_t(image.sizeInBytes()),
                int(image.bytesPerLine())))
        return {};
    return image;
}

bool WritePng(const QImage& source, const QString& path)
{
    if (source.isNull())
        return false;
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // libpng's simplified API reports errors through the struct instead of longjmp, which keeps the
    // C++ objects here out of harm's way.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width());
    png.height = png_uint_32(image.height());
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    const auto stride = png_int_32(image.bytesPerLine());
    // With no buffer given, this call only works out the encoded size; the second call writes into
    // memory of that size. The stride counts components, which equal bytes at 8 bits each.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.constBits(), stride, nullptr) ||
        size == 0) {
        png_image_free(&png);
        return false;
    }
    QByteArray out(qsizetype(size), '\0');
    const bool ok = png_image_write_to_memory(&png, out.data(), &size, 0, image.constBits(), stride, nullptr);
    png_image_free(&png);
    if (!ok)
        return false;
    out.truncate(qsizetype(size));
    return WriteWholeFile(path, out);
}

bool WriteJpeg(const QImage& source, const QString& path, int quality)
{
    if (source.isNull())
        return false;
    QImage image(source.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (source.hasAlphaChannel()) {
        const QImage premultiplied = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Premultiplied channels already carry their alpha, so adding 255 - alpha lays
                // them over white. Pure red at alpha 128 is stored as (128, 0, 0) and becomes
                // (255, 127, 127). No channel exceeds its alpha, so the sum stays within 255.
                const int keep = 255 - qAlpha(src[x]);
                dst[x] = qRgb(qRed(src[x]) + keep, qGreen(src[x]) + keep, qBlue(src[x]) + keep);
            }
        }
    } else {
        image = source.convertToFormat(QImage::Format_RGB32);
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(quality);
    if (writer.write(image))
        return true;
    QFile::remove(path);
    return false;
}

// Expects a non-zero width and a picture over the limit, since a smaller one would be enlarged.
// With a limit of 1000, 4000 x 3000 gives 1000 x 750; 3000 x 4000 first gives height 1333, then
// width 1000000 / 1333 = 750. Extreme shapes can truncate to zero: 5000 x 2 gives 1000 x 0.
QSize ShrunkSize(QSize size, uint32_t maxSize)
{
    const float m = float(maxSize);
    int width = int(maxSize);
    const int height = int(m * float(size.height()) / float(size.width()));
    if (height <= int(maxSize))
        return {width, height};
    width = int(m * m / float(height));
    return {width, int(maxSize)};
}

ShrinkResult ShrinkPicture(const QString& source, const QString& target, uint32_t maxSize, bool asJpeg)
{
    QImageReader reader(source);
    const QSize size = reader.size(); // from the header, without decoding the picture
    // NotNeeded leaves the target unwritten, so the caller keeps using the source.
    if (size.isValid() && uint32_t(size.width()) <= maxSize && uint32_t(size.height()) <= maxSize)
        return ShrinkResult::NotNeeded;
    QImage picture;
    if (!reader.read(&picture) || picture.isNull() || qint64(picture.width()) * picture.height() > kMaxPixels)
        return ShrinkResult::Failed;
    // Repeated for formats whose header yielded no size.
    if (uint32_t(picture.width()) <= maxSize && uint32_t(picture.height()) <= maxSize)
        return ShrinkResult::NotNeeded;
    const QSize newSize = ShrunkSize(picture.size(), maxSize);
    if (newSize.isEmpty())
        return ShrinkResult::Failed;
    // ARGB32 has an alpha channel even for opaque pictures, so a shrunk PNG is written as RGBA.
    const QImage shrunk = picture.convertToFormat(QImage::Format_ARGB32)
                              .scaled(newSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool written = asJpeg ? WriteJpeg(shrunk, target, 80) : WritePng(shrunk, target);
    if (!written || !CopyPictureMetadata(source, target, newSize)) {
        QFile::remove(target);
        return ShrinkResult::Failed;
    }
    return ShrinkResult::Shrunk;
}
