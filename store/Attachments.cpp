// Attachments and thumbnails: attaching files (with the picture conversions on the way in), finding,
// reading, extracting, renaming, renumbering, turning, copying and deleting them.
#include "store/CDiaryStore.h"
#include "store/internal/StoreAccess.h"

#include "res/MarluneStrings.h"
#include "store/PictureCodec.h"
#include "store/Progress.h"
#include "store/internal/AttachmentFiles.h"
#include "store/internal/AttachmentRecords.h"
#include "store/internal/RecordFile.h"
#include "store/internal/Records.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace attachrec
{
// The file's bytes of an Attachment or Thumbnail record (see rec::DecodeAttachmentData).
DataResult ReadRecordData(CDiaryStore& store, Unit unit, bool thumbnailOnly, QByteArray* out)
{
    const CRecordIndex& index = RecordFileOf(store).Index();
    const size_t i = index.Find(unit);
    if (i >= index.Size())
        return DataResult::NotFound;
    const IndexEntry e = index.Entries()[i];
    if (e.hidden || (e.type != rec::Thumbnail && (thumbnailOnly || e.type != rec::Attachment)))
        return DataResult::NotFound;
    if (e.length < uint32_t(rec::att::HeadUnits))
        return DataResult::Corrupt;
    QByteArray record;
    bool noMemory = false;
    if (!RecordFileOf(store).ReadRecordAt(unit, &record, &noMemory))
        return noMemory ? DataResult::NoMemory : DataResult::Corrupt;
    switch (rec::DecodeAttachmentData(record, out)) {
    case rec::Decoded::Ok:
        return DataResult::Ok;
    case rec::Decoded::NoMemory:
        return DataResult::NoMemory;
    case rec::Decoded::Damaged:
        break;
    }
    return DataResult::Corrupt;
}

bool ReportData(IStoreUi* ui, DataResult result)
{
    if (result == DataResult::Corrupt)
        ui->ShowMessage(Str::DecompressFailed, MsgIcon::Warning);
    else if (result == DataResult::NoMemory)
        ui->ShowMessage(Str::NoMemory, MsgIcon::Warning);
    return result == DataResult::Ok;
}

bool Writable(CDiaryStore& store)
{
    return store.IsOpen() && RecordFileOf(store).ChainIntact() && !RecordFileOf(store).File().IsReadOnly();
}
} // namespace attachrec

using attachrec::DataResult;
using attachrec::ReadRecordData;
using attachrec::ReportData;
using attachrec::Writable;

namespace
{
constexpr int kMaxPathChars = 260; // extraction targets must be shorter than this
constexpr int kMaxRenameChars = 100;

// What a new record says of the file `name` with the times and attributes of `stamp`.
AttachmentInfo InfoFor(int number, const QString& name, const FileStamp& stamp)
{
    AttachmentInfo info;
    info.number = number;
    info.name = name;
    info.created = stamp.creation;
    info.written = stamp.lastWrite;
    info.accessed = stamp.lastAccess;
    info.attributes = stamp.attributes;
    return info;
}

// A whole Attachment or Thumbnail record: head, name field and the stored bytes.
QByteArray BuildRecord(uint8_t type, const DiaryDate& date, int number, const QString& name,
                       const FileStamp& stamp, uint32_t fileSize, bool compressed, const QByteArray& stored)
{
    AttachmentInfo info = InfoFor(number, name, stamp);
    info.fileSize = fileSize;
    info.compressed = compressed;
    const QByteArray record = rec::EncodeAttachment(type, date, info, stored);
    if (record.isEmpty())
        throw std::bad_alloc();
    return record;
}

FileStamp StampNow()
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    return FileStamp{now, now, now, 0};
}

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

Unit FindRecordOf(CDiaryStore& store, uint8_t type, Unit start, const DiaryDate& date, int number,
                  AttachmentInfo* info, bool withName = true)
{
    const auto& entries = RecordFileOf(store).Index().Entries();
    for (size_t i = RecordFileOf(store).Index().LowerBound(start); i < entries.size(); ++i) {
        const IndexEntry e = entries[i];
        if (e.type != type || e.hidden || !e.SameDate(date))
            continue;
        // With `info`, the name is read in the same call as the head.
        uint8_t head[rec::att::HeadUnits * rec::kUnit];
        const bool named = info && withName && e.length >= uint32_t(rec::att::HeadUnits);
        if (named ? !RecordFileOf(store).ReadHeadAndText(e.unit, rec::att::HeadUnits, rec::att::Name,
                                                         rec::att::NameBytes, head)
                  : !RecordFileOf(store).ReadUnits(e.unit, 1, head))
            continue;
        if (number != 0 && rec::Get32(head, rec::att::Number) != uint32_t(number))
            continue;
        if (info) {
            *info = rec::DecodeAttachmentHead(head, named ? head + rec::kUnit : nullptr);
            info->record = RecordId{e.unit};
        }
        return e.unit;
    }
    return 0;
}

// Rewrites the head unit of the record at `unit` in place after `change` has edited it.
template <typename Fn> bool ChangeHeadAt(CDiaryStore& store, Unit unit, Fn&& change)
{
    uint8_t head[rec::kUnit];
    if (unit == 0 || !RecordFileOf(store).ReadUnits(unit, 1, head))
        return false;
    change(head);
    return RecordFileOf(store).WriteUnitAt(unit, head) && RecordFileOf(store).Flush();
}

// The record at `unit` with a new date and number, for copying it to another date.
std::optional<QByteArray> MovedCopy(CDiaryStore& store, Unit unit, const DiaryDate& to, int number)
{
    QByteArray record;
    if (!RecordFileOf(store).ReadRecordAt(unit, &record))
        return std::nullopt;
    auto* r = rec::Bytes(record);
    const RecordHead old = RecordHead::Decode(r);
    RecordHead::For(old.type, to, old.length).EncodeInto(r);
    rec::Put32(r, rec::att::Number, uint32_t(number));
    return record;
}
} // namespace

// ---- finding and reading ----

Unit CDiaryStore::FindAttachmentUnit(Unit start, const DiaryDate& date, int number, AttachmentInfo* info)
{
    return FindRecordOf(*this, rec::Attachment, start, date, number, info);
}

Unit CDiaryStore::FindThumbnailUnit(Unit start, const DiaryDate& date, int number, AttachmentInfo* info)
{
    return FindRecordOf(*this, rec::Thumbnail, start, date, number, info);
}

std::optional<AttachmentInfo> CDiaryStore::FindAttachment(const DiaryDate& date, int number)
{
    AttachmentInfo info;
    if (number <= 0 || FindAttachmentUnit(0, date, number, &info) == 0)
        return std::nullopt;
    return info;
}

std::optional<AttachmentInfo> CDiaryStore::FindThumbnail(const DiaryDate& date, int number)
{
    AttachmentInfo info;
    if (number <= 0 || FindRecordOf(*this, rec::Thumbnail, 0, date, number, &info, false) == 0)
        return std::nullopt;
    return info;
}

std::vector<AttachmentInfo> CDiaryStore::ListThumbnails(const DiaryDate& date)
{
    std::vector<AttachmentInfo> list;
    AttachmentInfo info;
    for (Unit u = FindRecordOf(*this, rec::Thumbnail, 0, date, 0, &info, false); u != 0;
         u = FindRecordOf(*this, rec::Thumbnail, u + 1, date, 0, &info, false))
        list.push_back(info);
    return list;
}

bool CDiaryStore::ReadAttachmentNameAt(Unit unit, QString* name, int* number)
{
    const size_t i = m_rf->Index().Find(unit);
    if (unit == 0 || i >= m_rf->Index().Size() || m_rf->Index().Entries()[i].type != rec::Attachment ||
        m_rf->Index().Entries()[i].hidden)
        return false;
    uint8_t head[rec::att::HeadUnits * rec::kUnit];
    if (m_rf->Index().Entries()[i].length < uint32_t(rec::att::HeadUnits)) {
        // A record too short for its name field (damaged) has a number but no name.
        if (!m_rf->ReadUnits(unit, 1, head))
            return false;
        name->clear();
        *number = int(rec::Get32(head, rec::att::Number));
        return true;
    }
    if (unit + rec::att::HeadUnits > m_rf->Total())
        return false;
    // The number is in the head's fourth block.
    if (!m_rf->ReadHeadAndText(unit, rec::att::HeadUnits, rec::att::Name, rec::att::NameBytes, head,
                               rec::att::Number + 8))
        return false;
    *name = rec::Utf16Field(head + rec::att::Name, rec::att::NameChars);
    *number = int(rec::Get32(head, rec::att::Number));
    return true;
}

std::vector<AttachmentInfo> CDiaryStore::ListAttachments(const DiaryDate& date)
{
    std::vector<AttachmentInfo> list;
    AttachmentInfo info;
    for (Unit u = FindAttachmentUnit(0, date, 0, &info); u != 0;
         u = FindAttachmentUnit(u + 1, date, 0, &info))
        list.push_back(info);
    return list;
}

std::optional<std::vector<DatedAttachment>> CDiaryStore::AllAttachments(IProgress* progress)
{
    std::vector<IndexEntry> entries;
    for (const IndexEntry& e : m_rf->Index().Entries())
        if (!e.hidden && e.type == rec::Attachment && e.length >= uint32_t(rec::att::HeadUnits))
            entries.push_back(e);
    std::vector<DatedAttachment> out;
    out.reserve(entries.size());
    CNoProgress silent;
    CProgressCounter counter(progress ? *progress : silent, entries.size());
    uint8_t units[rec::att::HeadUnits * rec::kUnit];
    for (const IndexEntry& e : entries) {
        if (!counter.Advance())
            return std::nullopt;
        if (!m_rf->ReadHeadAndText(e.unit, rec::att::HeadUnits, rec::att::Name, rec::att::NameBytes, units))
            continue;
        DatedAttachment a;
        a.date = e.Date();
        a.info = rec::DecodeAttachmentHead(units, units + rec::kUnit);
        a.info.record = RecordId{e.unit};
        out.push_back(std::move(a));
    }
    return out;
}

bool CDiaryStore::HasAttachmentNamed(const DiaryDate& date, const QString& name)
{
    for (const AttachmentInfo& a : ListAttachments(date))
        if (a.name == name)
            return true;
    return false;
}

int CDiaryStore::HighestAttachmentNumber(const DiaryDate& date)
{
    int highest = 0;
    for (Unit u = FindAttachmentUnit(0, date, 0); u != 0; u = FindAttachmentUnit(u + 1, date, 0)) {
        uint8_t head[rec::kUnit];
        if (m_rf->ReadUnits(u, 1, head))
            highest = std::max(highest, int(rec::Get32(head, rec::att::Number)));
    }
    return highest;
}

int CDiaryStore::CountAttachments(const DiaryDate& date)
{
    int count = 0;
    for (Unit u = FindAttachmentUnit(0, date, 0); u != 0; u = FindAttachmentUnit(u + 1, date, 0))
        ++count;
    return count;
}

bool CDiaryStore::ReadAttachmentData(RecordId attachment, QByteArray* data)
{
    return ReportData(m_ui, ReadRecordData(*this, attachment.value, false, data));
}

bool CDiaryStore::ReadThumbnailData(RecordId thumbnail, QByteArray* data)
{
    return ReportData(m_ui, ReadRecordData(*this, thumbnail.value, true, data));
}

bool CDiaryStore::WriteThumbnail(const DiaryDate& date, int number, const QString& name,
                                 const QByteArray& bmp)
{
    // Ends the step that may have begun before (a new attachment, a turn): the new thumbnail, the
    // old one's freeing and whatever came before are done together.
    auto fail = [&](int message) {
        m_rf->StepAbandon();
        if (message)
            Message(message);
        return false;
    };
    if (!Writable(*this) || bmp.isEmpty())
        return fail(0);
    const Unit old = FindThumbnailUnit(0, date, number);
    QByteArray record;
    try {
        record =
            BuildRecord(rec::Thumbnail, date, number, name, StampNow(), uint32_t(bmp.size()), false, bmp);
    } catch (const std::bad_alloc&) {
        return fail(Str::NoMemory);
    }
    if (m_rf->StepAdd(record) == 0 || (old != 0 && !m_rf->StepFree(old)))
        return fail(Str::AttachWriteFailed);
    if (!m_rf->StepCommit()) {
        Message(Str::AttachWriteFailed);
        return false;
    }
    return true;
}

// ---- extracting ----

bool CDiaryStore::ExtractAttachment(const DiaryDate& date, int number, const QString& target, bool fullPath,
                                    bool makeReadOnly)
{
    AttachmentInfo info;
    const Unit u = FindAttachmentUnit(0, date, number, &info);
    if (u == 0)
        return false;
    const QString storedName = info.name;
    QString path = target;
    if (!fullPath) {
        // The stored name is outside input: it is made safe before it becomes part of a path, and
        // files of the same (safe) name among earlier attachments of the date are counted.
        const QString safe = SafeFileName(storedName, number);
        int copy = 1;
        for (const AttachmentInfo& other : ListAttachments(date))
            if (other.number < number && SafeFileName(other.name, other.number) == safe)
                ++copy;
        QString folder = target;
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        path = folder + QLatin1Char('/') + SafeFileName(storedName, number, copy);
    }
    if (path.size() >= kMaxPathChars) {
        m_ui->ShowMessage(Str::ExtractPathTooLong, MsgIcon::Warning, {date.DashText(), storedName});
        return false;
    }
    QByteArray data;
    if (!ReadAttachmentData(RecordId{u}, &data))
        return false;
    FileStamp stamp;
    stamp.lastWrite = info.written;
    stamp.lastAccess = info.accessed;
    const bool readOnly = makeReadOnly || (info.attributes & rec::att::kReadOnly);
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
    const Unit u = FindAttachmentUnit(0, date, number);
    if (u == 0 || !Writable(*this) ||
        m_rf->Index().Entries()[m_rf->Index().Find(u)].length < uint32_t(rec::att::HeadUnits))
        return false;
    // The whole name field is rewritten, so no tail of a longer old name stays behind, and its four
    // units as one step, so that no name is half old and half new.
    uint8_t field[rec::att::NameBytes];
    rec::PutUtf16Field(field, newName, rec::att::NameChars);
    for (int i = 0; i < 4; ++i)
        if (!m_rf->StepRewrite(u + 1 + Unit(i), rec::Attachment, field + i * rec::kUnit)) {
            m_rf->StepAbandon();
            return false;
        }
    return m_rf->StepCommit();
}

bool CDiaryStore::SetAttachmentNumber(Unit unit, int newNumber)
{
    const size_t i = m_rf->Index().Find(unit);
    if (newNumber <= 0 || !Writable(*this) || i >= m_rf->Index().Size() ||
        m_rf->Index().Entries()[i].type != rec::Attachment)
        return false;
    return ChangeHeadAt(*this, unit,
                        [&](uint8_t* h) { rec::Put32(h, rec::att::Number, uint32_t(newNumber)); });
}

bool CDiaryStore::SetThumbnailNumber(const DiaryDate& date, int oldNumber, int newNumber)
{
    if (newNumber <= 0 || oldNumber <= 0 || !Writable(*this))
        return false;
    const Unit u = FindThumbnailUnit(0, date, oldNumber);
    return u != 0 &&
           ChangeHeadAt(*this, u, [&](uint8_t* h) { rec::Put32(h, rec::att::Number, uint32_t(newNumber)); });
}

bool CDiaryStore::RenumberAttachments(const DiaryDate& date, const std::vector<std::pair<int, int>>& numbers)
{
    if (!Writable(*this))
        return false;
    const auto target = [&](int number) {
        for (const auto& [from, to] : numbers)
            if (from == number)
                return to;
        return number;
    };
    // Every record of the date, attachments and thumbnails, gets its new number in one journal, so
    // that no moment shows two attachments of one number or a picture apart from its thumbnail.
    // A pending step of an earlier run is carried out first, so that the records read here are
    // the ones the new step changes.
    if (!m_rf->StepBegin())
        return false;
    std::vector<IndexEntry> records;
    for (const IndexEntry& e : m_rf->Index().Entries())
        if ((e.type == rec::Attachment || e.type == rec::Thumbnail) && !e.hidden && e.SameDate(date))
            records.push_back(e);
    std::vector<int> attachmentNumbers;
    for (const IndexEntry& e : records) {
        uint8_t head[rec::kUnit];
        if (!m_rf->ReadUnits(e.unit, 1, head)) {
            m_rf->StepAbandon();
            return false;
        }
        const int number = int(rec::Get32(head, rec::att::Number));
        const int renumbered = target(number);
        if (renumbered <= 0) {
            m_rf->StepAbandon();
            return false;
        }
        if (e.type == rec::Attachment)
            attachmentNumbers.push_back(renumbered);
        if (renumbered == number)
            continue;
        rec::Put32(head, rec::att::Number, uint32_t(renumbered));
        if (!m_rf->StepRewrite(e.unit, e.type, head)) {
            m_rf->StepAbandon();
            return false;
        }
    }
    std::sort(attachmentNumbers.begin(), attachmentNumbers.end());
    if (std::adjacent_find(attachmentNumbers.begin(), attachmentNumbers.end()) != attachmentNumbers.end()) {
        m_rf->StepAbandon();
        return false;
    }
    return m_rf->StepCommit();
}

bool CDiaryStore::SetAttachmentRotation(const DiaryDate& date, int number, int rotation)
{
    if (rotation < 0 || rotation > 3 || number <= 0 || !Writable(*this))
        return false;
    const Unit u = FindAttachmentUnit(0, date, number);
    return u != 0 && ChangeHeadAt(*this, u, [&](uint8_t* h) { h[rec::att::Rotation] = uint8_t(rotation); });
}

bool CDiaryStore::TurnAttachment(const DiaryDate& date, int number, int quarters)
{
    AttachmentInfo info;
    const Unit u = FindAttachmentUnit(0, date, number, &info);
    if (u == 0 || !Writable(*this))
        return false;
    const int rotation = ((info.rotation + quarters) % 4 + 4) % 4;
    const QString& name = info.name;
    // A picture's thumbnail turns with it, which takes the codec: without one nothing changes.
    if (MayBePictureName(name) && !Pictures())
        return false;
    if (!IsPictureFileName(name))
        return SetAttachmentRotation(date, number, rotation);
    const PictureCodec* codec = Pictures();
    // Rebuilt from the picture, not by turning the old thumbnail, so that repeated turns do not
    // shrink it; a picture that does not decode keeps its old thumbnail, turned.
    QByteArray data, thumbnail;
    if (ReadRecordData(*this, u, false, &data) == DataResult::Ok)
        thumbnail = codec->Thumbnail(data, rotation);
    if (thumbnail.isEmpty()) {
        const Unit t = FindThumbnailUnit(0, date, number);
        QByteArray bmp;
        if (t == 0 || ReadRecordData(*this, t, true, &bmp) != DataResult::Ok ||
            (thumbnail = codec->TurnThumbnail(bmp, quarters)).isEmpty())
            return SetAttachmentRotation(date, number, rotation);
    }
    // The new rotation and the new thumbnail are one step: never a turned picture with the old one.
    uint8_t head[rec::kUnit];
    if (!m_rf->ReadUnits(u, 1, head))
        return false;
    head[rec::att::Rotation] = uint8_t(rotation);
    if (!m_rf->StepRewrite(u, rec::Attachment, head)) {
        m_rf->StepAbandon();
        return false;
    }
    return WriteThumbnail(date, number, name, thumbnail);
}

bool CDiaryStore::DeleteAttachment(const DiaryDate& date, int number)
{
    if (!Writable(*this))
        return false;
    const Unit attachment = FindAttachmentUnit(0, date, number);
    const Unit thumbnail = FindThumbnailUnit(0, date, number);
    if (attachment == 0 && thumbnail == 0)
        return false;
    // One step: the picture does not outlive its thumbnail, nor the thumbnail its picture.
    if ((attachment && !m_rf->StepFree(attachment)) || (thumbnail && !m_rf->StepFree(thumbnail))) {
        m_rf->StepAbandon();
        return false;
    }
    return m_rf->StepCommit();
}

bool CDiaryStore::CopyAttachment(const DiaryDate& from, int number, const DiaryDate& to, int newNumber)
{
    if (!Writable(*this) || newNumber <= 0)
        return false;
    const Unit attachment = FindAttachmentUnit(0, from, number);
    if (attachment == 0)
        return false;
    const Unit thumbnail = FindThumbnailUnit(0, from, number);
    // The copy and its thumbnail are one step.
    try {
        auto copy = MovedCopy(*this, attachment, to, newNumber);
        std::optional<QByteArray> thumbCopy;
        if (thumbnail)
            thumbCopy = MovedCopy(*this, thumbnail, to, newNumber);
        if (!copy || (thumbnail && !thumbCopy) || m_rf->StepAdd(*copy) == 0 ||
            (thumbCopy && m_rf->StepAdd(*thumbCopy) == 0)) {
            m_rf->StepAbandon();
            Message(Str::AttachWriteFailed);
            return false;
        }
    } catch (const std::bad_alloc&) {
        m_rf->StepAbandon();
        Message(Str::NoMemory);
        return false;
    }
    if (!m_rf->StepCommit()) {
        Message(Str::AttachWriteFailed);
        return false;
    }
    return true;
}
