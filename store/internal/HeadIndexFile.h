// The index cache's file as bytes: building its front, checking a mapped cache against the data file
// and taking its records, and checking a sample of them against the file's heads. No Qt here: the
// command-line front answers `get` and `list` from the same cache without loading QtCore, and both
// readers take the cache through these functions only. The byte layout is in HeadIndexCache.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace headcache
{
// What the data file must still be for the cache to stand for it.
struct Stamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t writtenNs = 0, changedNs = 0;
    uint64_t total = 0;
    uint8_t header[128] = {};
    bool operator==(const Stamp&) const = default;
};

// One record as the cache keeps it; `unit` is where it begins (the sum of the lengths before it).
struct CachedRecord {
    uint64_t unit;
    uint32_t length;
    int16_t year;
    uint8_t month, day, type, hidden;
};

inline constexpr size_t kFrontSize = 192, kRecordSize = 10;
static_assert(std::endian::native == std::endian::little);

// The cache's first kFrontSize bytes for a file stamped `stamp` with `records` records.
std::string FrontBytes(const Stamp& stamp, uint32_t records);
// The cache file's bytes for these records (front, records, CRC); empty when the records are not one
// chain from unit 0 to the stamp's total.
std::string CacheBytes(const Stamp& stamp, const std::vector<CachedRecord>& records);
// The number of records of a cache of `size` bytes at `bytes`, when it is whole (size and CRC) and
// was made for the file stamped `now`; -1 otherwise.
int64_t CheckCache(const uint8_t* bytes, size_t size, const Stamp& now);
// Calls `take` with each of the `count` records of a checked cache, in file order; false when a
// record is empty or the lengths do not add up to the file's total.
template <typename Take> bool ForEachRecord(const uint8_t* bytes, size_t count, uint64_t total, Take&& take);
// All the records of a cache, when it is whole, made for `now` and adds up to its total.
bool ParseCache(const uint8_t* bytes, size_t size, const Stamp& now, std::vector<CachedRecord>* out);
// A head's fields as the data file holds them, from the deciphered first 24 bytes of a record.
struct PlainHead {
    uint8_t type = 0;
    int16_t year = 0;
    uint8_t month = 0, day = 0;
    uint32_t length = 0;
};
PlainHead DecodePlainHead(const uint8_t* head24);
// The places in file order of the records a cache of `count` records is checked by: 33 spread over
// the file, the first and the last among them (a place may come twice).
std::vector<size_t> SamplePlaces(size_t count);
// True when each of these records still has the head the cache says; `readHead` deciphers the head
// of the record at a unit.
bool SampleHolds(const std::vector<CachedRecord>& sample,
                 const std::function<bool(uint64_t unit, PlainHead* head)>& readHead);

template <typename Take> bool ForEachRecord(const uint8_t* bytes, size_t count, uint64_t total, Take&& take)
{
    // Each record starts where the one before ends. Stored little-endian, as this machine keeps them.
    uint64_t unit = 0;
    const uint8_t* r = bytes + kFrontSize;
    for (size_t i = 0; i < count; ++i, r += kRecordSize) {
        CachedRecord e;
        e.unit = unit;
        std::memcpy(&e.length, r, 4);
        std::memcpy(&e.year, r + 4, 2);
        e.month = r[6];
        e.day = r[7];
        e.type = r[8];
        e.hidden = r[9];
        if (e.length == 0)
            return false;
        unit += e.length;
        take(i, e);
    }
    return unit == total;
}
} // namespace headcache
