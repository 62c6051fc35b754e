// The least a reader of the data file must do, as the baseline the store is measured against: map
// the file (or read it through a 64 KB pread window: where a page fault costs more than a read, that
// is the faster of the two), decipher the 24-byte head of every record while walking the chain, and
// decipher and inflate only the records a question needs. No locking, no journal, no index beyond a
// plain list.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class CMinimalReader
{
public:
    enum class Access { Map, Pread };
    explicit CMinimalReader(const QByteArray& key, Access access = Access::Map);
    ~CMinimalReader();
    CMinimalReader(const CMinimalReader&) = delete;
    CMinimalReader& operator=(const CMinimalReader&) = delete;

    // Maps (or opens) the file and walks the chain; false when the header or the chain does not hold.
    bool Open(const QString& path);
    void Close();
    size_t Records() const { return m_heads.size(); }

    // The title and the inflated plain body of a day; false when it has no body.
    bool Get(int year, int month, int day, QString* title, QString* body) const;
    // The decoded first units of a year's entry heads, attachments and thumbnails: what a year list
    // needs. Returns how many records it read.
    size_t ListYear(int year) const;

private:
    struct Head {
        uint64_t unit;
        uint32_t length;
        uint8_t type;
        int16_t year;
        uint8_t month, day;
    };
    void Unit(uint64_t unit, uint8_t* plain128) const;
    // `length` bytes of the file from `offset`: from the mapping, or from the read window (refilled
    // when they lie outside it; null when they cannot be read).
    const uint8_t* Bytes(uint64_t offset, size_t length) const;

    struct Cipher;
    Cipher* m_cipher;
    Access m_access;
    const uint8_t* m_map = nullptr;
    int m_fd = -1;
    mutable std::vector<uint8_t> m_window;
    mutable uint64_t m_windowStart = 0;
    mutable size_t m_windowBytes = 0;
    size_t m_size = 0;
    std::vector<Head> m_heads;
    mutable QString m_listed;
};
