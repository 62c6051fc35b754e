#include "store/RecordIndex.h"

#include <algorithm>

size_t CRecordIndex::LowerBound(uint64_t unit) const
{
    return size_t(std::lower_bound(m_entries.begin(), m_entries.end(), unit,
                                   [](const IndexEntry& e, uint64_t u) { return e.unit < u; }) -
                  m_entries.begin());
}

size_t CRecordIndex::Find(uint64_t unit) const
{
    const size_t i = LowerBound(unit);
    return (i < m_entries.size() && m_entries[i].unit == unit) ? i : m_entries.size();
}

void CRecordIndex::Replace(size_t first, size_t last, const std::vector<IndexEntry>& replacement)
{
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
    if (i < m_entries.size() && m_entries[i].unit == e.unit)
        m_entries[i] = e;
    else
        m_entries.insert(m_entries.begin() + long(i), e);
}
