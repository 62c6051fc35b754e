/*
 * Turns a list of record heads into one block of bytes and back, so that the list can be reused
 * while the data file is unchanged. The block is a front carrying the file's stamp, then
 * fixed-size records, then a CRC. CacheBytes builds it; ParseCache lets CheckCache accept or
 * refuse it as a whole before it takes any record out. SamplePlaces and SampleHolds serve a
 * further test, comparing a few cached records with heads fetched through a callback.
 */
#include "store/internal/HeadIndexFile.h"

#include "store/internal/RecordLayout.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace headcache
{
namespace
{
constexpr char kMagic[8] = {'M', 'l', 'n', 'H', 'e', 'a', 'd', 's'};
constexpr uint32_t kVersion = 1;

// Lowest byte first, whatever the machine: 0x0102 in 2 bytes becomes 02 01. Get reverses this.
void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

uint64_t Get(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

uint32_t Crc(const uint8_t* bytes, size_t length)
{
    return uint32_t(crc32_z(crc32(0, nullptr, 0), bytes, length));
}
} // namespace

std::string FrontBytes(const Stamp& s, uint32_t records)
{
    std::string out(kMagic, sizeof kMagic);
    out.reserve(kFrontSize);
    Put(out, kVersion, 4);
    // The count lands at offset 12, after 8 bytes of magic and 4 of version; CheckCache reads it
    // from there.
    Put(out, records, 4);
    Put(out, s.device, 8);
    Put(out, s.inode, 8);
    Put(out, s.size, 8);
    Put(out, uint64_t(s.writtenNs), 8);
    Put(out, uint64_t(s.changedNs), 8);
    Put(out, s.total, 8);
    out.append(reinterpret_cast<const char*>(s.header), sizeof s.header);
    return out;
}

std::string CacheBytes(const Stamp& stamp, const std::vector<CachedRecord>& records)
{
    std::string out = FrontBytes(stamp, uint32_t(records.size()));
    out.reserve(kFrontSize + records.size() * kRecordSize + 4);
    uint64_t unit = 0;
    for (const CachedRecord& r : records) {
        if (r.unit != unit || r.length == 0)
            return {}; // only a chain without gaps is kept: each record's place is where the last one ends
        unit += r.length;
        Put(out, r.length, 4);
        Put(out, uint16_t(r.year), 2);
        out.push_back(char(r.month));
        out.push_back(char(r.day));
        out.push_back(char(r.type));
        out.push_back(char(r.hidden));
    }
    // The lengths must fill the file exactly: lengths 2 and 3 need units 0 and 2 and a total of 5.
    if (unit != stamp.total)
        return {};
    Put(out, Crc(reinterpret_cast<const uint8_t*>(out.data()), out.size()), 4);
    return out;
}

int64_t CheckCache(const uint8_t* p, size_t size, const Stamp& now)
{
    // Keeps the reads of the count and the CRC inside the buffer.
    if (size < kFrontSize + 4)
        return -1;
    const uint64_t records = Get(p + 12, 4);
    if (size != kFrontSize + records * kRecordSize + 4 || Get(p + size - 4, 4) != Crc(p, size - 4) ||
        std::memcmp(p, FrontBytes(now, uint32_t(records)).data(), kFrontSize) != 0)
        return -1;
    return int64_t(records);
}

bool ParseCache(const uint8_t* p, size_t size, const Stamp& now, std::vector<CachedRecord>* out)
{
    const int64_t count = CheckCache(p, size, now);
    // An intact cache with no records is refused as well; either refusal leaves the caller's list
    // untouched.
    if (count <= 0)
        return false;
    out->clear();
    out->reserve(size_t(count));
    return ForEachRecord(p, size_t(count), now.total,
                         [out](size_t, const CachedRecord& r) { out->push_back(r); });
}

PlainHead DecodePlainHead(const uint8_t* h)
{
    return {h[0], int16_t(rec::Get16(h, 2)), h[4], h[5], rec::Get32(h, rec::kLength)};
}

std::vector<size_t> SamplePlaces(size_t count)
{
    constexpr size_t kSample = 32;
    std::vector<size_t> places;
    // For 100 records this gives 0, 3, 6 and so on to 96, then 99, as min holds back the last
    // step; below 33 records places repeat.
    for (size_t k = 0; k <= kSample && count > 0; ++k)
        places.push_back(std::min(count - 1, k * count / kSample));
    return places;
}

bool SampleHolds(const std::vector<CachedRecord>& sample,
                 const std::function<bool(uint64_t unit, PlainHead* head)>& readHead)
{
    for (const CachedRecord& e : sample) {
        PlainHead head;
        if (!readHead(e.unit, &head) || head.type != e.type || head.length != e.length ||
            head.year != e.year || head.month != e.month || head.day != e.day)
            return false;
    }
    // An empty sample proves nothing, so it does not hold.
    return !sample.empty();
}
} // namespace headcache
