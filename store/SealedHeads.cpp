/*
 * Opens the sealed heads of many records together and keeps some of them in memory for later
 * reads. COpenedHeads collects slots, opens them in OpenAll and gives them back through Find;
 * heads that pass the filter are also kept whole. CHeadCache takes those over in Adopt and serves
 * them while the caller's change count matches.
 */
#include "store/internal/SealedHeads.h"

#include "store/internal/RecordLayout.h"

#include <algorithm>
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

void COpenedHeads::OpenRange(const CKeys& keys, size_t from, size_t to, Kept* kept)
{
    uint8_t plain[rec::kUnit];
    for (size_t i = from; i < to; ++i) {
        // Find needs only the first kHeadSize bytes, so the rest of the unit is dropped unless the
        // filter keeps it.
        m_opened[i] = OpenUnit(keys, m_units[i], m_slots.data() + i * sealed::kSlotSize, plain) ? 1 : 0;
        std::memcpy(m_plain.data() + i * rec::kHeadSize, plain, rec::kHeadSize);
        if (m_opened[i] && m_keep && m_keep(plain)) {
            kept->units.push_back(m_units[i]);
            kept->plain.insert(kept->plain.end(), plain, plain + rec::kUnit);
        }
    }
    Wipe(plain, sizeof plain);
}

void COpenedHeads::OpenAll(const CKeys& keys, bool (*keep)(const uint8_t* plain128))
{
    const size_t n = m_units.size();
    m_plain.assign(n * rec::kHeadSize, 0);
    m_opened.assign(n, 0);
    m_cursor = 0;
    // Set before the second thread starts, because both threads read it. A null filter keeps
    // nothing.
    m_keep = keep;
    if (n >= kHeadsForTwoThreads && std::thread::hardware_concurrency() > 1) {
        try {
            std::thread second([&] { OpenRange(keys, n / 2, n, &m_kept[1]); });
            OpenRange(keys, 0, n / 2, &m_kept[0]);
            second.join();
            return;
        } catch (const std::system_error&) {
            // No thread to be had: open them all here.
        }
    }
    OpenRange(keys, 0, n, &m_kept[0]);
}

// The cursor only moves forward, so units must be added and asked for in ascending order. After a
// search for unit 50, unit 40 is no longer found; OpenAll starts the cursor over.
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

COpenedHeads::~COpenedHeads()
{
    if (!m_plain.empty())
        Wipe(m_plain.data(), m_plain.size());
    for (Kept& k : m_kept)
        if (!k.plain.empty())
            Wipe(k.plain.data(), k.plain.size());
}

void COpenedHeads::TakeKept(std::vector<uint64_t>* units, std::vector<uint8_t>* plain)
{
    // The second thread's heads follow the first's.
    *units = std::move(m_kept[0].units);
    *plain = std::move(m_kept[0].plain);
    // Appending the upper half after the lower keeps the units ascending, which the binary
    // searches in CHeadCache rely on.
    units->insert(units->end(), m_kept[1].units.begin(), m_kept[1].units.end());
    plain->insert(plain->end(), m_kept[1].plain.begin(), m_kept[1].plain.end());
    if (!m_kept[1].plain.empty())
        Wipe(m_kept[1].plain.data(), m_kept[1].plain.size());
    m_kept[0] = {};
    m_kept[1] = {};
}

bool CHeadCache::Keeps(const uint8_t* plain128)
{
    const uint8_t type = plain128[0];
    return type == rec::EntryHead || type == rec::Attachment || type == rec::Thumbnail;
}

void CHeadCache::Clear()
{
    if (!m_plain.empty())
        Wipe(m_plain.data(), m_plain.size());
    for (auto& [unit, plain] : m_put)
        Wipe(plain.data(), plain.size());
    m_units.clear();
    m_plain.clear();
    m_put.clear();
    m_built = false;
}

void CHeadCache::Adopt(COpenedHeads& walked, uint64_t changes)
{
    walked.TakeKept(&m_units, &m_plain);
    m_changes = changes;
    m_built = true;
}

void CHeadCache::Put(uint64_t unit, const uint8_t* plain128)
{
    std::memcpy(m_put[unit].data(), plain128, rec::kUnit);
}

// Misses until Adopt has run. A changed count empties the whole cache, so later calls miss too
// until the next Adopt.
bool CHeadCache::Get(uint64_t changes, uint64_t unit, uint8_t* plain128)
{
    if (!m_built)
        return false;
    if (changes != m_changes) {
        Clear();
        return false;
    }
    // Heads from Put come first, since they may replace a walked head of the same unit.
    if (!m_put.empty())
        if (const auto it = m_put.find(unit); it != m_put.end()) {
            std::memcpy(plain128, it->second.data(), rec::kUnit);
            return true;
        }
    const auto at = std::lower_bound(m_units.begin(), m_units.end(), unit);
    if (at == m_units.end() || *at != unit)
        return false;
    const uint8_t* p = m_plain.data() + size_t(at - m_units.begin()) * rec::kUnit;
    if (!Keeps(p))
        return false; // forgotten
    std::memcpy(plain128, p, rec::kUnit);
    return true;
}

// Drops the heads in [unit, unit + units): Forget(100, 8) covers 100 to 107 and leaves 108. Walked
// heads are wiped in place, which keeps both vectors aligned; their wiped type byte then fails
// Keeps in Get.
void CHeadCache::Forget(uint64_t unit, uint64_t units)
{
    for (auto at = std::lower_bound(m_units.begin(), m_units.end(), unit);
         at != m_units.end() && *at < unit + units; ++at)
        Wipe(m_plain.data() + size_t(at - m_units.begin()) * rec::kUnit, rec::kUnit);
    for (auto it = m_put.begin(); it != m_put.end();)
        if (it->first >= unit && it->first < unit + units) {
            Wipe(it->second.data(), it->second.size());
            it = m_put.erase(it);
        } else {
            ++it;
        }
}
} // namespace seal
