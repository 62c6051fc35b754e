// The head units of a sealed file's records, opened ahead of the chain walk. Each slot gives the
// length of its record in clear, so the chain can be followed before anything is opened; the heads
// found that way are then opened on two threads at once, which halves the walk's largest cost. The
// clear lengths are not trusted: the walk asks for the units it reaches by the opened heads, and a
// unit that was not opened ahead (the clear chain went elsewhere) is opened by the walk itself, so the
// index is the one a walk opening unit after unit would build.
#pragma once

#include "store/internal/Sealing.h"

#include <array>
#include <cstdint>
#include <unordered_map>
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

    COpenedHeads() = default;
    ~COpenedHeads(); // wipes what was opened
    COpenedHeads(const COpenedHeads&) = delete;
    COpenedHeads& operator=(const COpenedHeads&) = delete;

    // Slots in the order of their units, which rise.
    void Add(uint64_t unit, const uint8_t* slot);
    // Opens them all; the whole plain units that `keep` keeps are kept apart for TakeKept.
    void OpenAll(const CKeys& keys, bool (*keep)(const uint8_t* plain128) = nullptr);
    // The head of `unit` when it was opened ahead; asked for in rising order of units.
    bool Find(uint64_t unit, Head* head);
    // Moves out the kept heads: their units in rising order and their plain units.
    void TakeKept(std::vector<uint64_t>* units, std::vector<uint8_t>* plain);

private:
    struct Kept {
        std::vector<uint64_t> units;
        std::vector<uint8_t> plain;
    };
    void OpenRange(const CKeys& keys, size_t from, size_t to, Kept* kept);

    std::vector<uint64_t> m_units;
    std::vector<uint8_t> m_slots;
    std::vector<uint8_t> m_plain;
    std::vector<uint8_t> m_opened;
    size_t m_cursor = 0;
    bool (*m_keep)(const uint8_t*) = nullptr;
    Kept m_kept[2]; // what each thread kept
};

// The plain head units of the records a year's list shows (entry heads, attachments, thumbnails),
// kept from the walk that opened them: listing a year then opens only the units that hold titles and
// names. The units are as they stand in the file; a committed step's changes are laid over them by
// the reader as over any unit read. The cache belongs to one state of the file: the engine forgets
// the units it rewrites and keeps the heads it writes, and a write that does not pass through it
// (any other change count) empties it. Wiped when dropped.
class CHeadCache
{
public:
    CHeadCache() = default;
    ~CHeadCache() { Clear(); }
    CHeadCache(const CHeadCache&) = delete;
    CHeadCache& operator=(const CHeadCache&) = delete;

    static bool Keeps(const uint8_t* plain128);
    void Clear();
    // Takes the kept heads of a finished walk (with those Put during it) for the file at `changes`.
    void Adopt(COpenedHeads& walked, uint64_t changes);
    bool Holds(uint64_t changes) const { return m_built && changes == m_changes; }
    void Belong(uint64_t changes) { m_changes = changes; }
    void Put(uint64_t unit, const uint8_t* plain128);
    // Copies the unit when held for the file at `changes`.
    bool Get(uint64_t changes, uint64_t unit, uint8_t* plain128);
    void Forget(uint64_t unit, uint64_t units);

private:
    // The walk's heads in rising order of units (a forgotten one zeroed), and those put since.
    std::vector<uint64_t> m_units;
    std::vector<uint8_t> m_plain;
    std::unordered_map<uint64_t, std::array<uint8_t, 128>> m_put;
    uint64_t m_changes = 0;
    bool m_built = false;
};
} // namespace seal
