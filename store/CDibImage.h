// The picture holder: one decoded picture, its thumbnail for the picture pane and the sidebar, and
// the Windows BMP form in which thumbnails are stored. QtGui images only; no widget.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <utility>

class CDibImage
{
public:
    // The picture pane's cell at 96 dpi. Thumbnails are kept at twice that size so that they stay
    // sharp on high-resolution screens; the pane scales them into the cell.
    static constexpr int kCellWidth = 64, kCellHeight = 46, kScale = 2;
    static QSize ThumbnailSize() { return {kCellWidth * kScale, kCellHeight * kScale}; }

    CDibImage() = default;
    explicit CDibImage(QImage image) : m_image(std::move(image)) {}

    // Decodes any picture format the image plugins read; false (and empty) when it does not decode.
    bool LoadFromData(const QByteArray& bytes);
    bool IsNull() const { return m_image.isNull(); }
    const QImage& Image() const { return m_image; }
    QSize Size() const { return m_image.size(); }
    // Turns the picture by `quarters` quarter turns clockwise (negative: counter-clockwise).
    void Rotate(int quarters);

    // The picture fitted into the thumbnail (aspect kept, centred on white, never enlarged past twice
    // its own size) after turning it by `rotation` quarter turns.
    CDibImage MakeThumbnail(int rotation = 0) const;
    // The same straight from encoded bytes, decoding only as much of a large JPEG as the thumbnail
    // needs. Null when the bytes do not decode.
    static CDibImage ThumbnailFromData(const QByteArray& bytes, int rotation = 0);

    // A Windows BMP file (24 bits, bottom-up rows) of the picture; empty for a null picture.
    QByteArray ToBmp() const;

private:
    static QImage Fit(const QImage& source, QSize original);
    QImage m_image;
};
