// Attachments and thumbnails: attaching files (with the picture conversions on the way in), finding,
// reading, extracting, renaming, renumbering, turning, copying and deleting them.
#include "store/CDiaryStore.h"

#include "res/MarluneStrings.h"
#include "store/AttachmentFiles.h"
#include "store/CAttachFile.h"
#include "store/CDibImage.h"
#include "store/Compression.h"
#include "store/Pictures.h"
#include "store/RecordLayout.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
constexpr qint64 kRefusedSize = 20'000'000; // attachments must be smaller than this
constexpr int kMaxPathChars = 260;          // extraction targets must be shorter than this
constexpr int kMaxRenameChars = 100;

QString NameFromField(const uint8_t* name512)
{
    QString name;
    for (int i = 0; i < rec::att::NameChars; ++i) {
        const char16_t c = rec::Get16(name512, i * 2);
        if (c == 0)
            break;
        name.append(QChar(c));
    }
    return name;
}

void PutNameField(uint8_t* name512, const QString& name)
{
    std::memset(name512, 0, rec::att::NameBytes);
    for (qsizetype i = 0; i < name.size() && i < rec::att::NameChars; ++i)
        rec::Put16(name512, int(i * 2), name.at(i).unicode());
}

bool StoredAsIs(const QString& name)
{
    return name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".lzh"), Qt::CaseInsensitive);
}

QString DateText(const DiaryDate& d)
{
    if (d.IsYearNote())
        return QString::asprintf("%04d", d.year);
    if (d.IsMonthNote())
        return QString::asprintf("%04d-%02d", d.year, d.month);
    return QString::asprintf("%04d-%02d-%02d", d.year, d.month, d.day);
}

// A whole Attachment or Thumbnail record: head, name field and the stored bytes.
QByteArray BuildRecord(uint8_t type, const DiaryDate& date, int number, const QString& name,
                       const FileStamp& stamp, uint32_t fileSize, bool compressed, const QByteArray& stored)
{
    const uint32_t units = rec::att::UnitsFor(uint64_t(stored.size()));
    // Only the head, the name field and the padding after the data need zeroing; the data fills the rest.
    QByteArray record(qsizetype(units) * rec::kUnit, Qt::Uninitialized);
    auto* r = reinterpret_cast<uint8_t*>(record.data());
    std::memset(r, 0, rec::att::Data);
    std::memset(r + rec::att::Data + stored.size(), 0,
                size_t(record.size() - rec::att::Data - stored.size()));
    RecordHead head;
    head.type = type;
    head.year = int16_t(date.year);
    head.month = uint8_t(date.month);
    head.day = uint8_t(date.day);
    head.length = units;
    head.EncodeInto(r);
    rec::Put32(r, rec::att::Number, uint32_t(number));
    rec::Put32(r, rec::att::FileSize, fileSize);
    rec::Put64(r, rec::att::Creation, uint64_t(stamp.creation));
    rec::Put64(r, rec::att::LastWrite, uint64_t(stamp.lastWrite));
    rec::Put64(r, rec::att::LastAccess, uint64_t(stamp.lastAccess));
    r[rec::att::Attributes] = stamp.attributes;
    r[rec::att::Compressed] = compressed ? 1 : 0;
    rec::Put64(r, rec::att::StoredSize, compressed ? uint64_t(stored.size()) : 0);
    PutNameField(r + rec::att::Name, name);
    std::memcpy(r + rec::att::Data, stored.constData(), size_t(stored.size()));
    return record;
}

FileStamp StampNow()
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    return FileStamp{now, now, now, 0};
}

// Reads the whole file behind `fd`; nullopt on a short read.
std::optional<QByteArray> ReadAll(int fd, qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        done += n;
    }
    return bytes;
}

class CFd
{
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

enum class WriteOutcome { Ok, DiskFull, Failed };

WriteOutcome OutcomeOf(int error)
{
    return error == ENOSPC || error == EDQUOT ? WriteOutcome::DiskFull : WriteOutcome::Failed;
}

// Creates (or replaces) `path` with `bytes` and the record's times; removes a partial file. In a
// folder chosen by the user a symbolic link in the name's place is refused rather than followed.
WriteOutcome WriteExtracted(const QString& path, const QByteArray& bytes, bool followLinks,
                            const FileStamp& stamp, bool readOnly)
{
    const QByteArray native = QFile::encodeName(path);
    CFd fd(::open(native.constData(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW), 0666));
    if (fd.Get() < 0)
        return OutcomeOf(errno);
    auto fail = [&](int error) {
        ::close(fd.Release());
        ::unlink(native.constData());
        return OutcomeOf(error);
    };
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        done += n;
    }
    // Last-write and last-access times come back; the creation (birth) time cannot: Linux has no
    // call that sets it, so the extracted file is born now.
    const timespec times[2] = {{time_t(stamp.lastAccess), 0}, {time_t(stamp.lastWrite), 0}};
    ::futimens(fd.Get(), times);
    if (readOnly) {
        struct stat st {
        };
        if (::fstat(fd.Get(), &st) == 0)
            ::fchmod(fd.Get(), st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
    }
    if (::close(fd.Release()) != 0) {
        const int error = errno;
        ::unlink(native.constData());
        return OutcomeOf(error);
    }
    return WriteOutcome::Ok;
}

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

enum class DataResult { Ok, NotFound, Corrupt, NoMemory };

// The file's bytes of an Attachment or Thumbnail record. Every size is checked against the record
// before it is used, so a damaged record can neither read past its end nor inflate without bound.
DataResult ReadRecordData(CDiaryStore& store, Unit unit, bool thumbnailOnly, QByteArray* out)
{
    const CRecordIndex& index = store.Index();
    const size_t i = index.Find(unit);
    if (i >= index.Size())
        return DataResult::NotFound;
    const IndexEntry e = index.Entries()[i];
    if (e.hidden || (e.type != rec::Thumbnail && (thumbnailOnly || e.type != rec::Attachment)))
        return DataResult::NotFound;
    if (e.length < uint32_t(rec::att::HeadUnits))
        return DataResult::Corrupt;
    try {
        QByteArray record(qsizetype(e.length) * rec::kUnit, Qt::Uninitialized);
        if (!store.ReadUnits(unit, e.length, reinterpret_cast<uint8_t*>(record.data())))
            return DataResult::Corrupt;
        const auto* r = reinterpret_cast<const uint8_t*>(record.constData());
        const uint64_t room = uint64_t(e.length - rec::att::HeadUnits) * rec::kUnit;
        const uint32_t fileSize = rec::Get32(r, rec::att::FileSize);
        const char* data = record.constData() + rec::att::Data;
        if (r[rec::att::Compressed] == 0) {
            if (fileSize > room)
                return DataResult::Corrupt;
            *out = QByteArray(data, qsizetype(fileSize));
            return DataResult::Ok;
        }
        const uint64_t stored = rec::Get64(r, rec::att::StoredSize);
        if (stored > room)
            return DataResult::Corrupt;
        // A stream that runs past the record's file size is damage, stopped by Inflate at that size.
        switch (Inflate(data, size_t(stored), out, size_t(fileSize))) {
        case ZResult::Ok:
            return out->size() == qsizetype(fileSize) ? DataResult::Ok : DataResult::Corrupt;
        case ZResult::NoMemory:
            return DataResult::NoMemory;
        case ZResult::Failed:
            break;
        }
        return DataResult::Corrupt;
    } catch (const std::bad_alloc&) {
        return DataResult::NoMemory;
    }
}

bool ReportData(IStoreUi* ui, DataResult result)
{
    if (result == DataResult::Corrupt)
        ui->ShowMessage(Str::DecompressFailed, MsgIcon::Warning);
    else if (result == DataResult::NoMemory)
        ui->ShowMessage(Str::NoMemory, MsgIcon::Warning);
    return result == DataResult::Ok;
}

Unit FindRecordOf(CDiaryStore& store, uint8_t type, Unit start, const DiaryDate& date, int number,
                  uint8_t* head128, uint8_t* name512)
{
    const auto& entries = store.Index().Entries();
    for (size_t i = store.Index().LowerBound(start); i < entries.size(); ++i) {
        const IndexEntry e = entries[i];
        if (e.type != type || e.hidden || !e.SameDate(date))
            continue;
        uint8_t head[rec::kUnit];
        if (!store.ReadUnits(e.unit, 1, head))
            continue;
        if (number != 0 && rec::Get32(head, rec::att::Number) != uint32_t(number))
            continue;
        if (head128)
            std::memcpy(head128, head, rec::kUnit);
        if (name512) {
            std::memset(name512, 0, rec::att::NameBytes);
            if (e.length < uint32_t(rec::att::HeadUnits) || !store.ReadUnits(e.unit + 1, 4, name512))
                std::memset(name512, 0, rec::att::NameBytes);
        }
        return e.unit;
    }
    return 0;
}

bool Writable(CDiaryStore& store)
{
    return store.IsOpen() && store.ChainIntact() && !store.File().IsReadOnly();
}

// Rewrites the head unit of the record at `unit` in place after `change` has edited it.
template <typename Fn> bool ChangeHeadAt(CDiaryStore& store, Unit unit, Fn&& change)
{
    uint8_t head[rec::kUnit];
    if (unit == 0 || !store.ReadUnits(unit, 1, head))
        return false;
    change(head);
    return store.WriteUnitAt(unit, head) && store.Flush();
}

// The record at `unit` with a new date and number, for copying it to another date.
std::optional<QByteArray> MovedCopy(CDiaryStore& store, Unit unit, const DiaryDate& to, int number)
{
    const size_t i = store.Index().Find(unit);
    if (i >= store.Index().Size())
        return std::nullopt;
    const uint32_t length = store.Index().Entries()[i].length;
    QByteArray record(qsizetype(length) * rec::kUnit, Qt::Uninitialized);
    auto* r = reinterpret_cast<uint8_t*>(record.data());
    if (!store.ReadUnits(unit, length, r))
        return std::nullopt;
    RecordHead head = RecordHead::Decode(r);
    head.year = int16_t(to.year);
    head.month = uint8_t(to.month);
    head.day = uint8_t(to.day);
    head.flags = 0;
    head.EncodeInto(r);
    rec::Put32(r, rec::att::Number, uint32_t(number));
    return record;
}
} // namespace

// ---- finding and reading ----

Unit CDiaryStore::FindAttachment(Unit start, const DiaryDate& date, int number, uint8_t* head128,
                                 uint8_t* name512)
{
    return FindRecordOf(*this, rec::Attachment, start, date, number, head128, name512);
}

Unit CDiaryStore::FindThumbnail(Unit start, const DiaryDate& date, int number, uint8_t* head128,
                                uint8_t* name512)
{
    return FindRecordOf(*this, rec::Thumbnail, start, date, number, head128, name512);
}

bool CDiaryStore::HasAttachmentNamed(const DiaryDate& date, const QString& name)
{
    uint8_t field[rec::att::NameBytes];
    for (Unit u = FindAttachment(0, date, 0, nullptr, field); u != 0;
         u = FindAttachment(u + 1, date, 0, nullptr, field))
        if (NameFromField(field) == name)
            return true;
    return false;
}

int CDiaryStore::HighestAttachmentNumber(const DiaryDate& date)
{
    int highest = 0;
    uint8_t head[rec::kUnit];
    for (Unit u = FindAttachment(0, date, 0, head); u != 0; u = FindAttachment(u + 1, date, 0, head))
        highest = std::max(highest, int(rec::Get32(head, rec::att::Number)));
    return highest;
}

int CDiaryStore::CountAttachments(const DiaryDate& date)
{
    int count = 0;
    for (Unit u = FindAttachment(0, date, 0); u != 0; u = FindAttachment(u + 1, date, 0))
        ++count;
    return count;
}

bool CDiaryStore::ReadAttachmentData(Unit unit, QByteArray* data)
{
    return ReportData(m_ui, ReadRecordData(*this, unit, false, data));
}

bool CDiaryStore::ReadThumbnailData(Unit unit, QByteArray* data)
{
    return ReportData(m_ui, ReadRecordData(*this, unit, true, data));
}

bool CDiaryStore::LoadAttachment(Unit* unit, const DiaryDate& date, int number, CAttachFile* file)
{
    uint8_t head[rec::kUnit], name[rec::att::NameBytes];
    const Unit u = FindAttachment(*unit, date, number, head, name);
    *unit = u;
    if (u == 0)
        return false;
    file->SetFromRecord(head, name);
    file->recordUnit = u;
    file->picture.reset();
    file->isPicture = IsPictureName(file->name) ? 1 : 0;
    if (!file->isPicture)
        return true;
    QByteArray data;
    const DataResult read = ReadRecordData(*this, u, false, &data);
    if (read == DataResult::NoMemory) {
        Message(Str::PictureNoMemory);
        file->isPicture = 0;
        return false;
    }
    if (!ReportData(m_ui, read)) {
        file->isPicture = 0;
        return true; // the descriptor is good; the picture is not
    }
    try {
        auto picture = std::make_unique<CDibImage>();
        if (picture->LoadFromData(data))
            file->picture = std::move(picture);
        else
            file->isPicture = 0;
    } catch (const std::bad_alloc&) {
        Message(Str::PictureNoMemory);
        file->isPicture = 0;
        return false;
    }
    return true;
}

// ---- attaching ----

bool CDiaryStore::Attach(const QString& sourcePath, const DiaryDate& date, int number,
                         std::vector<CAttachFile>* document, bool convertPictures)
{
    const QStringList pathArg{sourcePath};
    struct stat st {
    };
    if (::stat(QFile::encodeName(sourcePath).constData(), &st) != 0) {
        m_ui->ShowMessage(Str::SourceUnreadable, MsgIcon::Warning, pathArg);
        return false;
    }
    // Folders, devices, pipes and sockets are not files one can attach (reading a pipe could block).
    if (!S_ISREG(st.st_mode)) {
        m_ui->ShowMessage(Str::NotAFile, MsgIcon::Warning, pathArg);
        return false;
    }
    if (!Writable(*this)) {
        Message(Str::AttachWriteFailed);
        return false;
    }
    QString storedName = QFileInfo(sourcePath).fileName();
    QString stem, extension;
    SplitExtension(storedName, &stem, &extension);
    const bool picture = IsPictureName(storedName);
    QString source = sourcePath;

    // WebP goes in as PNG or JPEG, whichever encodes smaller.
    std::optional<CTempFile> webpPng, webpJpeg;
    if (extension.compare(QLatin1String(".webp"), Qt::CaseInsensitive) == 0) {
        QFile in(sourcePath);
        if (!in.open(QIODevice::ReadOnly)) {
            m_ui->ShowMessage(Str::SourceUnreadable, MsgIcon::Warning, pathArg);
            return false;
        }
        QImage decoded;
        try {
            decoded = DecodeWebP(in.readAll());
        } catch (const std::bad_alloc&) {
            Message(Str::NoMemory);
            return false;
        }
        webpPng.emplace(stem + QStringLiteral("$$$.png"));
        webpJpeg.emplace(stem + QStringLiteral("$$$.jpg"));
        if (decoded.isNull() || !webpPng->Prepare() || !webpJpeg->Prepare() ||
            !WritePng(decoded, webpPng->Path()) || !WriteJpeg(decoded, webpJpeg->Path(), 80)) {
            Message(Str::PictureLoadFailed);
            return false;
        }
        const bool jpegSmaller = QFileInfo(webpJpeg->Path()).size() < QFileInfo(webpPng->Path()).size();
        source = jpegSmaller ? webpJpeg->Path() : webpPng->Path();
        storedName = stem + (jpegSmaller ? QStringLiteral(".jpg") : QStringLiteral(".png"));
        if (!QImageReader(source).canRead()) {
            Message(Str::PictureLoadFailed);
            return false;
        }
    }

    // Large JPEG and PNG pictures are shrunk to the maximum picture size; one that cannot be shrunk
    // goes in as it is.
    std::optional<CTempFile> shrunk;
    if (picture && convertPictures && GetAutoResize() && IsShrinkableName(storedName)) {
        const uint32_t maxSize = GetMaxPictureSize() ? GetMaxPictureSize() : 1280;
        shrunk.emplace(storedName);
        const bool asJpeg = !storedName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
        if (shrunk->Prepare() &&
            ShrinkPicture(source, shrunk->Path(), maxSize, asJpeg) == ShrinkResult::Shrunk)
            source = shrunk->Path();
    }

    if (storedName.size() > rec::att::NameChars) {
        Message(Str::AttachNameTooLong);
        return false;
    }
    CFd fd(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat opened {
    };
    if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0) {
        m_ui->ShowMessage(Str::SourceUnreadable, MsgIcon::Warning, pathArg);
        return false;
    }
    if (opened.st_size <= 0) {
        Message(Str::AttachEmpty);
        return false;
    }
    if (opened.st_size >= kRefusedSize) {
        Message(Str::AttachTooLarge);
        return false;
    }
    // Times and attributes are the user's file's, also when a converted copy is what goes in.
    FileStamp stamp;
    {
        CFd original(::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC));
        if (original.Get() < 0 || !ReadFileStamp(original.Get(), &stamp))
            ReadFileStamp(fd.Get(), &stamp);
    }

    QByteArray bytes, record;
    std::future<DecodedPicture> decoded;
    const bool compress = !StoredAsIs(storedName);
    try {
        const auto read = ReadAll(fd.Get(), opened.st_size);
        if (!read) {
            Message(Str::AttachReadFailed);
            return false;
        }
        bytes = *read;
        // The picture is decoded on a second thread while the bytes are compressed and written: the
        // work shares nothing with the store but a copy of the bytes, and is awaited before return.
        if (picture) {
            try {
                decoded = std::async(std::launch::async, DecodeForDescriptor, bytes, document != nullptr);
            } catch (const std::system_error&) { // no thread to be had: decode afterwards instead
                decoded = std::async(std::launch::deferred, DecodeForDescriptor, bytes, document != nullptr);
            }
        }
        QByteArray deflated;
        if (compress) {
            switch (Deflate(bytes.constData(), size_t(bytes.size()), &deflated)) {
            case ZResult::Ok:
                break;
            case ZResult::NoMemory:
                Message(Str::NoMemory);
                return false;
            case ZResult::Failed:
                Message(Str::CompressFailed);
                return false;
            }
        }
        record = BuildRecord(rec::Attachment, date, number, storedName, stamp, uint32_t(bytes.size()),
                             compress, compress ? deflated : bytes);
    } catch (const std::bad_alloc&) {
        Message(Str::NoMemory);
        return false;
    }
    if (!WriteRecord(reinterpret_cast<const uint8_t*>(record.constData())) || !Flush()) {
        Message(Str::AttachWriteFailed);
        return false;
    }
    const Unit written = m_lastWritten;
    record = QByteArray();

    // The descriptor, and for a picture its thumbnail. A picture whose thumbnail cannot be stored is
    // taken back out: the attach failed, and a half-done one is not left behind for the caller.
    CAttachFile file;
    {
        uint8_t head[rec::kUnit], name[rec::att::NameBytes];
        ReadUnits(written, 1, head);
        ReadUnits(written + 1, 4, name);
        file.SetFromRecord(head, name);
    }
    file.recordUnit = written;
    file.isPicture = picture ? 1 : 0;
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
            file.isPicture = 0;
    }
    bytes = QByteArray();
    if (!thumbnail.IsNull() && !WriteThumbnail(date, number, storedName, thumbnail.ToBmp())) {
        if (m_lastWritten != written) // the thumbnail is there, but could not be flushed
            FreeRecordAt(m_lastWritten);
        FreeRecordAt(written);
        Flush();
        return false;
    }
    if (document)
        document->push_back(std::move(file));
    return true;
}

bool CDiaryStore::WriteThumbnail(const DiaryDate& date, int number, const QString& name,
                                 const QByteArray& bmp)
{
    if (!Writable(*this) || bmp.isEmpty())
        return false;
    const Unit old = FindThumbnail(0, date, number);
    QByteArray record;
    try {
        record =
            BuildRecord(rec::Thumbnail, date, number, name, StampNow(), uint32_t(bmp.size()), false, bmp);
    } catch (const std::bad_alloc&) {
        Message(Str::NoMemory);
        return false;
    }
    // The new thumbnail first: an interruption leaves two (the first in file order is used) rather
    // than none.
    if (!WriteRecord(reinterpret_cast<const uint8_t*>(record.constData()))) {
        Message(Str::AttachWriteFailed);
        return false;
    }
    if (old != 0)
        FreeRecordAt(old);
    if (!Flush()) {
        Message(Str::AttachWriteFailed);
        return false;
    }
    return true;
}

// ---- extracting ----

bool CDiaryStore::ExtractAttachment(const DiaryDate& date, int number, const QString& target, bool fullPath,
                                    bool makeReadOnly)
{
    uint8_t head[rec::kUnit], field[rec::att::NameBytes];
    const Unit u = FindAttachment(0, date, number, head, field);
    if (u == 0)
        return false;
    const QString storedName = NameFromField(field);
    QString path = target;
    if (!fullPath) {
        // The stored name is outside input: it is made safe before it becomes part of a path, and
        // files of the same (safe) name among earlier attachments of the date are counted.
        const QString safe = SafeFileName(storedName, number);
        int copy = 1;
        uint8_t otherHead[rec::kUnit], otherField[rec::att::NameBytes];
        for (Unit o = FindAttachment(0, date, 0, otherHead, otherField); o != 0;
             o = FindAttachment(o + 1, date, 0, otherHead, otherField)) {
            const int otherNumber = int(rec::Get32(otherHead, rec::att::Number));
            if (otherNumber < number && SafeFileName(NameFromField(otherField), otherNumber) == safe)
                ++copy;
        }
        QString folder = target;
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        path = folder + QLatin1Char('/') + SafeFileName(storedName, number, copy);
    }
    if (path.size() >= kMaxPathChars) {
        m_ui->ShowMessage(Str::ExtractPathTooLong, MsgIcon::Warning, {DateText(date), storedName});
        return false;
    }
    QByteArray data;
    if (!ReadAttachmentData(u, &data))
        return false;
    FileStamp stamp;
    stamp.lastWrite = int64_t(rec::Get64(head, rec::att::LastWrite));
    stamp.lastAccess = int64_t(rec::Get64(head, rec::att::LastAccess));
    const bool readOnly = makeReadOnly || (head[rec::att::Attributes] & rec::att::kReadOnly);
    switch (WriteExtracted(path, data, fullPath, stamp, readOnly)) {
    case WriteOutcome::Ok:
        return true;
    case WriteOutcome::DiskFull:
        Message(Str::CannotWriteMore);
        return false;
    case WriteOutcome::Failed:
        break;
    }
    Message(Str::FileWriteFailed);
    return false;
}

// ---- changing in place ----

int CDiaryStore::CheckAttachmentName(const QString& name)
{
    if (name.isEmpty())
        return Str::EnterFileName;
    if (name.size() > kMaxRenameChars)
        return Str::AttachNameTooLong;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return Str::BadFileName;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"\\/:*?\"<>|").contains(c))
            return Str::BadFileName;
    return 0;
}

bool CDiaryStore::RenameAttachment(const DiaryDate& date, int number, const QString& newName)
{
    if (const int refused = CheckAttachmentName(newName)) {
        Message(refused);
        return false;
    }
    const Unit u = FindAttachment(0, date, number);
    if (u == 0 || !Writable(*this) ||
        m_index.Entries()[m_index.Find(u)].length < uint32_t(rec::att::HeadUnits))
        return false;
    // The whole name field is rewritten, so no tail of a longer old name stays behind.
    uint8_t field[rec::att::NameBytes];
    PutNameField(field, newName);
    for (int i = 0; i < 4; ++i)
        if (!WriteUnitAt(u + 1 + Unit(i), field + i * rec::kUnit))
            return false;
    return Flush();
}

bool CDiaryStore::SetAttachmentNumber(Unit unit, int newNumber)
{
    const size_t i = m_index.Find(unit);
    if (newNumber <= 0 || !Writable(*this) || i >= m_index.Size() ||
        m_index.Entries()[i].type != rec::Attachment)
        return false;
    return ChangeHeadAt(*this, unit,
                        [&](uint8_t* h) { rec::Put32(h, rec::att::Number, uint32_t(newNumber)); });
}

bool CDiaryStore::SetThumbnailNumber(const DiaryDate& date, int oldNumber, int newNumber)
{
    if (newNumber <= 0 || oldNumber <= 0 || !Writable(*this))
        return false;
    const Unit u = FindThumbnail(0, date, oldNumber);
    return u != 0 &&
           ChangeHeadAt(*this, u, [&](uint8_t* h) { rec::Put32(h, rec::att::Number, uint32_t(newNumber)); });
}

bool CDiaryStore::SetAttachmentRotation(const DiaryDate& date, int number, int rotation)
{
    if (rotation < 0 || rotation > 3 || number <= 0 || !Writable(*this))
        return false;
    const Unit u = FindAttachment(0, date, number);
    return u != 0 && ChangeHeadAt(*this, u, [&](uint8_t* h) { h[rec::att::Rotation] = uint8_t(rotation); });
}

bool CDiaryStore::TurnAttachment(const DiaryDate& date, int number, int quarters)
{
    uint8_t head[rec::kUnit], field[rec::att::NameBytes];
    const Unit u = FindAttachment(0, date, number, head, field);
    if (u == 0 || !Writable(*this))
        return false;
    const int rotation = ((head[rec::att::Rotation] + quarters) % 4 + 4) % 4;
    if (!SetAttachmentRotation(date, number, rotation))
        return false;
    const QString name = NameFromField(field);
    if (!IsPictureName(name))
        return true;
    // Rebuilt from the picture, not by turning the old thumbnail, so that repeated turns do not
    // shrink it; a picture that does not decode keeps its old thumbnail, turned.
    QByteArray data;
    CDibImage thumbnail;
    if (ReadRecordData(*this, u, false, &data) == DataResult::Ok)
        thumbnail = CDibImage::ThumbnailFromData(data, rotation);
    if (thumbnail.IsNull()) {
        const Unit t = FindThumbnail(0, date, number);
        QByteArray bmp;
        if (t == 0 || ReadRecordData(*this, t, true, &bmp) != DataResult::Ok || !thumbnail.LoadFromData(bmp))
            return true;
        thumbnail.Rotate(quarters);
    }
    return WriteThumbnail(date, number, name, thumbnail.ToBmp());
}

bool CDiaryStore::DeleteAttachment(const DiaryDate& date, int number)
{
    if (!Writable(*this))
        return false;
    const Unit attachment = FindAttachment(0, date, number);
    const Unit thumbnail = FindThumbnail(0, date, number);
    if (attachment == 0 && thumbnail == 0)
        return false;
    bool ok = true;
    if (attachment)
        ok = FreeRecordAt(attachment) && ok;
    if (thumbnail)
        ok = FreeRecordAt(thumbnail) && ok;
    return Flush() && ok;
}

bool CDiaryStore::CopyAttachment(const DiaryDate& from, int number, const DiaryDate& to, int newNumber)
{
    if (!Writable(*this) || newNumber <= 0)
        return false;
    const Unit attachment = FindAttachment(0, from, number);
    if (attachment == 0)
        return false;
    const Unit thumbnail = FindThumbnail(0, from, number);
    try {
        const auto copy = MovedCopy(*this, attachment, to, newNumber);
        if (!copy || !WriteRecord(reinterpret_cast<const uint8_t*>(copy->constData()))) {
            Message(Str::AttachWriteFailed);
            return false;
        }
        if (thumbnail) {
            const auto thumbCopy = MovedCopy(*this, thumbnail, to, newNumber);
            if (!thumbCopy || !WriteRecord(reinterpret_cast<const uint8_t*>(thumbCopy->constData())))
                Message(Str::AttachWriteFailed); // the copy stays, without thumbnail
        }
    } catch (const std::bad_alloc&) {
        Message(Str::NoMemory);
        return false;
    }
    return Flush();
}
