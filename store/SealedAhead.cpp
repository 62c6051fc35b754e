/*
 * Opens a batch of sealed units in one go and then answers lookups by unit number. Slots are
 * collected with Add, OpenAll opens them, and only then can Find succeed. The vectors run in
 * parallel, so one index gives a unit's number, slot, plain bytes and result.
 */
#include "store/internal/SealedAhead.h"

#include "store/internal/RecordLayout.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace seal
{
void COpenedUnits::Add(uint64_t unit, const uint8_t* slot)
{
    m_units.push_back(unit);
    m_slots.insert(m_slots.end(), slot, slot + sealed::kSlotSize);
}

void COpenedUnits::OpenRange(const CKeys& keys, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        m_opened[i] = OpenUnit(keys, m_units[i], m_slots.data() + i * sealed::kSlotSize,
                               m_plain.data() + i * rec::kUnit)
                          ? 1
                          : 0;
}

void COpenedUnits::OpenAll(const CKeys& keys, size_t forTwoThreads)
{
    const size_t n = m_units.size();
    m_plain.assign(n * rec::kUnit, 0);
    m_opened.assign(n, 0);
    // The result vectors already have their full size, so the threads write separate halves
    // without moving them. With 5 units, this thread opens 0 and 1, the second 2 to 4.
    if (n >= forTwoThreads && std::thread::hardware_concurrency() > 1) {
        try {
            std::thread second([&] { OpenRange(keys, n / 2, n); });
            OpenRange(keys, 0, n / 2);
            second.join();
            return;
        } catch (const std::system_error&) {
            // No thread to be had: open them all here.
        }
    }
    OpenRange(keys, 0, n);
}

// The binary search needs units added in ascending order. The pointers handed out last only until
// the vectors change.
bool COpenedUnits::Find(uint64_t unit, Opened* opened) const
{
    const auto it = std::lower_bound(m_units.begin(), m_units.end(), unit);
    if (it == m_units.end() || *it != unit || m_opened.size() != m_units.size())
        return false;
    const size_t i = size_t(it - m_units.begin());
    opened->slot = m_slots.data() + i * sealed::kSlotSize;
    opened->plain128 = m_plain.data() + i * rec::kUnit;
    opened->opened = m_opened[i] != 0;
    return true;
}
} // namespace seal
