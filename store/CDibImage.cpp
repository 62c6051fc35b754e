#include "store/CDibImage.h"

#include "store/internal/RecordLayout.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace
{
// The fitted size of `size` inside `box`, at most twice the original (small pictures stay crisp).
QSize FittedSize(QSize size, QSize box)
{
    if (size.isEmpty())
        return {};
    const double f = std::min({double(box.width()) / size.width(), double(box.height()) / size.height(),
                               double(CDibImage::kScale)});
    return {std::max(1, int(std::lround(size.width() * f))),
            std::max(1, int(std::lround(size.height() * f)))};
}

int NormalQuarters(int quarters)
{
    return ((quarters % 4) + 4) % 4;
}
} // namespace

bool CDibImage::LoadFromData(const QByteArray& bytes)
{
    m_image = QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true); // a photo stands as its orientation tag says
    return reader.read(&m_image) && !m_image.isNull();
}

void CDibImage::Rotate(int quarters)
{
    const int q = NormalQuarters(quarters);
    if (q == 0 || m_image.isNull())
        return;
    m_image = m_image.transformed(QTransform().rotate(90.0 * q));
}

// Scales onto a white canvas of the thumbnail size. Transparent areas come out white too, since the
// BMP has no alpha channel.
// `original` is the picture's full size (turned), which `source` may be a reduced decode of: the
// thumbnail's size is computed from it, so both ways of making a thumbnail agree to the pixel.
QImage CDibImage::Fit(const QImage& source, QSize original)
{
    QImage canvas(ThumbnailSize(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    if (source.isNull())
        return canvas;
    const QSize fitted = FittedSize(original.isValid() ? original : source.size(), canvas.size());
    QImage scaled = source.size() == fitted
                        ? source
                        : source.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int left = (canvas.width() - scaled.width()) / 2;
    const int top = (canvas.height() - scaled.height()) / 2;
    for (int y = 0; y < scaled.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(canvas.scanLine(y + top)) + left;
        for (int x = 0; x < scaled.width(); ++x) {
            const QRgb p = src[x];
            const int keep = 255 - qAlpha(p); // premultiplied: over white adds the uncovered part
            dst[x] = qRgb(qRed(p) + keep, qGreen(p) + keep, qBlue(p) + keep);
        }
    }
    return canvas;
}

CDibImage CDibImage::MakeThumbnail(int rotation) const
{
    if (m_image.isNull())
        return {};
    CDibImage turned(m_image);
    turned.Rotate(rotation);
    return CDibImage(Fit(turned.m_image, turned.m_image.size()));
}

CDibImage CDibImage::ThumbnailFromData(const QByteArray& bytes, int rotation)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A photo stands as its orientation tag says; the reader's sizes are the file's own, before
    // the tag turns the picture.
    reader.setAutoTransform(true);
    const bool tagSideways = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize stored = reader.size();
    const QSize full = tagSideways ? stored.transposed() : stored;
    if (full.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // Decode at a size a little above what the thumbnail needs; Fit() does the final smoothing.
        const bool sideways = NormalQuarters(rotation) % 2 == 1;
        const QSize box = sideways ? ThumbnailSize().transposed() : ThumbnailSize();
        const QSize fitted = FittedSize(full, box * 2);
        if (fitted.width() < full.width())
            reader.setScaledSize(tagSideways ? fitted.transposed() : fitted);
    }
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return {};
    CDibImage turned(std::move(picture));
    turned.Rotate(rotation);
    const QSize original = NormalQuarters(rotation) % 2 == 1 ? full.transposed() : full;
    return CDibImage(Fit(turned.m_image, original));
}

QByteArray CDibImage::ToBmp() const
{
    if (m_image.isNull())
        return {};
    const QImage image = m_image.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t pixelBytes = uint32_t(stride) * uint32_t(h);
    constexpr int kFileHeader = 14, kInfoHeader = 40;
    QByteArray bmp(kFileHeader + kInfoHeader + qsizetype(pixelBytes), '\0');
    auto* p = reinterpret_cast<uint8_t*>(bmp.data());
    // BITMAPFILEHEADER
    p[0] = 'B';
    p[1] = 'M';
    rec::Put32(p, 2, uint32_t(bmp.size()));
    rec::Put32(p, 10, kFileHeader + kInfoHeader);
    // BITMAPINFOHEADER: positive height = bottom-up rows, BI_RGB, 24 bits
    uint8_t* info = p + kFileHeader;
    rec::Put32(info, 0, kInfoHeader);
    rec::Put32(info, 4, uint32_t(w));
    rec::Put32(info, 8, uint32_t(h));
    rec::Put16(info, 12, 1);
    rec::Put16(info, 14, 24);
    rec::Put32(info, 20, pixelBytes);
    // Twice 96 dpi, so that a reader that honours the resolution shows it at the cell's size.
    const uint32_t pixelsPerMetre = uint32_t(std::lround(96.0 * kScale / 0.0254));
    rec::Put32(info, 24, pixelsPerMetre);
    rec::Put32(info, 28, pixelsPerMetre);
    uint8_t* pixels = info + kInfoHeader;
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(h - 1 - y));
        uint8_t* row = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(qBlue(src[x]));
            row[3 * x + 1] = uint8_t(qGreen(src[x]));
            row[3 * x + 2] = uint8_t(qRed(src[x]));
        }
    }
    return bmp;
}
