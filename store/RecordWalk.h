// What a walk over the data file sees of its records: their kind, date and size, never their bytes.
// Used through CDiaryStore::CReadSession.
#pragma once

#include "store/DiaryDate.h"
#include "store/StoreTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class CRecordFile;

// The kinds of record a data file holds.
enum class RecordKind : uint8_t {
    Free = 0,
    EntryHead = 1, // title, weather and colours of a date
    PlainBody = 2,
    StickyNote = 3,
    Attachment = 4,
    RichBody = 5,
    WeatherList = 6,
    Thumbnail = 7,
};
constexpr int kRecordKinds = 8;

// A set of kinds: RecordKinds{RecordKind::EntryHead, RecordKind::PlainBody}.
class RecordKinds
{
public:
    constexpr RecordKinds(std::initializer_list<RecordKind> kinds)
    {
        for (RecordKind k : kinds)
            m_bits |= uint8_t(1u << unsigned(k));
    }
    constexpr bool Has(RecordKind k) const { return m_bits & (1u << unsigned(k)); }
    constexpr bool HasType(uint8_t type) const { return type < kRecordKinds && (m_bits & (1u << type)); }

private:
    uint8_t m_bits = 0;
};

// How many records of each kind.
class RecordCounts
{
public:
    uint64_t Of(RecordKind k) const { return m_counts[size_t(k)]; }
    uint64_t& Of(RecordKind k) { return m_counts[size_t(k)]; }
    void Clear() { m_counts.fill(0); }
    bool operator==(const RecordCounts&) const = default;

private:
    std::array<uint64_t, kRecordKinds> m_counts{};
};

// One record met by a walk.
struct WalkedRecord {
    RecordId id;
    RecordKind kind = RecordKind::Free;
    DiaryDate date;
    uint32_t units = 0; // the record's size; a changed size means a changed record
};

// The records of some kinds within a date range, in file order, as an input range.
class CRecordRange
{
public:
    class Iterator
    {
    public:
        const WalkedRecord& operator*() const { return m_record; }
        const WalkedRecord* operator->() const { return &m_record; }
        Iterator& operator++();
        bool operator==(const Iterator& other) const { return m_record.id == other.m_record.id; }

    private:
        friend class CRecordRange;
        Iterator(const CRecordRange* range, uint64_t from);
        void ScanFrom(size_t position);

        const CRecordRange* m_range = nullptr;
        WalkedRecord m_record; // id 0: the end
        size_t m_position = 0; // the record's place in the index when it was found
    };

    CRecordRange(const CRecordFile& file, RecordKinds kinds, const DiaryDate& from, const DiaryDate& to)
        : m_file(file), m_kinds(kinds), m_from(from), m_to(to)
    {
    }
    Iterator begin() const { return Iterator(this, 1); }
    Iterator end() const { return Iterator(nullptr, 0); }

private:
    const CRecordFile& m_file;
    RecordKinds m_kinds;
    DiaryDate m_from, m_to;
};
