/*
 * Translates between the diary's values and the byte records of the data file, which are whole
 * numbers of units. It works on memory alone and keeps no state between calls. An encoder works
 * out how many units it needs, takes a zeroed record with its head filled in, and writes the
 * fields at fixed offsets; the matching decoder reads the same offsets back. Bodies and
 * attachments also pass through compression, and their decoders compare the stored sizes with the
 * bytes at hand before using them. The journal functions write, recognise, check and retire a list
 * of actions kept inside a record of type Free.
 */
#include "store/internal/Records.h"

#include "store/Codepage932.h"
#include "store/internal/Compression.h"

#include <cstring>
#include <new>
#include <zlib.h>

namespace rec
{
namespace
{
DiaryDate DateAt(const uint8_t* p, int yearOffset, int monthOffset, int dayOffset)
{
    return {int16_t(Get16(p, yearOffset)), p[monthOffset], p[dayOffset]};
}

void PutDateAt(uint8_t* p, const DiaryDate& d, int yearOffset, int monthOffset, int dayOffset)
{
    Put16(p, yearOffset, uint16_t(d.year));
    p[monthOffset] = uint8_t(d.month);
    p[dayOffset] = uint8_t(d.day);
}

// Inflates into at most the declared size: a stream that runs on is damage, not a reason to
// allocate more. `exact`: a shorter result is damage too (attachments, whose size is the file's).
Decoded InflateDeclared(const char* data, uint64_t size, uint32_t declared, bool exact, QByteArray* out)
{
    switch (Inflate(data, size_t(size), out, declared)) {
    case ZResult::Ok:
        // With 500 bytes declared and 480 produced, an attachment is damaged, while a body, which
        // is decoded with exact false, is accepted as it is.
        return !exact || out->size() == qsizetype(declared) ? Decoded::Ok : Decoded::Damaged;
    case ZResult::NoMemory:
        return Decoded::NoMemory;
    case ZResult::Failed:
        break;
    }
    return Decoded::Damaged;
}

// Keeps lack of memory apart from a failed compression, so that the caller can report the two
// differently.
Built Pack(const QByteArray& bytes, QByteArray* packed)
{
    switch (Deflate(bytes.constData(), size_t(bytes.size()), packed)) {
    case ZResult::Ok:
        return Built::Ok;
    case ZResult::NoMemory:
        return Built::NoMemory;
    case ZResult::Failed:
        break;
    }
    return Built::CompressFailed;
}
} // namespace

// The zero fill is what lets encoders leave out unused fields and padding. An empty array means
// that the memory could not be had; EncodeBody and EncodeJournal turn that into their own failure
// result.
QByteArray NewRecord(uint8_t type, const DiaryDate& date, uint32_t units)
{
    QByteArray record;
    try {
        record.fill('\0', qsizetype(units) * kUnit);
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    RecordHead::For(type, date, units).EncodeInto(Bytes(record));
    return record;
}

QByteArray NewHeader()
{
    QByteArray header(kUnit, '\0');
    auto* h = Bytes(header);
    h[0] = HeaderRecord;
    // The header counts itself: its own length is one unit, and the total of a new file starts at
    // one as well.
    SetLength(h, 1);
    Put32(h, hdr::Total, 1);
    h[hdr::Major] = 4;
    h[hdr::Minor] = 70;
    std::memcpy(h + hdr::Magic, hdr::kMagic, sizeof hdr::kMagic);
    h[hdr::FormatFlag] = 1;
    h[hdr::PlainText] = 0; // not chosen yet: the first start asks
    h[hdr::SkipEnter] = 1;
    h[hdr::AutoResize] = 1;
    Put32(h, hdr::MaxPicture, 1280);
    return header;
}

// ---- entry heads ----

void PutColours(uint8_t* h, const EntryColours& c)
{
    // The colours are written even when their flags are off, so a colour that is switched off
    // survives saving and loading. Flags are stored as 0 or 1, but GetColours takes any non-zero
    // byte as set.
    Put32(h, head::TitleColour, c.titleColour);
    h[head::BackgroundSet] = c.backgroundSet ? 1 : 0;
    Put32(h, head::Background, c.backgroundColour);
    h[head::Blink] = c.blink;
    h[head::ColoursSet] = c.coloursSet ? 1 : 0;
}

EntryColours GetColours(const uint8_t* h)
{
    EntryColours c;
    c.titleColour = Get32(h, head::TitleColour);
    c.backgroundSet = h[head::BackgroundSet] != 0;
    c.backgroundColour = Get32(h, head::Background);
    c.blink = h[head::Blink];
    c.coloursSet = h[head::ColoursSet] != 0;
    return c;
}

QByteArray EncodeEntryHead(const DiaryDate& date, const EntryHeadFields& fields)
{
    QByteArray record = NewRecord(EntryHead, date, 2);
    // The first unit holds weather and colours, the second only the title. DecodeEntryHead takes
    // the two units as separate pointers for the same reason.
    auto* h = Bytes(record);
    PutUtf16Field(h + head::Weather, fields.weather, head::WeatherChars);
    PutColours(h, fields.colours);
    PutUtf16Field(h + kUnit, fields.title, head::TitleChars);
    return record;
}

EntryHeadFields DecodeEntryHead(const uint8_t* unit0, const uint8_t* titleUnit)
{
    EntryHeadFields f;
    // Without a title unit the title comes from a fixed-size code page 932 field inside the first
    // unit. The weather and the colours sit at the same offsets in both forms.
    f.title = titleUnit ? Utf16Field(titleUnit, head::TitleChars)
                        : FromCp932(QByteArray(reinterpret_cast<const char*>(unit0) + head::CompactTitle,
                                               head::CompactTitleSize));
    f.weather = Utf16Field(unit0 + head::Weather, head::WeatherChars);
    f.colours = GetColours(unit0);
    return f;
}

// ---- bodies ----

Built EncodeBody(uint8_t type, const DiaryDate& date, const QByteArray& raw, QByteArray* record)
{
    // Packing comes first because the number of units depends on the packed size, not on the size
    // of the raw text.
    QByteArray packed;
    const Built packedResult = Pack(raw, &packed);
    if (packedResult != Built::Ok)
        return packedResult;
    const bool richLayout = type == RichBody;
    const uint32_t units =
        richLayout ? rich::UnitsFor(uint64_t(packed.size())) : plain::UnitsFor(uint64_t(packed.size()));
    *record = NewRecord(type, date, units);
    if (record->isEmpty())
        return Built::NoMemory;
    auto* h = Bytes(*record);
    // DecodeBody uses the raw size as the upper limit for inflating, so it has to be the size
    // before packing.
    Put32(h, richLayout ? rich::RawSize : plain::RawSize, uint32_t(raw.size()));
    h[richLayout ? rich::Compressed : plain::Compressed] = 1;
    if (richLayout)
        Put64(h, rich::StoredSize, uint64_t(packed.size()));
    else
        Put32(h, plain::StoredSize, uint32_t(packed.size()));
    // The bytes after the packed data stay zero from NewRecord; the stored size tells the reader
    // where the data ends.
    std::memcpy(h + (richLayout ? kUnit : uint32_t(plain::Data)), packed.constData(), size_t(packed.size()));
    return Built::Ok;
}

Decoded DecodeBody(const QByteArray& record, QByteArray* raw)
{
    // The data of both layouts is contiguous: a plain body's from offset 44 of its first unit, a rich
    // body's from its second unit.
    const bool richLayout = !record.isEmpty() && uint8_t(record[0]) == RichBody;
    const qsizetype dataOffset = richLayout ? qsizetype(kUnit) : qsizetype(plain::Data);
    // An empty record counts as plain and is turned away here. The check also keeps the
    // subtraction below from going negative.
    if (record.size() < dataOffset)
        return Decoded::Damaged;
    const auto* p = Bytes(record);
    const uint64_t available = uint64_t(record.size() - dataOffset);
    const uint32_t rawSize = Get32(p, richLayout ? rich::RawSize : plain::RawSize);
    const uint32_t stored = Get32(p, richLayout ? rich::StoredSize : plain::StoredSize);
    if (!IsCompressed(p[richLayout ? rich::Compressed : plain::Compressed])) {
        // An uncompressed body goes by its raw size alone and ignores the stored size. Taking
        // exactly that many bytes drops the padding at the end of the last unit.
        if (rawSize > available)
            return Decoded::Damaged;
        *raw = record.mid(dataOffset, rawSize);
        return Decoded::Ok;
    }
    // The stored size comes from the record, so it is compared with the bytes present before the
    // inflater is given a pointer and that length.
    if (stored > available)
        return Decoded::Damaged;
    return InflateDeclared(record.constData() + dataOffset, stored, rawSize, false, raw);
}

// ---- sticky notes and the weather list ----

QByteArray EncodeStickyNote(const ::StickyNote& n)
{
    // Inside this namespace the plain name StickyNote is the record type; the note structure of
    // the same name needs the leading colons.
    QByteArray record = NewRecord(StickyNote, n.date, sticky::Units);
    auto* u0 = Bytes(record);
    PutUtf16Field(u0 + sticky::Face, n.face, sticky::FaceChars);
    Put32(u0, sticky::Width, uint32_t(n.width));
    Put32(u0, sticky::Height, uint32_t(n.height));
    Put32(u0, sticky::Weight, uint32_t(n.weight));
    u0[sticky::Italic] = n.italic ? 1 : 0;
    Put32(u0, sticky::TextColour, n.textColour);
    Put32(u0, sticky::Background, n.background);
    Put32(u0, sticky::Position, n.position);
    u0[sticky::Edge] = n.rightEdge ? 1 : 0;
    u0[sticky::Transparency] = n.transparency;
    // The offsets of the blink and date fields count from the second unit, not from the start of
    // the record. The text has the third unit to itself.
    uint8_t* u1 = u0 + kUnit;
    u1[sticky::BlinkKind] = n.blink;
    u1[sticky::StartEnabled] = n.startEnabled ? 1 : 0;
    PutDateAt(u1, n.start, sticky::StartYear, sticky::StartMonth, sticky::StartDay);
    u1[sticky::EndEnabled] = n.endEnabled ? 1 : 0;
    PutDateAt(u1, n.end, sticky::EndYear, sticky::EndMonth, sticky::EndDay);
    PutUtf16Field(u0 + 2 * kUnit, n.text, sticky::TextChars);
    return record;
}

::StickyNote DecodeStickyNote(const QByteArray& source)
{
    // Units the record does not have read as zero.
    QByteArray record = source.left(sticky::Units * kUnit);
    // Cutting and padding to the full size lets the reads below use fixed offsets without a check
    // for each field.
    record.resize(sticky::Units * kUnit, '\0');
    const auto* u0 = Bytes(record);
    ::StickyNote n;
    // A note has no date field of its own: its date is the one in the record head, where NewRecord
    // put it.
    n.date = RecordHead::Decode(u0).Date();
    n.face = Utf16Field(u0 + sticky::Face, sticky::FaceChars);
    // Signed values are stored as their 32-bit pattern: -12 is written as 0xFFFFFFF4 and the cast
    // turns it back into -12.
    n.width = int32_t(Get32(u0, sticky::Width));
    n.height = int32_t(Get32(u0, sticky::Height));
    n.weight = int32_t(Get32(u0, sticky::Weight));
    n.italic = u0[sticky::Italic] != 0;
    n.textColour = Get32(u0, sticky::TextColour);
    n.background = Get32(u0, sticky::Background);
    n.position = Get32(u0, sticky::Position);
    n.rightEdge = u0[sticky::Edge] != 0;
    n.transparency = u0[sticky::Transparency];
    const uint8_t* u1 = u0 + kUnit;
    n.blink = u1[sticky::BlinkKind];
    n.startEnabled = u1[sticky::StartEnabled] != 0;
    n.start = DateAt(u1, sticky::StartYear, sticky::StartMonth, sticky::StartDay);
    n.endEnabled = u1[sticky::EndEnabled] != 0;
    n.end = DateAt(u1, sticky::EndYear, sticky::EndMonth, sticky::EndDay);
    n.text = Utf16Field(u0 + 2 * kUnit, sticky::TextChars);
    return n;
}

QByteArray EncodeWeatherList(const QStringList& names)
{
    // The list belongs to no day, so its head carries a default date.
    QByteArray record = NewRecord(WeatherList, DiaryDate{}, weather::Units);
    auto* r = Bytes(record);
    // Names beyond the last slot are dropped, and slots without a name stay zero, which reads back
    // as an empty string.
    for (int i = 0; i < weather::SlotCount && i < names.size(); ++i)
        PutUtf16Field(r + weather::Slots + i * weather::SlotSize, names.at(i), weather::SlotChars);
    return record;
}

QStringList DecodeWeatherList(const QByteArray& source)
{
    QByteArray record = source.left(weather::Units * kUnit);
    record.resize(weather::Units * kUnit, '\0');
    QStringList list;
    // The result has SlotCount items whatever was stored, empty ones included, so a name's
    // position in the list remains its slot number.
    for (int i = 0; i < weather::SlotCount; ++i)
        list.append(Utf16Field(Bytes(record) + weather::Slots + i * weather::SlotSize, weather::SlotChars));
    return list;
}

// ---- attachments and thumbnails ----

bool KeepsRaw(const QString& name)
{
    // Such archives are compressed already, so packing them again would gain little. Only the end
    // of the name counts, in any letter case: "a.ZIP" stays raw whatever its content.
    // PackAttachment and CompressRawAttachment both ask here, so the second does not pack what the
    // first left raw.
    return name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".lzh"), Qt::CaseInsensitive);
}

AttachmentInfo DecodeAttachmentHead(const uint8_t* h, const uint8_t* name512)
{
    // A caller that has only the head passes null for the name field and gets an empty name.
    AttachmentInfo a;
    if (name512)
        a.name = Utf16Field(name512, att::NameChars);
    a.number = int(Get32(h, att::Number));
    a.fileSize = Get32(h, att::FileSize);
    a.reserved36 = Get32(h, att::FileSize + 4);
    a.created = int64_t(Get64(h, att::Creation));
    a.written = int64_t(Get64(h, att::LastWrite));
    a.accessed = int64_t(Get64(h, att::LastAccess));
    a.attributes = h[att::Attributes];
    std::memcpy(a.reserved65, h + att::Attributes + 1, sizeof a.reserved65);
    a.compressed = IsCompressed(h[att::Compressed]);
    a.storedSize = Get64(h, att::StoredSize);
    // Only the two low bits count, so the result is 0 to 3: a stored 5 reads as 1.
    // EncodeAttachment masks in the same way.
    a.rotation = h[att::Rotation] & 3;
    return a;
}

QByteArray EncodeAttachment(uint8_t type, const DiaryDate& date, const AttachmentInfo& info,
                            const QByteArray& stored)
{
    const uint32_t units = att::UnitsFor(uint64_t(stored.size()));
    // Only the head, the name field and the padding after the data need zeroing; the data fills the rest.
    QByteArray record;
    try {
        record = QByteArray(qsizetype(units) * kUnit, Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    auto* r = Bytes(record);
    std::memset(r, 0, att::Data);
    // Clears what lies between the end of the data and the end of the last unit. The buffer was
    // allocated uninitialized, so without this leftover memory contents would end up in the
    // record.
    std::memset(r + att::Data + stored.size(), 0, size_t(record.size() - att::Data - stored.size()));
    // Must come after the clearing of the head above, which would wipe it.
    RecordHead::For(type, date, units).EncodeInto(r);
    Put32(r, att::Number, uint32_t(info.number));
    Put32(r, att::FileSize, info.fileSize);
    Put64(r, att::Creation, uint64_t(info.created));
    Put64(r, att::LastWrite, uint64_t(info.written));
    Put64(r, att::LastAccess, uint64_t(info.accessed));
    r[att::Attributes] = info.attributes;
    r[att::Compressed] = info.compressed ? 1 : 0;
    // A raw attachment stores 0 here; DecodeAttachmentData then takes the length from the file
    // size instead.
    Put64(r, att::StoredSize, info.compressed ? uint64_t(stored.size()) : 0);
    r[att::Rotation] = uint8_t(info.rotation & 3);
    PutUtf16Field(r + att::Name, info.name, att::NameChars);
    std::memcpy(r + att::Data, stored.constData(), size_t(stored.size()));
    return record;
}

Built PackAttachment(const DiaryDate& date, AttachmentInfo info, const QByteArray& bytes, QByteArray* record)
{
    // The info is a copy, so the caller's stays as it was. Size and compressed flag are set here
    // from the bytes and the name; whatever the caller put in them is ignored.
    info.fileSize = uint32_t(bytes.size());
    info.compressed = !KeepsRaw(info.name);
    QByteArray packed;
    if (info.compressed) {
        const Built packedResult = Pack(bytes, &packed);
        if (packedResult != Built::Ok)
            return packedResult;
    }
    *record = EncodeAttachment(Attachment, date, info, info.compressed ? packed : bytes);
    return record->isEmpty() ? Built::NoMemory : Built::Ok;
}

Repacked CompressRawAttachment(const QByteArray& record, QByteArray* out)
{
    // Asks for the fixed part and at least one unit of data, so the head and name can be read
    // without further checks. Every case that cannot or need not be packed ends as Unchanged,
    // which leaves the caller's record valid as it is.
    if (record.size() < att::Data + qsizetype(kUnit))
        return Repacked::Unchanged;
    const auto* h = Bytes(record);
    if (IsCompressed(h[att::Compressed]) || KeepsRaw(Utf16Field(h + att::Name, att::NameChars)))
        return Repacked::Unchanged;
    const uint32_t fileSize = Get32(h, att::FileSize);
    if (fileSize == 0 || uint64_t(fileSize) > uint64_t(record.size() - att::Data))
        return Repacked::Unchanged;
    QByteArray packed;
    switch (Deflate(record.constData() + att::Data, fileSize, &packed)) {
    case ZResult::Ok:
        break;
    case ZResult::NoMemory:
        return Repacked::NoMemory;
    // The raw record is still good when compression fails, so this is no error; only lack of
    // memory is reported as one.
    case ZResult::Failed:
        return Repacked::Unchanged;
    }
    const uint32_t units = att::UnitsFor(uint64_t(packed.size()));
    try {
        // The zero fill supplies the padding after the packed data.
        out->fill('\0', qsizetype(units) * kUnit);
    } catch (const std::bad_alloc&) {
        return Repacked::NoMemory;
    }
    // Copies head and name field whole, so date, number, times and reserved bytes carry over
    // untouched.
    std::memcpy(out->data(), record.constData(), att::Data);
    std::memcpy(out->data() + att::Data, packed.constData(), size_t(packed.size()));
    auto* o = Bytes(*out);
    // Has to follow the copy, which brought the old length along. The file size stays as copied,
    // since it means the unpacked size, which DecodeAttachmentData demands to the byte.
    SetLength(o, units);
    o[att::Compressed] = 1;
    Put64(o, att::StoredSize, uint64_t(packed.size()));
    return Repacked::Done;
}

Decoded DecodeAttachmentData(const QByteArray& record, QByteArray* out)
{
    if (record.size() < att::Data)
        return Decoded::Damaged;
    const auto* h = Bytes(record);
    const uint64_t available = uint64_t(record.size() - att::Data);
    const uint32_t fileSize = Get32(h, att::FileSize);
    const char* data = record.constData() + att::Data;
    // Copying a raw attachment can need a large buffer, so a failed allocation is caught here and
    // reported as NoMemory rather than as damage.
    try {
        if (!IsCompressed(h[att::Compressed])) {
            if (fileSize > available)
                return Decoded::Damaged;
            *out = QByteArray(data, qsizetype(fileSize));
            return Decoded::Ok;
        }
        const uint64_t stored = Get64(h, att::StoredSize);
        // The file size is the limit given to the inflater, so it is capped before anything is
        // unpacked; the stored size must fit in the bytes present.
        if (stored > available || fileSize > att::kMaxFileSize)
            return Decoded::Damaged;
        return InflateDeclared(data, stored, fileSize, true, out);
    } catch (const std::bad_alloc&) {
        return Decoded::NoMemory;
    }
}

// ---- the step journal ----

uint32_t RecordCrc(const uint8_t* bytes, size_t size, uint32_t crc)
{
    // Fed in pieces by callers that read a record piece by piece; offsets count from the record.
    return uint32_t(crc32(crc, bytes, uInt(size)));
}

// Gives the same value as RecordCrc over one unit with a starting crc of 0.
uint32_t UnitCrc(const uint8_t* unit128)
{
    return uint32_t(crc32(0, unit128, kUnit));
}

QByteArray EncodeJournal(const std::vector<JournalAction>& actions)
{
    // A first pass adds up the size, because a Rewrite action is followed directly by its whole
    // new unit while the others take only ActionSize bytes.
    size_t bytes = journal::Actions;
    for (const JournalAction& a : actions)
        bytes += journal::ActionSize + (a.op == journal::Rewrite ? kUnit : 0);
    // Rounds up: a single byte beyond a full unit costs another unit.
    const uint32_t units = uint32_t((bytes + kUnit - 1) / kUnit);
    // The record is typed Free, so code that goes by the type byte sees unused space; only the
    // magic marks it as a journal.
    QByteArray record = NewRecord(Free, DiaryDate{}, units);
    if (record.isEmpty())
        return record;
    auto* r = Bytes(record);
    std::memcpy(r + journal::Magic, journal::kMagic, journal::MagicSize);
    Put32(r, journal::Count, uint32_t(actions.size()));
    uint8_t* p = r + journal::Actions;
    for (const JournalAction& a : actions) {
        Put64(p, journal::ActUnit, a.unit);
        Put32(p, journal::ActLength, a.length);
        Put32(p, journal::ActCrc, a.crc);
        p[journal::ActType] = a.type;
        p[journal::ActOp] = a.op;
        p += journal::ActionSize;
        if (a.op == journal::Rewrite) {
            // A Rewrite action must bring at least kUnit bytes in newUnit, as the copy takes that
            // many without looking at its size.
            std::memcpy(p, a.newUnit.constData(), kUnit);
            p += kUnit;
        }
    }
    // Comes last because it covers everything from the count to the end of the record, padding
    // included. The record head, the magic and the checksum itself lie outside that range.
    Put32(r, journal::Crc, uint32_t(crc32(0, r + journal::Count, uInt(record.size() - journal::Count))));
    return record;
}

bool HasJournalMagic(const uint8_t* head24)
{
    return head24[0] == Free &&
           std::memcmp(head24 + journal::Magic, journal::kMagic, journal::MagicSize) == 0;
}

bool DecodeJournal(const QByteArray& record, std::vector<JournalAction>* actions)
{
    // On a false return the list may hold the actions read so far, so the caller must use it only
    // after true.
    actions->clear();
    if (record.size() < qsizetype(kUnit) || !HasJournalMagic(Bytes(record)))
        return false;
    const auto* r = Bytes(record);
    // The checksum is tested before the count or any action is believed. It runs to the end of the
    // record, so the caller has to pass the record at its full length.
    if (Get32(r, journal::Crc) !=
        uint32_t(crc32(0, r + journal::Count, uInt(record.size() - journal::Count))))
        return false;
    const uint32_t count = Get32(r, journal::Count);
    const uint8_t* p = r + journal::Actions;
    const uint8_t* end = r + record.size();
    for (uint32_t i = 0; i < count; ++i) {
        // The count is not trusted to match the space: each action, and below it each new unit,
        // must fit in what is left.
        if (end - p < journal::ActionSize)
            return false;
        JournalAction a;
        a.unit = Get64(p, journal::ActUnit);
        a.length = Get32(p, journal::ActLength);
        a.crc = Get32(p, journal::ActCrc);
        a.type = p[journal::ActType];
        a.op = p[journal::ActOp];
        p += journal::ActionSize;
        if (a.op == journal::Rewrite) {
            if (end - p < qsizetype(kUnit))
                return false;
            a.newUnit = QByteArray(reinterpret_cast<const char*>(p), kUnit);
            p += kUnit;
        } else if (a.op != journal::MakeLive && a.op != journal::FreeIt) {
            // An unknown operation rejects the whole journal rather than being skipped, so no
            // journal is accepted in part.
            return false;
        }
        // Only the record types a step writes or frees; never the header or a free record.
        if (a.unit == 0 || a.length == 0 || a.type == Free || a.type > Thumbnail)
            return false;
        actions->push_back(std::move(a));
    }
    // A journal without actions is refused too, although EncodeJournal would write one.
    return count > 0;
}

void RetireJournalHead(uint8_t* head24)
{
    // Clears the magic and the four bytes after it, so that HasJournalMagic no longer matches. The
    // type byte is not touched, and what remains is an ordinary free record.
    std::memset(head24 + journal::Magic, 0, journal::MagicSize + 4);
}

// ---- UTF-16LE text fields ----

QString Utf16Field(const uint8_t* p, int maxUnits)
{
    // Reads up to the first zero or to maxUnits, so a text that fills its field needs no
    // terminator.
    QString s;
    for (int i = 0; i < maxUnits; ++i) {
        const char16_t c = Get16(p, i * 2);
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

void PutUtf16Field(uint8_t* p, const QString& text, int maxUnits)
{
    // Clearing the whole field first removes any longer text that stood there and ends a shorter
    // one with a zero. The loop below relies on the cut text being no longer than maxUnits.
    std::memset(p, 0, size_t(maxUnits) * 2);
    const QString cut = CutToUnits(text, maxUnits);
    for (qsizetype i = 0; i < cut.size(); ++i)
        Put16(p, int(i * 2), cut.at(i).unicode());
}

QByteArray Utf16WithNul(const QString& text)
{
    // The extra unit is the terminator, already zero from the fill: "Hi" becomes the six bytes 48
    // 00 69 00 00 00.
    QByteArray raw(qsizetype(text.size() + 1) * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        Put16(reinterpret_cast<uint8_t*>(raw.data()), int(i * 2), text.at(i).unicode());
    return raw;
}

QString TextFromUtf16Bytes(const QByteArray& bytes)
{
    // The bytes are UTF-16LE, which is also this machine's order: take them as they are, up to the NUL.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    // An odd last byte is dropped: 7 bytes give 3 units.
    const qsizetype units = bytes.size() / 2;
    QString s(units, Qt::Uninitialized);
    std::memcpy(s.data(), bytes.constData(), size_t(units) * 2);
    // Without a NUL all units are text; whatever follows the first one is cut off.
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0)
        s.truncate(nul);
    return s;
}
} // namespace rec
