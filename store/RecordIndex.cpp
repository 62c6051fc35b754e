/*
 * Keeps index entries in a vector ordered by unit, so that lookups are binary searches. Replace
 * and Update hand the outgoing as well as the incoming entries to Touch, while Clear moves the
 * generation on for all dates at once; DateGeneration reports the result per date.
 */
#include "store/internal/RecordIndex.h"

#include <algorithm>

size_t CRecordIndex::LowerBound(uint64_t unit) const
{
    return size_t(std::lower_bound(m_entries.begin(), m_entries.end(), unit,
                                   [](const IndexEntry& e, uint64_t u) { return e.unit < u; }) -
                  m_entries.begin());
}

// A miss is reported as m_entries.size(), never as a negative value.
size_t CRecordIndex::Find(uint64_t unit) const
{
    const size_t i = LowerBound(unit);
    return (i < m_entries.size() && m_entries[i].unit == unit) ? i : m_entries.size();
}

void CRecordIndex::Clear()
{
    m_entries.clear();
    m_dateGeneration.clear();
    // Dates without a number of their own now report this newer generation, so a value remembered
    // before the clear no longer matches.
    m_cleared = ++m_generation;
}

uint64_t CRecordIndex::DateGeneration(const DiaryDate& date) const
{
    const auto it = m_dateGeneration.find(DateId(date.year, date.month, date.day));
    return it == m_dateGeneration.end() ? m_cleared : it->second;
}

void CRecordIndex::TouchUnit(uint64_t unit)
{
    // With entries at units 1, 4 and 9, unit 6 gives LowerBound(7) = 2, so the entry at 4 is
    // touched.
    const size_t i = LowerBound(unit + 1);
    if (i > 0)
        Touch(m_entries[i - 1]);
}

// Nothing is sorted here: the replacement must be in order and fit between the neighbours.
void CRecordIndex::Replace(size_t first, size_t last, const std::vector<IndexEntry>& replacement)
{
    for (size_t i = first; i < last; ++i)
        Touch(m_entries[i]);
    for (const IndexEntry& e : replacement)
        Touch(e);
    const size_t removed = last - first;
    const size_t common = std::min(removed, replacement.size());
    std::copy_n(replacement.begin(), common, m_entries.begin() + long(first));
    if (replacement.size() > removed)
        m_entries.insert(m_entries.begin() + long(first + common), replacement.begin() + long(common),
                         replacement.end());
    else if (removed > replacement.size())
        m_entries.erase(m_entries.begin() + long(first + common), m_entries.begin() + long(last));
}

void CRecordIndex::Update(const IndexEntry& e)
{
    const size_t i = LowerBound(e.unit);
    Touch(e);
    if (i < m_entries.size() && m_entries[i].unit == e.unit) {
        Touch(m_entries[i]);
        m_entries[i] = e;
    } else
        m_entries.insert(m_entries.begin() + long(i), e);
}
