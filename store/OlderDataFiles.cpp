// The intake of the data files of older versions (and of the old-database converter's output): every
// record is converted to the current layout and written into a work copy of the data file.
//
// What the older layouts differ in (container, cipher, key and record heads are the current ones):
//   family A  Marlune20/21 and the converter's file: code page 932 texts, palette title colour
//   family B  Marlune22/23: code page 932 texts, colour fields as now
//   family C  Marlune30: UTF-16 texts, bodies and attachments uncompressed
//   family D  Marlune31/40: the current layouts
// EntryHead   A, B: title (unit 1, 128 bytes) and weather (20 bytes at 65) in code page 932;
//             A: title colour is a palette index byte at 64, no background or blink fields.
//             All families: a compact head (length 1) keeps a code page 932 title at 24-63.
// PlainBody   A, B: code page 932 text, uncompressed: raw size at 24, data from 44;
//             C: UTF-16 text, uncompressed, same places.
// StickyNote  A, B: text, 40 bytes of code page 932 at 24; font face, 32 bytes of code page 932 at 64;
//             the font metrics and colours at 96-119 are where they are now.
// Attachment  A, B: name of up to 256 code page 932 bytes at 128 (2 units), data from 384;
//             A to C: data uncompressed. No Thumbnail records in any older family.
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Codepage932.h"
#include "store/PictureCodec.h"
#include "store/WholeFileOps.h"
#include "store/internal/BulkRecords.h"
#include "store/internal/FileSwap.h"
#include "store/internal/StoreAccess.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>

namespace
{
enum class Family { A, B, C, D };

Family FamilyOf(int versionIndex)
{
    if (versionIndex <= 5)
        return Family::A;
    if (versionIndex <= 7)
        return Family::B;
    return versionIndex == 8 ? Family::C : Family::D;
}

bool AnsiTexts(Family f)
{
    return f == Family::A || f == Family::B;
}

constexpr uint32_t kPalette[16] = {0x000000, 0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00, 0xFF00FF,
                                   0x00FFFF, 0x808080, 0x404040, 0x000080, 0x800000, 0x008000,
                                   0x808000, 0x800080, 0x008080, 0xFFFFFF};
constexpr int kOlderName = 128, kOlderNameBytes = 256, kOlderData = 384;

QString Cp932Field(const uint8_t* p, int bytes)
{
    return FromCp932(QByteArray(reinterpret_cast<const char*>(p), bytes));
}

class CIntake
{
public:
    CIntake(Family family, CDiaryStore& source, CDiaryStore& target, const OlderFileOptions& options,
            CProgressCounter& counter)
        : m_family(family), m_source(source), m_target(target), m_ui(*target.Ui()), m_options(options),
          m_counter(counter)
    {
    }
    BulkResult Run();

private:
    // A converted record, or the failure message (0 when none is due).
    bool Convert(const IndexEntry& e, QByteArray& record, int* message);
    QByteArray Head(const QByteArray& src, const DiaryDate& date) const;
    bool Body(const QByteArray& src, const DiaryDate& date, QByteArray* out, int* message) const;
    QByteArray StickyNote(const QByteArray& src, const DiaryDate& date) const;
    bool Attachment(const QByteArray& src, const DiaryDate& date, QByteArray* out) const;
    Unit FindAttachment(const DiaryDate& date, uint32_t number);

    Family m_family;
    CDiaryStore& m_source;
    CDiaryStore& m_target;
    IStoreUi& m_ui;
    const OlderFileOptions& m_options;
    CProgressCounter& m_counter;
};

BulkResult CIntake::Run()
{
    const std::vector<IndexEntry> entries = RecordFileOf(m_source).Index().Entries();
    for (uint8_t type : {rec::EntryHead, rec::PlainBody, rec::StickyNote, rec::Attachment}) {
        for (const IndexEntry& e : entries) {
            if (e.type != type || e.hidden || e.unit == 0)
                continue;
            QByteArray record;
            bool noMemory = false;
            if (!bulk::ReadRecord(m_source, e, &record, &noMemory)) {
                m_ui.ShowMessage(noMemory ? Str::NoMemory : Str::DataInvalid, MsgIcon::Warning);
                return BulkResult::Failed;
            }
            int message = 0;
            if (!Convert(e, record, &message)) {
                if (message)
                    m_ui.ShowMessage(message, MsgIcon::Warning);
                return BulkResult::Failed;
            }
            if (!m_counter.Advance()) {
                m_ui.ShowMessage(Str::Cancelled, MsgIcon::Information);
                return BulkResult::Cancelled;
            }
        }
    }
    return BulkResult::Done;
}

bool CIntake::Convert(const IndexEntry& e, QByteArray& record, int* message)
{
    const DiaryDate date = e.Date();
    switch (e.type) {
    case rec::EntryHead:
        bulk::FreeDate(m_target, date, bulk::kEntryTypes);
        record = Head(record, date);
        break;
    case rec::PlainBody:
        if (RecordFileOf(m_target).FindRecord(rec::EntryHead, date) == 0) {
            *message = Str::DataInvalid; // a body without its head
            return false;
        }
        if (m_family != Family::D && !Body(QByteArray(record), date, &record, message))
            return false;
        break;
    case rec::StickyNote:
        bulk::FreeDate(m_target, date, bulk::Bit(rec::StickyNote));
        if (AnsiTexts(m_family))
            record = StickyNote(record, date);
        break;
    case rec::Attachment: {
        if (AnsiTexts(m_family) && !Attachment(QByteArray(record), date, &record)) {
            *message = Str::DataInvalid;
            return false;
        }
        if (record.size() < rec::att::Data) {
            *message = Str::DataInvalid;
            return false;
        }
        const auto* h = reinterpret_cast<const uint8_t*>(record.constData());
        const uint32_t number = rec::Get32(h, rec::att::Number);
        const bool picture = IsPictureFileName(rec::Utf16Field(h + rec::att::Name, rec::att::NameChars));
        bulk::FreeAttachment(m_target, date, number);
        if (!bulk::WriteRecord(m_target, record))
            return false;
        if (picture && m_options.makeThumbnail)
            if (const Unit u = FindAttachment(date, number))
                m_options.makeThumbnail(m_target, u);
        return true;
    }
    default:
        return true;
    }
    return bulk::WriteRecord(m_target, record);
}

QByteArray CIntake::Head(const QByteArray& src, const DiaryDate& date) const
{
    QByteArray unit0 = src.left(rec::kUnit);
    unit0.resize(rec::kUnit, '\0');
    const auto* s = reinterpret_cast<const uint8_t*>(unit0.constData());
    QString title, weather;
    if (src.size() >= 2 * rec::kUnit) {
        const auto* t = reinterpret_cast<const uint8_t*>(src.constData()) + rec::kUnit;
        title = AnsiTexts(m_family) ? Cp932Field(t, rec::kUnit) : rec::Utf16Field(t, rec::head::TitleChars);
    } else {
        title = Cp932Field(s + rec::head::CompactTitle, rec::head::CompactTitleSize);
    }
    weather = AnsiTexts(m_family) ? Cp932Field(s + rec::head::Weather, 20)
                                  : rec::Utf16Field(s + rec::head::Weather, rec::head::WeatherChars);

    EntryColours c;
    if (m_family == Family::A) {
        const uint8_t index = s[64];
        c.titleColour = index < 16 ? kPalette[index] : 0xFFFFFF;
        c.backgroundColour = 0xFFFFFF;
    } else {
        c.titleColour = rec::Get32(s, rec::head::TitleColour);
        c.backgroundSet = s[rec::head::BackgroundSet] != 0;
        c.backgroundColour = rec::Get32(s, rec::head::Background);
        c.blink = s[rec::head::Blink];
    }
    c.coloursSet = c.titleColour != 0 || c.backgroundSet || c.blink != 0;
    return rec::EncodeEntryHead(date, {title, weather, c});
}

bool CIntake::Body(const QByteArray& src, const DiaryDate& date, QByteArray* out, int* message) const
{
    const auto* s = reinterpret_cast<const uint8_t*>(src.constData());
    const uint32_t raw = rec::Get32(s, rec::plain::RawSize);
    if (uint64_t(raw) + rec::plain::Data > uint64_t(src.size())) {
        *message = Str::DataInvalid;
        return false;
    }
    const QByteArray bytes = src.mid(rec::plain::Data, raw);
    const QByteArray utf16 = AnsiTexts(m_family) ? rec::Utf16WithNul(FromCp932(bytes)) : bytes;
    switch (rec::EncodeBody(rec::PlainBody, date, utf16, out)) {
    case rec::Built::Ok:
        return true;
    case rec::Built::NoMemory:
        *message = Str::NoMemory;
        return false;
    case rec::Built::CompressFailed:
        break;
    }
    *message = Str::CompressFailed;
    return false;
}

QByteArray CIntake::StickyNote(const QByteArray& src, const DiaryDate& date) const
{
    QByteArray s = src.left(2 * rec::kUnit);
    s.resize(2 * rec::kUnit, '\0');
    const auto* p = reinterpret_cast<const uint8_t*>(s.constData());
    QByteArray note = rec::NewRecord(rec::StickyNote, date, rec::sticky::Units);
    auto* n = rec::Bytes(note);
    rec::PutUtf16Field(n + rec::sticky::Face, Cp932Field(p + rec::sticky::Face, 32), rec::sticky::FaceChars);
    // Font metrics and colours stay; the placement starts at the default (top of the left edge).
    std::memcpy(n + rec::sticky::Width, p + rec::sticky::Width, rec::sticky::Position - rec::sticky::Width);
    if (src.size() >= 2 * rec::kUnit)
        std::memcpy(n + rec::kUnit, p + rec::kUnit, rec::kUnit);
    rec::PutUtf16Field(n + 2 * rec::kUnit, Cp932Field(p + 24, 40), rec::sticky::TextChars);
    return note;
}

bool CIntake::Attachment(const QByteArray& src, const DiaryDate& date, QByteArray* out) const
{
    if (src.size() < kOlderData)
        return false;
    const auto* s = reinterpret_cast<const uint8_t*>(src.constData());
    const uint32_t fileSize = rec::Get32(s, rec::att::FileSize);
    if (fileSize == 0 || uint64_t(fileSize) > uint64_t(src.size() - kOlderData))
        return false;
    const uint32_t units = rec::att::UnitsFor(fileSize);
    *out = rec::NewRecord(rec::Attachment, date, units);
    if (out->isEmpty())
        return false;
    auto* h = rec::Bytes(*out);
    // Past the type, date and length, the older head is laid out as now (number, sizes, times,
    // attributes) and travels as it is.
    constexpr int kPastLength = rec::kLength + 4;
    std::memcpy(h + kPastLength, s + kPastLength, rec::kUnit - kPastLength);
    h[rec::att::Compressed] = 0;
    rec::Put64(h, rec::att::StoredSize, 0);
    rec::PutUtf16Field(h + rec::att::Name, Cp932Field(s + kOlderName, kOlderNameBytes), rec::att::NameChars);
    std::memcpy(h + rec::att::Data, s + kOlderData, fileSize);
    return true;
}

Unit CIntake::FindAttachment(const DiaryDate& date, uint32_t number)
{
    for (const IndexEntry& e : RecordFileOf(m_target).Index().Entries()) {
        if (e.type != rec::Attachment || e.hidden || !e.SameDate(date))
            continue;
        uint8_t unit0[rec::kUnit];
        if (RecordFileOf(m_target).ReadUnits(e.unit, 1, unit0) &&
            rec::Get32(unit0, rec::att::Number) == number)
            return e.unit;
    }
    return 0;
}
} // namespace

bool MakeThumbnailRecord(CDiaryStore& store, Unit attachment)
{
    uint8_t head[rec::kUnit], name[rec::att::NameBytes];
    if (!RecordFileOf(store).ReadUnits(attachment, 1, head) ||
        !RecordFileOf(store).ReadUnits(attachment + 1, 4, name))
        return false;
    QByteArray data;
    if (!store.ReadAttachmentData(RecordId{attachment}, &data))
        return false;
    const PictureCodec* codec = Pictures();
    if (!codec)
        return false;
    const QByteArray thumbnail = codec->Thumbnail(data, head[rec::att::Rotation] & 3);
    data = QByteArray();
    if (thumbnail.isEmpty())
        return false;
    return store.WriteThumbnail(RecordHead::Decode(head).Date(), int(rec::Get32(head, rec::att::Number)),
                                rec::Utf16Field(name, rec::att::NameChars), thumbnail);
}

const QStringList& OlderDataFileNames()
{
    static const QStringList names = {
        QStringLiteral("Marlune.mdb"),   QStringLiteral("Marlune11.mdb"), QStringLiteral("Marlune14.mdb"),
        QStringLiteral("Marlune17.dat"), QStringLiteral("Marlune20.dat"), QStringLiteral("Marlune21.dat"),
        QStringLiteral("Marlune22.dat"), QStringLiteral("Marlune23.dat"), QStringLiteral("Marlune30.dat"),
        QStringLiteral("Marlune31.dat"), QStringLiteral("Marlune40.dat")};
    return names;
}

QString OlderDataFileName(int versionIndex)
{
    if (versionIndex < kFirstOlderDataFile || versionIndex >= OlderDataFileNames().size())
        return QString();
    return OlderDataFileNames().at(versionIndex);
}

BulkResult TakeInOlderFile(int versionIndex, const QString& olderPath, CDiaryStore& target,
                           bool converterMode, const OlderFileOptions& options, IProgress& progress)
{
    IStoreUi& ui = *target.Ui();
    CDiaryStore source;
    if (versionIndex < kFirstOlderDataFile || versionIndex > 10 || !QFileInfo(olderPath).isFile() ||
        source.OpenBeside(target, olderPath, true) != CDiaryStore::Opened || !source.Verify()) {
        ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    const QString password = source.GetPassword();
    if (!converterMode && !password.isEmpty() &&
        !bulk::CheckPassword(ui, options.password, Str::OlderPasswordProtected, password))
        return BulkResult::Failed;
    RecordCounts counts;
    if (!source.CountRecords(QString(), QString(), &counts)) {
        ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    const uint64_t total = counts.Of(RecordKind::EntryHead) + counts.Of(RecordKind::PlainBody) +
                           counts.Of(RecordKind::StickyNote) + counts.Of(RecordKind::Attachment);
    if (!converterMode)
        progress.Begin(Str::Migrating);
    CProgressCounter counter(progress, total, converterMode ? 2 : 1, converterMode ? 50 : 0);
    if (target.GetPassword().isEmpty() && !password.isEmpty()) {
        uint8_t from[rec::kUnit];
        if (RecordFileOf(source).ReadHeader(from))
            RecordFileOf(target).PatchHeader([&](uint8_t* h) {
                std::memcpy(h + rec::hdr::Password, from + rec::hdr::Password, rec::hdr::PasswordSize);
            });
    }
    const BulkResult result = CIntake(FamilyOf(versionIndex), source, target, options, counter).Run();
    if (!converterMode)
        progress.End();
    return result;
}

// States: work copy made; older file taken in (written, flushed, closed); swapped; older file renamed
// to ".backup"; attachments compressed. The older file keeps its name until the data file holds its
// contents, so that an interruption before the swap offers the migration again at the next start.
bool MigrateOlderDataFile(CDiaryStore& store, int versionIndex, const OlderFileOptions& options,
                          IProgress& progress)
{
    const QString name = OlderDataFileName(versionIndex);
    if (name.isEmpty())
        return false;
    const QString olderPath = QFileInfo(store.Path()).absolutePath() + QLatin1Char('/') + name;
    return MigrateOlderDataFileAt(store, versionIndex, olderPath, options, progress);
}

bool MigrateOlderDataFileAt(CDiaryStore& store, int versionIndex, const QString& olderPath,
                            const OlderFileOptions& options, IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    if (OlderDataFileName(versionIndex).isEmpty())
        return false;
    fileswap::CHold hold(store, true);
    if (!hold.Held())
        return false;
    const BulkResult result = fileswap::ReplaceThroughWorkCopy(store, [&](CDiaryStore& work) {
        return TakeInOlderFile(versionIndex, olderPath, work, false, options, progress);
    });
    if (result != BulkResult::Done)
        return false;
    const QString backupPath = fileswap::WithSuffix(olderPath, QStringLiteral(".backup"));
    QFile::remove(backupPath);
    QFile::rename(olderPath, backupPath);
    ui.ShowMessage(Str::OlderMigrated, MsgIcon::Information, {QFileInfo(backupPath).fileName()});

    if (FamilyOf(versionIndex) != Family::D) {
        // The compression pass rewrites the data file once more; its own cancel message is enough.
        const BulkResult compressed = CompressAttachmentsPass(store, progress);
        if (compressed == BulkResult::Failed)
            ui.ShowMessage(Str::CompressPassFailed, MsgIcon::Information);
        if (compressed != BulkResult::Done)
            return false;
    }
    return true;
}

BulkResult ReplaceThroughWorkCopy(CDiaryStore& store,
                                  const std::function<BulkResult(CDiaryStore& work)>& intake)
{
    fileswap::CHold hold(store, true);
    if (!hold.Held())
        return BulkResult::Failed;
    return fileswap::ReplaceThroughWorkCopy(store, intake);
}
