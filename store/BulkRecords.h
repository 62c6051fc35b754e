// Record-level helpers for the whole-file operations: reading whole records, freeing a date's
// records of some types, and whole attachment records read and built byte by byte.
#pragma once

#include "store/RecordIndex.h"
#include "store/RecordLayout.h"
#include "store/StoreTypes.h"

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

// UTF-16LE field helpers (the record layer's).
using rec::PutUtf16Field;
using rec::Utf16Field;
using rec::Utf16WithNul;

// Builds a compressed PlainBody record for the UTF-16 bytes `raw` (with their NUL). false on a
// compression failure (`noMemory` tells whether memory ran out).
bool BuildPlainBody(const DiaryDate& date, const QByteArray& raw, QByteArray* record, bool* noMemory);
} // namespace bulk

// Whole attachment records (layout in RecordLayout.h, rec::att) as the bulk operations move them:
// copied between files, rebuilt around a converted name, compressed after an intake.
namespace attach
{
// ".ZIP" and ".LZH" files are kept as they are: they are compressed already.
bool KeepsRaw(const QString& name);
QString Name(const uint8_t* record);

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
