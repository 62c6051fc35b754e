/*
 * Reads the data file with as little work as possible. Open checks the header and walks the chain
 * of records once, keeping a small head for each; Get and ListYear then scan that list and
 * decipher only the records that match. File access goes through Bytes, which hides whether the
 * file is mapped or read through the window. The const methods refill that window, so one reader
 * must not be used from two threads at once.
 */
#include "bench/store/MinimalReader.h"

#include "store/internal/Blowfish.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace
{
constexpr size_t kUnit = 128;
constexpr size_t kWindow = 64 * 1024;

// Assembles the number byte by byte, low byte first, so neither alignment nor the machine's byte
// order matters: 80 01 00 00 gives 0x180 = 384.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

struct CMinimalReader::Cipher {
    Blowfish bf;
};

CMinimalReader::CMinimalReader(const QByteArray& key, Access access) : m_cipher(new Cipher), m_access(access)
{
    // The key is set up once and survives Close, so one reader can open files repeatedly without
    // paying for it again.
    m_cipher->bf.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
}

CMinimalReader::~CMinimalReader()
{
    Close();
    delete m_cipher;
}

// Can be called repeatedly. The mapping goes before m_size is cleared, since munmap needs the
// size, and the emptied window keeps bytes of the old file from answering for the next one.
void CMinimalReader::Close()
{
    if (m_map)
        ::munmap(const_cast<uint8_t*>(m_map), m_size);
    if (m_fd >= 0)
        ::close(m_fd);
    m_map = nullptr;
    m_fd = -1;
    m_windowBytes = 0;
    m_size = 0;
    m_heads.clear();
}

bool CMinimalReader::Open(const QString& path)
{
    Close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || st.st_size < off_t(kUnit)) {
        ::close(fd);
        return false;
    }
    // The size and the mapping or descriptor must be set before the first Unit call, because Bytes
    // depends on them.
    m_size = size_t(st.st_size);
    if (m_access == Access::Pread) {
        m_fd = fd;
        m_window.resize(kWindow);
    } else {
        void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (p == MAP_FAILED)
            return false;
        m_map = static_cast<const uint8_t*>(p);
    }
    uint8_t header[kUnit];
    Unit(0, header);
    // The signature is compared after deciphering, so a wrong key fails here too.
    if (std::memcmp(header + 41, "Marlune", 7) != 0)
        return false;
    const uint64_t total = Get32(header + 24), physical = m_size / kUnit;
    m_heads.reserve(size_t(total / 2));
    // The walk starts at unit 0, so the header is itself the first record and is counted by
    // Records().
    uint64_t u = 0;
    while (u < total && u < physical) {
        uint8_t h[24];
        const uint8_t* stored = Bytes(u * kUnit, sizeof h);
        if (!stored)
            return false;
        std::memcpy(h, stored, sizeof h);
        m_cipher->bf.Decipher(h, sizeof h);
        const uint32_t length = Get32(h + 8);
        // A length of 0 would keep the walk on the same unit forever.
        if (length == 0 || (h[0] > 7 && h[0] != 0xFF))
            return false;
        m_heads.push_back({u, length, h[0], int16_t(h[2] | h[3] << 8), h[4], h[5]});
        u += length;
    }
    // The last record must end exactly at the total: with 100 units, a record of 4 at unit 98 ends
    // at 102 and is refused. The second test catches a file cut short.
    return u == total && total <= physical;
}

// With the window, a returned pointer holds only until the next call, which may refill or
// reallocate the buffer.
const uint8_t* CMinimalReader::Bytes(uint64_t offset, size_t length) const
{
    if (offset + length > m_size)
        return nullptr;
    if (m_map)
        return m_map + offset;
    if (offset < m_windowStart || offset + length > m_windowStart + m_windowBytes) {
        if (m_window.size() < length)
            m_window.resize(length);
        // Reads ahead from the wanted offset, so a forward walk over small records refills about
        // once per 64 KB. Near the end it asks only for what remains.
        const size_t want = std::min<uint64_t>(std::max(length, kWindow), m_size - offset);
        const ssize_t n = ::pread(m_fd, m_window.data(), want, off_t(offset));
        if (n < ssize_t(length))
            return nullptr;
        m_windowStart = offset;
        m_windowBytes = size_t(n);
    }
    return m_window.data() + (offset - m_windowStart);
}

// Deciphers a copy, as the mapping is read-only and window bytes may be served again. An
// unreadable unit comes back as zeros.
void CMinimalReader::Unit(uint64_t unit, uint8_t* plain128) const
{
    const uint8_t* stored = Bytes(unit * kUnit, kUnit);
    if (!stored) {
        std::memset(plain128, 0, kUnit);
        return;
    }
    std::memcpy(plain128, stored, kUnit);
    m_cipher->bf.Decipher(plain128, kUnit);
}

// Title and body are separate records, so the scan runs to the end and their order in the chain
// does not matter. If a kind occurs twice, the later one wins.
bool CMinimalReader::Get(int year, int month, int day, QString* title, QString* body) const
{
    bool found = false;
    for (const Head& h : m_heads) {
        if (h.year != year || h.month != month || h.day != day)
            continue;
        if (h.type == 1 && h.length >= 2) {
            uint8_t t[kUnit];
            Unit(h.unit + 1, t);
            *title = QString::fromUtf16(reinterpret_cast<const char16_t*>(t), 64);
        } else if (h.type == 2 && uint64_t(h.unit + h.length) * kUnit <= m_size) {
            QByteArray record(qsizetype(h.length * kUnit), '\0');
            auto* r = reinterpret_cast<uint8_t*>(record.data());
            const uint8_t* source = Bytes(h.unit * kUnit, size_t(record.size()));
            if (!source)
                return false;
            std::memcpy(r, source, size_t(record.size()));
            m_cipher->bf.Decipher(r, size_t(record.size()));
            uLongf raw = Get32(r + 24);
            const uint32_t stored = Get32(r + 32);
            // The data starts at byte 44, so a record of 3 units (384 bytes) can hold at most 340.
            if (stored > uint32_t(record.size()) - 44)
                return false;
            // uncompress takes raw as the capacity and sets it to the inflated length. The text
            // then drops its last UTF-16 unit: 402 bytes give 200 units.
            QByteArray out(qsizetype(raw), '\0');
            if (Get32(r + 28) == 0 && raw <= stored)
                std::memcpy(out.data(), r + 44, raw);
            else if (::uncompress(reinterpret_cast<Bytef*>(out.data()), &raw, r + 44, stored) != Z_OK)
                return false;
            *body = QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()),
                                       qsizetype(raw / 2) - 1);
            found = true;
        }
    }
    return found;
}

size_t CMinimalReader::ListYear(int year) const
{
    size_t read = 0;
    uint8_t u[kUnit];
    for (const Head& h : m_heads) {
        if (h.year != year || (h.type != 1 && h.type != 4 && h.type != 7))
            continue;
        Unit(h.unit, u);
        if (h.type == 1 && h.length >= 2) {
            // What a list shows of a day: its weather and title.
            char16_t weather[10];
            // Offset 65 is odd, so the text is copied out instead of being read through a char16_t
            // pointer. It must be taken before the next Unit call overwrites u.
            std::memcpy(weather, u + 65, sizeof weather);
            m_listed = QString::fromUtf16(weather, 10);
            Unit(h.unit + 1, u);
            m_listed += QString::fromUtf16(reinterpret_cast<const char16_t*>(u), 64);
        }
        ++read;
    }
    return read;
}
