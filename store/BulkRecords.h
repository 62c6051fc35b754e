// Record-level helpers for the whole-file operations: reading whole records, freeing a date's
// records of some types, and the attachment record read and built byte by byte.
#pragma once

#include "RecordIndex.h"
#include "RecordLayout.h"
#include "StoreTypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class CDiaryStore;

namespace bulk
{
// Reads the whole record starting at `e` (plain form); false when the file is short or memory
// runs out (`noMemory` tells which).
bool ReadRecord(CDiaryStore& store, const IndexEntry& e, QByteArray* record, bool* noMemory = nullptr);
// Writes a prepared record (plain form) through the store; byte 1 is cleared first because a copy
// is never part of an uncommitted save.
bool WriteRecord(CDiaryStore& store, QByteArray& record);
// Frees every visible record of the date whose type is in `types` (a bit per type).
bool FreeDate(CDiaryStore& store, const DiaryDate& date, unsigned types);
constexpr unsigned Bit(uint8_t type)
{
    return 1u << type;
}
constexpr unsigned kEntryTypes = Bit(rec::EntryHead) | Bit(rec::PlainBody) | Bit(rec::RichBody);
// Frees the attachment of the date with `number` and its thumbnail.
bool FreeAttachment(CDiaryStore& store, const DiaryDate& date, uint32_t number);
// A date a record may carry in a merge or an intake: year 1900 or later and a real day, month note
// or year note.
bool IsValidDate(const DiaryDate& date);

// UTF-16LE field helpers.
QString Utf16Field(const uint8_t* p, int maxUnits);
void PutUtf16Field(uint8_t* p, const QString& text, int maxUnits);
QByteArray Utf16WithNul(const QString& text);

// Builds a compressed PlainBody record for the UTF-16 bytes `raw` (with their NUL). false on a
// compression failure (`noMemory` tells whether memory ran out).
bool BuildPlainBody(const DiaryDate& date, const QByteArray& raw, QByteArray* record, bool* noMemory);
} // namespace bulk

// Attachment (type 4) and Thumbnail (type 7):
//   off size field
//    24    4 attachment number (1 ...)           |  64  1 attribute bits (0x01 read-only, 0x02 hidden)
//    32    4 file size, uncompressed             |  72  1 compressed 1/0
//    40    8 creation time (s since 1970 UTC)    |  80  8 stored size (zlib stream; 0 when raw)
//    48    8 last-write time                     |  88  1 rotation in quarter turns
//    56    8 last-access time                    | 128 512 file name, 255 UTF-16 units, NUL-padded
//   640  ... data (stored size bytes when compressed, file size otherwise), zero-padded
// Length in units for S data bytes: (S - 1) / 128 + 6.
namespace attach
{
constexpr int Number = 24, FileSize = 32, Created = 40, Written = 48, Accessed = 56, Attributes = 64,
              Compressed = 72, StoredSize = 80, Rotation = 88, NameField = 128, NameChars = 255, Data = 640;
constexpr uint32_t kMaxFileSize = 19'999'999;
constexpr uint8_t kReadOnly = 0x01;
inline uint32_t UnitsFor(uint64_t dataBytes)
{
    return uint32_t((dataBytes ? dataBytes - 1 : 0) / rec::kUnit + 6);
}
// ".ZIP" and ".LZH" files are kept as they are: they are compressed already.
bool KeepsRaw(const QString& name);
bool IsPicture(const QString& name);
QString Name(const uint8_t* record);
// The stored name made harmless as one file name inside a folder: no separators, no "." or "..".
QString SafeFileName(const QString& stored);

enum class Decode { Ok, Damaged, NoMemory };
// The attached file's bytes from a whole record (inflated when compressed).
Decode ReadData(const QByteArray& record, QByteArray* out);

struct FileFacts {
    QString name;
    uint32_t number = 0;
    int64_t created = 0, written = 0, accessed = 0; // seconds since 1970 UTC
    uint8_t attributes = 0;
};
enum class Build { Ok, CompressFailed, NoMemory };
// A whole type-4 record for `bytes`, compressed unless the name says it is compressed already.
Build MakeRecord(const DiaryDate& date, const FileFacts& facts, const QByteArray& bytes, QByteArray* record);
} // namespace attach

class IStoreUi;
class IPasswordPrompt;
namespace bulk
{
// Shows `introId`, then the password dialog until `expected` is typed; false after the third wrong
// entry (each told with string 143) or on Cancel.
bool CheckPassword(IStoreUi& ui, IPasswordPrompt* prompt, int introId, const QString& expected);
// Decimal with a comma every three digits: 1234 -> "1,234".
QString WithThousands(uint64_t value);
} // namespace bulk
