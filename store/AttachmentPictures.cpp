// Attaching files and loading attachments with their pictures decoded: the part of the store that
// needs QtGui, apart from the QtCore one so that a program that never meets a picture need not load it.
#include "store/CDiaryStore.h"
#include "store/internal/StoreAccess.h"

#include "res/MarluneStrings.h"
#include "store/AttachmentTypes.h"
#include "store/CDibImage.h"
#include "store/Pictures.h"
#include "store/internal/AttachmentRecords.h"
#include "store/internal/RecordFile.h"
#include "store/internal/Records.h"

#include <QFile>

#include <future>
#include <new>
#include <sys/stat.h>
#include <system_error>

using attachrec::DataResult;
using attachrec::ReadRecordData;
using attachrec::ReportData;
using attachrec::Writable;

namespace
{
struct DecodedPicture {
    std::unique_ptr<CDibImage> picture; // only when a document will show it
    CDibImage thumbnail;
};

DecodedPicture DecodeForDescriptor(QByteArray bytes, bool wholePicture)
{
    DecodedPicture out;
    if (!wholePicture) {
        // Nobody shows the picture: decode only what the thumbnail needs.
        out.thumbnail = CDibImage::ThumbnailFromData(bytes);
        return out;
    }
    auto picture = std::make_unique<CDibImage>();
    if (picture->LoadFromData(bytes)) {
        out.thumbnail = picture->MakeThumbnail();
        out.picture = std::move(picture);
    }
    return out;
}
} // namespace

bool CDiaryStore::LoadAttachment(const DiaryDate& date, int number, LoadedAttachment* file)
{
    AttachmentInfo info;
    const Unit u = FindAttachmentUnit(0, date, number, &info);
    if (u == 0)
        return false;
    file->info = info;
    file->picture.reset();
    file->isPicture = IsPictureName(info.name);
    if (!file->isPicture)
        return true;
    QByteArray data;
    const DataResult read = ReadRecordData(*this, u, false, &data);
    if (read == DataResult::NoMemory) {
        Message(Str::PictureNoMemory);
        file->isPicture = false;
        return false;
    }
    if (!ReportData(m_ui, read)) {
        file->isPicture = false;
        return true; // the descriptor is good; the picture is not
    }
    try {
        auto picture = std::make_unique<CDibImage>();
        if (picture->LoadFromData(data))
            file->picture = std::move(picture);
        else
            file->isPicture = false;
    } catch (const std::bad_alloc&) {
        Message(Str::PictureNoMemory);
        file->isPicture = false;
        return false;
    }
    return true;
}

// ---- attaching ----

bool CDiaryStore::Attach(const QString& sourcePath, const DiaryDate& date, int number,
                         LoadedAttachment* stored, bool convertPictures)
{
    // A store that cannot take the file says so before the file is read or converted; a source that
    // is no file says that first.
    struct stat st {
    };
    const QByteArray native = QFile::encodeName(sourcePath);
    if (::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        (!Writable(*this) || !m_rf->File().StillAtPath())) {
        Message(Str::AttachWriteFailed);
        return false;
    }
    const std::optional<PreparedAttachment> source = PrepareAttachmentSource(sourcePath, convertPictures);
    return source && Attach(*source, date, number, stored);
}

bool CDiaryStore::Attach(const PreparedAttachment& source, const DiaryDate& date, int number,
                         LoadedAttachment* stored)
{
    if (!Writable(*this) || !m_rf->File().StillAtPath()) {
        Message(Str::AttachWriteFailed);
        return false;
    }
    AttachmentInfo info = source.info;
    info.number = number;
    QByteArray record;
    std::future<DecodedPicture> decoded;
    try {
        // The picture is decoded on a second thread while the bytes are compressed and written: the
        // work shares nothing with the store but a copy of the bytes, and is awaited before return.
        if (source.picture) {
            try {
                decoded =
                    std::async(std::launch::async, DecodeForDescriptor, source.bytes, stored != nullptr);
            } catch (const std::system_error&) { // no thread to be had: decode afterwards instead
                decoded =
                    std::async(std::launch::deferred, DecodeForDescriptor, source.bytes, stored != nullptr);
            }
        }
        switch (rec::PackAttachment(date, info, source.bytes, &record)) {
        case rec::Built::Ok:
            break;
        case rec::Built::NoMemory:
            Message(Str::NoMemory);
            return false;
        case rec::Built::CompressFailed:
            Message(Str::CompressFailed);
            return false;
        }
    } catch (const std::bad_alloc&) {
        Message(Str::NoMemory);
        return false;
    }
    // The attachment and its thumbnail are one step: a picture is stored with its thumbnail or not
    // at all, whatever happens on the way.
    const Unit written = m_rf->StepAdd(record);
    if (written == 0) {
        m_rf->StepAbandon();
        Message(Str::AttachWriteFailed);
        return false;
    }
    LoadedAttachment file;
    file.info = rec::DecodeAttachmentHead(rec::Bytes(record), rec::Bytes(record) + rec::kUnit);
    file.info.record = RecordId{written};
    record = QByteArray();
    file.isPicture = source.picture;
    CDibImage thumbnail;
    if (decoded.valid()) {
        try {
            DecodedPicture result = decoded.get();
            file.picture = std::move(result.picture);
            thumbnail = std::move(result.thumbnail);
        } catch (const std::bad_alloc&) {
            Message(Str::ThumbnailNoMemory);
        }
        if (thumbnail.IsNull())
            file.isPicture = false;
    }
    if (!thumbnail.IsNull()) {
        if (!WriteThumbnail(date, number, info.name, thumbnail.ToBmp()))
            return false;
    } else if (!m_rf->StepCommit()) {
        Message(Str::AttachWriteFailed);
        return false;
    }
    if (stored)
        *stored = std::move(file);
    return true;
}
