// The head units of a sealed file's records, opened ahead of the chain walk. Each slot gives the
// length of its record in clear, so the chain can be followed before anything is opened; the heads
// found that way are then opened on two threads at once, which halves the walk's largest cost. The
// clear lengths are not trusted: the walk asks for the units it reaches by the opened heads, and a
// unit that was not opened ahead (the clear chain went elsewhere) is opened by the walk itself, so the
// index is the one a walk opening unit after unit would build.
#pragma once

#include "store/internal/Sealing.h"

#include <cstdint>
#include <vector>

namespace seal
{
class COpenedHeads
{
public:
    struct Head {
        const uint8_t* slot = nullptr;    // the stored slot
        const uint8_t* plain24 = nullptr; // its first 24 plain bytes, when it opened
        bool opened = false;
    };

    // Slots in the order of their units, which rise.
    void Add(uint64_t unit, const uint8_t* slot);
    void OpenAll(const CKeys& keys);
    // The head of `unit` when it was opened ahead; asked for in rising order of units.
    bool Find(uint64_t unit, Head* head);

private:
    void OpenRange(const CKeys& keys, size_t from, size_t to);

    std::vector<uint64_t> m_units;
    std::vector<uint8_t> m_slots;
    std::vector<uint8_t> m_plain;
    std::vector<uint8_t> m_opened;
    size_t m_cursor = 0;
};
} // namespace seal
