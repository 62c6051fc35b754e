// Record-level helpers for the whole-file operations: reading and writing whole records and freeing
// a date's records of some types. Records are built and decoded by the codec in Records.h.
#pragma once

#include "store/StoreTypes.h"
#include "store/internal/RecordIndex.h"
#include "store/internal/Records.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class CDiaryStore;

namespace bulk
{
// Reads the whole record starting at `e` (plain form); false when the file is short or memory
// runs out (`noMemory` tells which).
bool ReadRecord(CDiaryStore& store, const IndexEntry& e, QByteArray* record, bool* noMemory = nullptr);
// Writes a prepared record (plain form) through the store, as it is.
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

} // namespace bulk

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
