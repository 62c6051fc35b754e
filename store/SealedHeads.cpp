#include "store/internal/SealedHeads.h"

#include "store/internal/RecordLayout.h"

#include <cstring>
#include <system_error>
#include <thread>

namespace seal
{
namespace
{
// Below this many heads a second thread costs more than it saves.
constexpr size_t kHeadsForTwoThreads = 2048;
} // namespace

void COpenedHeads::Add(uint64_t unit, const uint8_t* slot)
{
    m_units.push_back(unit);
    m_slots.insert(m_slots.end(), slot, slot + sealed::kSlotSize);
}

void COpenedHeads::OpenRange(const CKeys& keys, size_t from, size_t to)
{
    uint8_t plain[rec::kUnit];
    for (size_t i = from; i < to; ++i) {
        m_opened[i] = OpenUnit(keys, m_units[i], m_slots.data() + i * sealed::kSlotSize, plain) ? 1 : 0;
        std::memcpy(m_plain.data() + i * rec::kHeadSize, plain, rec::kHeadSize);
    }
}

void COpenedHeads::OpenAll(const CKeys& keys)
{
    const size_t n = m_units.size();
    m_plain.assign(n * rec::kHeadSize, 0);
    m_opened.assign(n, 0);
    m_cursor = 0;
    if (n >= kHeadsForTwoThreads && std::thread::hardware_concurrency() > 1) {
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

bool COpenedHeads::Find(uint64_t unit, Head* head)
{
    while (m_cursor < m_units.size() && m_units[m_cursor] < unit)
        ++m_cursor;
    if (m_cursor >= m_units.size() || m_units[m_cursor] != unit || m_opened.size() != m_units.size())
        return false;
    head->slot = m_slots.data() + m_cursor * sealed::kSlotSize;
    head->plain24 = m_plain.data() + m_cursor * rec::kHeadSize;
    head->opened = m_opened[m_cursor] != 0;
    return true;
}
} // namespace seal
