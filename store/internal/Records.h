// The one codec of the record layouts in RecordLayout.h: every record the store writes is built here
// and every record it reads is decoded here, so that a layout rule lives in exactly one place.
// Records are whole, plain (deciphered) byte arrays of a whole number of units.
#pragma once

#include "store/StoreTypes.h"
#include "store/internal/RecordHead.h"
#include "store/internal/RecordLayout.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace rec
{
enum class Built { Ok, CompressFailed, NoMemory };
enum class Decoded { Ok, Damaged, NoMemory };

// The record length field of any head.
inline uint32_t LengthOf(const uint8_t* record)
{
    return Get32(record, kLength);
}
inline void SetLength(uint8_t* record, uint32_t units)
{
    Put32(record, kLength, units);
}
inline const uint8_t* Bytes(const QByteArray& record)
{
    return reinterpret_cast<const uint8_t*>(record.constData());
}
inline uint8_t* Bytes(QByteArray& record)
{
    return reinterpret_cast<uint8_t*>(record.data());
}

// A zeroed record of `units` units with its head set; empty when memory runs out.
QByteArray NewRecord(uint8_t type, const DiaryDate& date, uint32_t units);

// ---- the data file header (unit 0) ----
QByteArray NewHeader();

// ---- entry heads ----
QByteArray EncodeEntryHead(const DiaryDate& date, const EntryHeadFields& fields);
void PutColours(uint8_t* unit0, const EntryColours& colours);
EntryColours GetColours(const uint8_t* unit0);
// Title, weather and colours of a head; `titleUnit` is null for the compact one-unit form, whose title
// is the code page 932 field of unit 0.
EntryHeadFields DecodeEntryHead(const uint8_t* unit0, const uint8_t* titleUnit);

// ---- bodies (PlainBody and RichBody) ----
Built EncodeBody(uint8_t type, const DiaryDate& date, const QByteArray& raw, QByteArray* record);
// The raw bytes of a whole body record of either type; Damaged when a size runs past the record or
// the stream does not inflate to the raw size the record declares.
Decoded DecodeBody(const QByteArray& record, QByteArray* raw);

// ---- sticky notes and the weather list ----
QByteArray EncodeStickyNote(const ::StickyNote& note);
::StickyNote DecodeStickyNote(const QByteArray& record);
QByteArray EncodeWeatherList(const QStringList& names);
QStringList DecodeWeatherList(const QByteArray& record);

// ---- attachments and thumbnails ----
// ".ZIP" and ".LZH" files are kept as they are: they are compressed already.
bool KeepsRaw(const QString& name);
// The record fields of a head unit and (optional) the four name units.
AttachmentInfo DecodeAttachmentHead(const uint8_t* head128, const uint8_t* name512);
// A whole Attachment (or Thumbnail) record around `stored`, which holds the zlib stream when
// `info.compressed`, else the file's bytes; `info.fileSize` is the uncompressed size.
QByteArray EncodeAttachment(uint8_t type, const DiaryDate& date, const AttachmentInfo& info,
                            const QByteArray& stored);
// Compresses `bytes` unless the name keeps them raw and builds the Attachment record.
Built PackAttachment(const DiaryDate& date, AttachmentInfo info, const QByteArray& bytes, QByteArray* record);
// An Attachment record of an older layout that keeps its file raw, compressed: the head and name units
// stay as they are but for the length, the compressed byte and the stored size. Unchanged for a record
// that is compressed already, keeps its bytes raw by name, has damaged sizes (it then travels as it
// is rather than being lost) or does not compress.
enum class Repacked { Done, Unchanged, NoMemory };
Repacked CompressRawAttachment(const QByteArray& record, QByteArray* out);
// The file's bytes of a whole Attachment or Thumbnail record. Every size is checked against the
// record, and a stream must inflate to exactly the file size: a damaged record can neither read past
// its end nor inflate without bound.
Decoded DecodeAttachmentData(const QByteArray& record, QByteArray* out);

// ---- the step journal (RecordLayout.h: Step journal) ----
struct JournalAction {
    uint8_t op = 0; // journal::Op
    uint64_t unit = 0;
    uint32_t length = 0;
    uint32_t crc = 0;
    uint8_t type = 0;
    QByteArray newUnit; // the 128 new plain bytes of a Rewrite
};
// CRC-32 of a record's plain bytes from offset 1 to its end, at most journal::kCrcUnits units:
// byte 0 is left out because the step changes it. `crc` continues a CRC begun on earlier bytes.
uint32_t RecordCrc(const uint8_t* bytes, size_t size, uint32_t crc = 0);
uint32_t UnitCrc(const uint8_t* unit128);
// A journal record (typed Free) carrying `actions`; empty when memory runs out.
QByteArray EncodeJournal(const std::vector<JournalAction>& actions);
// True when a head (24 bytes) carries the journal's magic: only then is the record worth reading.
bool HasJournalMagic(const uint8_t* head24);
// The actions of a whole journal record; false unless type, magic, CRC and sizes all hold.
bool DecodeJournal(const QByteArray& record, std::vector<JournalAction>* actions);
// The head of a retired journal: the magic is cleared, the record stays free space.
void RetireJournalHead(uint8_t* head24);

// ---- UTF-16LE text fields: up to `maxUnits` code units, NUL-padded, not terminated when full ----
QString Utf16Field(const uint8_t* p, int maxUnits);
void PutUtf16Field(uint8_t* p, const QString& text, int maxUnits);
// The text's UTF-16LE bytes with the terminating NUL: (code units + 1) * 2 bytes.
QByteArray Utf16WithNul(const QString& text);
// The text of UTF-16LE bytes, up to the first NUL.
QString TextFromUtf16Bytes(const QByteArray& bytes);
} // namespace rec
