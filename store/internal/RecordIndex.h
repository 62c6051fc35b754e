// In-memory copy of the record chain: one small entry per record, in file order.
// The store holds the data file exclusively for the whole run, so the copy stays exact as long as every
// change of a record head goes through the store, which updates it on each write. It answers every
// "walk the chain from unit N" question without reading the file.
#pragma once

#include "store/StoreTypes.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

struct IndexEntry {
    uint64_t unit;
    uint32_t length;
    int16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t type;
    uint8_t hidden; // 1: held by a step: left out of every search and never taken as free space

    DiaryDate Date() const { return {year, month, day}; }
    bool SameDate(const DiaryDate& d) const { return year == d.year && month == d.month && day == d.day; }
};
static_assert(sizeof(IndexEntry) <= 24);

class CRecordIndex
{
public:
    void Clear();
    void Append(const IndexEntry& e)
    {
        Touch(e);
        m_entries.push_back(e);
    }
    // Appends while the index is built after Clear, when every date already counts as changed.
    void AppendWalked(const IndexEntry& e) { m_entries.push_back(e); }
    const std::vector<IndexEntry>& Entries() const { return m_entries; }
    size_t Size() const { return m_entries.size(); }
    size_t Capacity() const { return m_entries.capacity(); }
    void Reserve(size_t entries) { m_entries.reserve(entries); }
    size_t MemoryBytes() const { return m_entries.capacity() * sizeof(IndexEntry); }

    // Position of the first record whose unit is >= `unit`.
    size_t LowerBound(uint64_t unit) const;
    // Position of the record starting exactly at `unit`, or Size().
    size_t Find(uint64_t unit) const;

    // Replaces records [first, last) by `replacement` (which must cover the same units).
    void Replace(size_t first, size_t last, const std::vector<IndexEntry>& replacement);
    // Sets the head of the record at `unit` (adding it when the unit starts no record, which only
    // happens for units appended by growth).
    void Update(const IndexEntry& e);

    // Change counters for readers that keep what they read (the search keeps texts): every change of a
    // record, of its head or of any unit inside it, gives its date a new generation. Generations only
    // grow, and Clear (a file opened or replaced) makes every date's generation new.
    uint64_t Generation() const { return m_generation; }
    uint64_t DateGeneration(const DiaryDate& date) const;
    void Touch(const IndexEntry& e) { m_dateGeneration[DateId(e.year, e.month, e.day)] = ++m_generation; }
    // Touches the record that holds `unit`, for writes inside a record.
    void TouchUnit(uint64_t unit);

private:
    static int64_t DateId(int year, int month, int day) { return (int64_t(year) << 16) | (month << 8) | day; }

    std::vector<IndexEntry> m_entries;
    std::unordered_map<int64_t, uint64_t> m_dateGeneration;
    uint64_t m_generation = 0;
    uint64_t m_cleared = 0; // the generation of every date not touched since the last Clear
};
