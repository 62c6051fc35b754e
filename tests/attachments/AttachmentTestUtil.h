// Helpers for the attachment tests: files and pictures made on the spot, and record access.
#pragma once

#include "tests/store/StoreTestUtil.h"

#include "res/MarluneStrings.h"
#include "store/AttachmentTypes.h"
#include "store/internal/StoreAccess.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

inline QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    return path;
}

// A smooth picture (compresses well) or noise (compresses badly).
inline QImage Picture(int width, int height, bool noise = false)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = noise ? (rng.generate() | 0xFF000000u) : qRgb(x * 255 / width, y * 255 / height, 128);
    }
    return image;
}

inline QString WritePicture(const QString& path, const QImage& image, const char* format, int quality = 90)
{
    QImageWriter w(path, format);
    w.setQuality(quality);
    EXPECT_TRUE(w.write(image)) << w.errorString().toStdString();
    return path;
}

// Inserts an EXIF block (APP1) with the camera make `make` right after a JPEG's SOI marker.
inline QByteArray WithExifMake(const QByteArray& jpeg, const QByteArray& make)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8); // little-endian TIFF header, IFD0 at offset 8
    const int valueOffset = 8 + 2 + 12 + 4;
    QByteArray ifd(2 + 12 + 4, '\0');
    auto* p = reinterpret_cast<uint8_t*>(ifd.data());
    rec::Put16(p, 0, 1);                         // one entry
    rec::Put16(p, 2, 0x010F);                    // Make
    rec::Put16(p, 4, 2);                         // ASCII
    rec::Put32(p, 6, uint32_t(make.size() + 1)); // count with the NUL
    rec::Put32(p, 10, uint32_t(valueOffset));    // value offset
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff + ifd + make + '\0';
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF)).append(body);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A store fixture with a folder for source files and helpers to look at the records.
struct AttachFixture : StoreFixture {
    void SetUp() override
    {
        StoreFixture::SetUp();
        files = testenv::NewDir(QStringLiteral("files"));
    }
    QString File(const QString& name, const QByteArray& bytes)
    {
        return WriteFile(files + QLatin1Char('/') + name, bytes);
    }
    // Head and name of attachment `number` of `d`; unit 0 when missing.
    AttachmentInfo Info(const DiaryDate& d, int number, Unit* unit = nullptr)
    {
        AttachmentInfo info;
        const Unit u = StoreInternals::Attachment(store, d, number, &info);
        if (unit)
            *unit = u;
        return u ? info : AttachmentInfo{};
    }
    QByteArray Data(const DiaryDate& d, int number)
    {
        QByteArray data;
        const Unit u = StoreInternals::Attachment(store, d, number);
        EXPECT_NE(u, 0u);
        EXPECT_TRUE(store.ReadAttachmentData(RecordId{u}, &data));
        return data;
    }
    uint32_t Length(Unit u)
    {
        return RecordFileOf(store).Index().Entries()[RecordFileOf(store).Index().Find(u)].length;
    }
    QStringList TempFiles()
    {
        return QDir(QDir::tempPath() + QLatin1Char('/') + MarluneString(Str::ProgramName))
            .entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QString files;
    const DiaryDate day{2024, 5, 6};
};
