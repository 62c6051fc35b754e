// Metadata copy for shrunk pictures, kept in its own file: exiv2 0.27's headers use std::auto_ptr,
// whose deprecation warnings are silenced for this file only (see CMakeLists.txt).
#include "store/Pictures.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

bool CopyPictureMetadata(const QString& source, const QString& target, QSize newSize)
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::Image::AutoPtr from;
    try {
        from = Exiv2::ImageFactory::open(std::string(QFile::encodeName(source).constData()));
        from->readMetadata();
    } catch (const std::exception&) {
        return true; // metadata exiv2 cannot read is metadata we cannot keep; the pixels still go in
    }
    if (from->exifData().empty() && from->iptcData().empty() && from->xmpData().empty() &&
        from->comment().empty())
        return true;
    try {
        auto to = Exiv2::ImageFactory::open(std::string(QFile::encodeName(target).constData()));
        to->readMetadata();
        Exiv2::ExifData exif = from->exifData();
        // The copy describes the new pixels: fix the dimension tags where the source has them.
        for (const char* key : {"Exif.Photo.PixelXDimension", "Exif.Image.ImageWidth"})
            if (exif.findKey(Exiv2::ExifKey(key)) != exif.end())
                exif[key] = uint32_t(newSize.width());
        for (const char* key : {"Exif.Photo.PixelYDimension", "Exif.Image.ImageLength"})
            if (exif.findKey(Exiv2::ExifKey(key)) != exif.end())
                exif[key] = uint32_t(newSize.height());
        to->setExifData(exif);
        to->setIptcData(from->iptcData());
        to->setXmpData(from->xmpData());
        if (!from->comment().empty())
            to->setComment(from->comment());
        to->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
