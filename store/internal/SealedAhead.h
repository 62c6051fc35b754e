// Units of a sealed file opened ahead of the reader that needs them, on two threads at once: opening
// (checking the tag and deciphering) is most of what reading a sealed file costs, and the units a walk
// or a list will read are known before it reads them. The chain walk gathers each record's head unit
// by the clear lengths of the slots, which it does not trust: it asks for the units it reaches by the
// opened heads, and one that was not opened ahead is opened by the walk itself. The year list gathers
// the units it shows. An answer is the one opening that unit alone would give.
#pragma once

#include "store/internal/Sealing.h"

#include <cstdint>
#include <vector>

namespace seal
{
class COpenedUnits
{
public:
    struct Opened {
        const uint8_t* slot = nullptr;     // the stored slot
        const uint8_t* plain128 = nullptr; // its plain bytes, when it opened
        bool opened = false;
    };

    // Slots in rising order of their units.
    void Add(uint64_t unit, const uint8_t* slot);
    bool Empty() const { return m_units.empty(); }
    // Opens every slot added; on two threads when there are at least `forTwoThreads`.
    void OpenAll(const CKeys& keys, size_t forTwoThreads);
    // The unit when it was opened ahead.
    bool Find(uint64_t unit, Opened* opened) const;

private:
    void OpenRange(const CKeys& keys, size_t from, size_t to);

    std::vector<uint64_t> m_units;
    std::vector<uint8_t> m_slots;
    std::vector<uint8_t> m_plain;
    std::vector<uint8_t> m_opened;
};
} // namespace seal
