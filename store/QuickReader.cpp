#include "store/QuickReader.h"

#include "store/internal/Blowfish.h"
#include "store/internal/HeadIndexFile.h"
#include "store/internal/RecordLayout.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{
// UTF-16LE units from `bytes`, up to the first NUL or `maxUnits`.
std::u16string Utf16(const uint8_t* bytes, size_t maxUnits)
{
    std::u16string text;
    for (size_t i = 0; i < maxUnits; ++i) {
        const char16_t c = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

CQuickReader::Kind KindOf(uint8_t type)
{
    switch (type) {
    case rec::EntryHead:
        return CQuickReader::Kind::EntryHead;
    case rec::PlainBody:
        return CQuickReader::Kind::PlainBody;
    case rec::RichBody:
        return CQuickReader::Kind::RichBody;
    default:
        return CQuickReader::Kind::Other;
    }
}

// A whole zlib stream into at most `rawSize` bytes, as the store inflates a body: a stream that would
// give more, or does not end within `size`, is damaged.
bool InflateDeclared(const uint8_t* data, uint32_t size, uint32_t rawSize, std::string* raw)
{
    // One byte of room beyond the declared size tells a stream that runs on from one that ends. A
    // stream gives at most about 1,032 bytes for each of its own, so a damaged size asks for no more.
    const uint64_t most = uint64_t(size) * 1032 + 1024;
    raw->resize(size_t(std::min<uint64_t>(rawSize, most)) + 1);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = size;
    zs.next_out = reinterpret_cast<Bytef*>(raw->data());
    zs.avail_out = uInt(raw->size());
    const int rc = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || produced > rawSize)
        return false;
    raw->resize(produced);
    return true;
}
} // namespace

struct CQuickReader::Impl {
    int fd = -1;
    Blowfish cipher;
    headcache::Stamp stamp;

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // `count` deciphered units from `unit`, all within the file's total.
    bool Read(uint64_t unit, uint64_t count, std::string* out)
    {
        if (unit + count > stamp.total || count > (uint64_t(1) << 24))
            return false;
        out->resize(size_t(count * rec::kUnit));
        const auto want = ssize_t(out->size());
        if (::pread(fd, out->data(), size_t(want), off_t(unit * rec::kUnit)) != want)
            return false;
        cipher.Decipher(reinterpret_cast<uint8_t*>(out->data()), out->size());
        return true;
    }
};

CQuickReader::CQuickReader() : m(std::make_unique<Impl>()) {}

CQuickReader::~CQuickReader() = default;

bool CQuickReader::Open(const std::string& path, const std::string& key)
{
    // Locked as the store locks it, reading or writing: a file another program holds is the store's
    // to report.
    m->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {
    };
    if (m->fd < 0 || ::fstat(m->fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::flock(m->fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    m->cipher.SetKey(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    headcache::Stamp& s = m->stamp;
    if (::pread(m->fd, s.header, rec::kUnit, 0) != ssize_t(rec::kUnit))
        return false;
    uint8_t h[rec::kUnit];
    std::memcpy(h, s.header, sizeof h);
    m->cipher.Decipher(h, sizeof h);
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    s.size = uint64_t(st.st_size);
    s.writtenNs = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.changedNs = int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    s.total = rec::Get32(h, rec::hdr::Total);
    // A normal file without a password: a sealed one has another front, and a password is asked.
    return std::memcmp(h + rec::hdr::Magic, rec::hdr::kMagic, sizeof rec::hdr::kMagic) == 0 &&
           h[rec::hdr::Password] == 0;
}

bool CQuickReader::WalkIndexCache(const std::string& cachePath,
                                  const std::function<void(const Record&)>& take)
{
    if (m->fd < 0)
        return false;
    const int fd = ::open(cachePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {
    };
    void* map = ::fstat(fd, &st) == 0 && st.st_size > 0
                    ? ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    // One walk of the cache gives the records, the sample to check against the file and the types.
    const auto* bytes = static_cast<const uint8_t*>(map);
    const int64_t count = headcache::CheckCache(bytes, size_t(st.st_size), m->stamp);
    const std::vector<size_t> places = headcache::SamplePlaces(size_t(std::max<int64_t>(count, 0)));
    std::vector<headcache::CachedRecord> sample;
    size_t next = 0;
    bool known = true;
    const auto each = [&](size_t i, const headcache::CachedRecord& r) {
        for (; next < places.size() && places[next] == i; ++next)
            sample.push_back(r);
        known = known && rec::IsKnownType(r.type);
        take(Record{r.unit, r.length, r.year, r.month, r.day, KindOf(r.type), r.hidden != 0});
    };
    const bool whole = count > 0 && headcache::ForEachRecord(bytes, size_t(count), m->stamp.total, each);
    ::munmap(map, size_t(st.st_size));
    // A record of a type this program does not know makes the file invalid to the store.
    if (!whole || !known)
        return false;
    std::string unit;
    return headcache::SampleHolds(sample, [&](uint64_t at, headcache::PlainHead* head) {
        if (!m->Read(at, 1, &unit))
            return false;
        *head = headcache::DecodePlainHead(reinterpret_cast<const uint8_t*>(unit.data()));
        return true;
    });
}

bool CQuickReader::ReadHead(const Record& r, Head* head)
{
    std::string units;
    if (r.kind != Kind::EntryHead || r.length < 2 || !m->Read(r.unit, 2, &units))
        return false;
    const auto* h = reinterpret_cast<const uint8_t*>(units.data());
    head->title = Utf16(h + rec::kUnit, rec::head::TitleChars);
    head->weather = Utf16(h + rec::head::Weather, rec::head::WeatherChars);
    head->titleColour = rec::Get32(h, rec::head::TitleColour);
    head->backgroundSet = h[rec::head::BackgroundSet] != 0;
    head->backgroundColour = rec::Get32(h, rec::head::Background);
    head->blink = h[rec::head::Blink];
    head->coloursSet = h[rec::head::ColoursSet] != 0;
    return true;
}

bool CQuickReader::ReadPlainBody(const Record& r, std::u16string* text)
{
    std::string record;
    if (r.kind != Kind::PlainBody || !m->Read(r.unit, r.length, &record) ||
        record.size() < size_t(rec::plain::Data))
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(record.data());
    const uint64_t available = record.size() - size_t(rec::plain::Data);
    const uint32_t rawSize = rec::Get32(p, rec::plain::RawSize);
    const uint32_t stored = rec::Get32(p, rec::plain::StoredSize);
    std::string raw;
    if (!rec::IsCompressed(p[rec::plain::Compressed])) {
        if (rawSize > available)
            return false;
        raw.assign(record, size_t(rec::plain::Data), rawSize);
    } else if (stored > available || !InflateDeclared(p + rec::plain::Data, stored, rawSize, &raw)) {
        return false;
    }
    text->clear();
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto c = char16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8);
        if (c == 0)
            break;
        *text += c;
    }
    return true;
}

std::optional<uint32_t> CQuickReader::DeclaredBodyLength(const Record& r)
{
    std::string unit;
    if (r.kind != Kind::PlainBody || r.unit + r.length > m->stamp.total || !m->Read(r.unit, 1, &unit))
        return std::nullopt;
    return rec::plain::DeclaredTextUnits(reinterpret_cast<const uint8_t*>(unit.data()), r.length);
}
