// Picture conversions done on the way into the data file: WebP decoding, PNG and JPEG writing,
// shrinking to the maximum picture size with the source's metadata kept.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

// True for the extensions that count as pictures: .bmp .dib .jpg .jpeg .webp always, .gif .png .tif
// .tiff .ico when the image plugins read them.
bool IsPictureName(const QString& name);
// Shrinking is done for JPEG and PNG only.
bool IsShrinkableName(const QString& name);

// Decodes a WebP file with libwebp; a null image when it does not decode.
QImage DecodeWebP(const QByteArray& bytes);
// Writes the image as PNG with libpng (8-bit RGBA, or RGB when it has no alpha).
bool WritePng(const QImage& image, const QString& path);
// Writes the image as JPEG through Qt's encoder; transparent parts are put on white.
bool WriteJpeg(const QImage& image, const QString& path, int quality);

enum class ShrinkResult { NotNeeded, Shrunk, Failed };
// The size a picture of `size` gets when shrunk to fit `maxSize` (width first, single precision,
// truncated, as the data files of every version have it).
QSize ShrunkSize(QSize size, uint32_t maxSize);
// Writes a copy of `source` shrunk to fit `maxSize` into `target` (JPEG quality 80 when `asJpeg`,
// else PNG) with the source's EXIF, IPTC, XMP and comment copied over.
ShrinkResult ShrinkPicture(const QString& source, const QString& target, uint32_t maxSize, bool asJpeg);

// Copies the metadata of one picture file onto another (exiv2); the pixel dimension tags are set to
// `newSize`. False when the target could not be written; a source without metadata is not an error.
bool CopyPictureMetadata(const QString& source, const QString& target, QSize newSize);

class PictureCodec;
// The store's picture codec over QtGui and the picture functions above.
const PictureCodec& QtPictureCodec();
