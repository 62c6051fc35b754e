// Walks over the records for readers above the store: the read session and its ranges.
#include "store/CDiaryStore.h"

#include "store/internal/Blowfish.h"
#include "store/internal/RecordFile.h"
#include "store/internal/Records.h"

// ScanFrom casts an index entry's type byte straight to RecordKind, so both sets of numbers must
// agree; changing one alone stops the build here.
static_assert(int(RecordKind::EntryHead) == rec::EntryHead && int(RecordKind::PlainBody) == rec::PlainBody &&
              int(RecordKind::StickyNote) == rec::StickyNote &&
              int(RecordKind::Attachment) == rec::Attachment && int(RecordKind::RichBody) == rec::RichBody &&
              int(RecordKind::WeatherList) == rec::WeatherList &&
              int(RecordKind::Thumbnail) == rec::Thumbnail && int(RecordKind::Free) == rec::Free);

CRecordRange::Iterator::Iterator(const CRecordRange* range, uint64_t from) : m_range(range)
{
    if (range)
        ScanFrom(range->m_file.Index().LowerBound(from));
}

// Stops at the first entry from `position` on that passes the range's tests. When none does, the
// record returns to its default and m_position stays as it was.
void CRecordRange::Iterator::ScanFrom(size_t position)
{
    const auto& entries = m_range->m_file.Index().Entries();
    const bool bounded = m_range->m_to.year != 0;
    for (size_t i = position; i < entries.size(); ++i) {
        const IndexEntry& e = entries[i];
        // Unit 0 is the file's header, which the index holds as an entry too. Hidden entries are
        // held by a step or have a damaged head.
        if (e.hidden || e.unit == 0 || !m_range->m_kinds.HasType(e.type))
            continue;
        const DiaryDate date = e.Date();
        // Both end dates belong to the range. Entries lie in address order, not date order, so one
        // past the end date is skipped and the scan goes on.
        if (CompareKeys(date, m_range->m_from) < 0 || (bounded && CompareKeys(date, m_range->m_to) > 0))
            continue;
        m_record = WalkedRecord{RecordId{e.unit}, RecordKind(e.type), date, e.length};
        m_position = i;
        return;
    }
    m_record = WalkedRecord{};
}

CRecordRange::Iterator& CRecordRange::Iterator::operator++()
{
    // The next record is the one after this one's place, unless a write between two steps moved the
    // index: then it is found again by address.
    const CRecordIndex& index = m_range->m_file.Index();
    const auto& entries = index.Entries();
    // Say the record at unit 40 was in place 7 and a write joined free entries before it:
    // entries[7] now holds another unit, so the scan resumes at the first address from 41.
    const bool inPlace = m_position < entries.size() && entries[m_position].unit == m_record.id.value;
    ScanFrom(inPlace ? m_position + 1 : index.LowerBound(m_record.id.value + 1));
    return *this;
}

CDiaryStore::CReadSession::CReadSession(CDiaryStore& store, Errors errors) : m_store(store), m_ui(store.Ui())
{
    // m_ui already holds the old interface for the destructor to put back. Overlapping sessions
    // must end in reverse order, or the last to end may restore a null set by another.
    if (errors == Errors::Quiet)
        m_store.SetUi(nullptr);
    m_store.m_rf->BeginReadAhead();
}

CDiaryStore::CReadSession::~CReadSession()
{
    m_store.m_rf->EndReadAhead();
    m_store.SetUi(m_ui);
}

CRecordRange CDiaryStore::CReadSession::Records(RecordKinds kinds, const DiaryDate& from,
                                                const DiaryDate& to) const
{
    return CRecordRange(*m_store.m_rf, kinds, from, to);
}

uint64_t CDiaryStore::CReadSession::ChangeStamp() const
{
    return m_store.m_rf->Index().Generation();
}

uint64_t CDiaryStore::CReadSession::ChangeStamp(const DiaryDate& date) const
{
    return m_store.m_rf->Index().DateGeneration(date);
}

bool CDiaryStore::CReadSession::ReadTitle(RecordId record, QString* title)
{
    return m_store.ReadEntryTitleAt(record.value, title);
}

bool CDiaryStore::CReadSession::ReadEntryHead(RecordId record, EntryHeadFields* fields)
{
    return m_store.ReadEntryHeadAt(record.value, fields);
}

std::optional<QByteArray> CDiaryStore::CReadSession::ReadBodyBytes(RecordId record)
{
    return m_store.ReadPlainBodyBytesAt(record.value);
}

bool CDiaryStore::CReadSession::ReadAttachmentName(RecordId record, QString* name, int* number)
{
    return m_store.ReadAttachmentNameAt(record.value, name, number);
}

// Reads the head unit alone, so a long body costs one unit and no inflating.
std::optional<uint32_t> CDiaryStore::CReadSession::BodyLength(RecordId record)
{
    const CRecordIndex& index = m_store.m_rf->Index();
    const size_t i = index.Find(record.value);
    uint8_t head[rec::kUnit];
    // The size test comes first because it guards the Entries() lookups when no record begins at
    // this address.
    if (i >= index.Size() || index.Entries()[i].type != rec::PlainBody ||
        record.value + index.Entries()[i].length > m_store.m_rf->Total() ||
        !m_store.m_rf->ReadUnits(record.value, 1, head))
        return std::nullopt;
    return rec::plain::DeclaredTextUnits(head, index.Entries()[i].length);
}

// A normal file's bytes come back still enciphered, a sealed file's already opened; CBodyInflater
// handles both.
bool CDiaryStore::CReadSession::ReadStoredBody(RecordId record, QByteArray* stored)
{
    const CRecordIndex& index = m_store.m_rf->Index();
    const size_t i = index.Find(record.value);
    return i < index.Size() && index.Entries()[i].type == rec::PlainBody &&
           m_store.m_rf->ReadRecordAt(record.value, stored, nullptr, true);
}

// Copies the cipher, so Inflate does not go back to the store; null marks a sealed file.
CDiaryStore::CBodyInflater::CBodyInflater(const CDiaryStore& store)
    : m_cipher(store.m_rf->IsSealed() ? nullptr : std::make_unique<Blowfish>(store.m_rf->Cipher()))
{
}

CDiaryStore::CBodyInflater::~CBodyInflater() = default;

bool CDiaryStore::CBodyInflater::Inflate(QByteArray& record, QByteArray* body) const
{
    // This changes `record` in place, so the same bytes must not be passed twice: the second call
    // would decipher plain data.
    if (m_cipher)
        m_cipher->Decipher(rec::Bytes(record), size_t(record.size()));
    return rec::DecodeBody(record, body) == rec::Decoded::Ok;
}
