#include "store/internal/Blowfish.h"

#include <cstring>

namespace
{
inline uint32_t LoadLE(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreLE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
} // namespace

Blowfish::Blowfish()
{
    std::memcpy(m_p, kInitP, sizeof m_p);
    std::memcpy(m_s, kInitS, sizeof m_s);
}

void Blowfish::SetKey(const uint8_t* key, size_t length)
{
    std::memcpy(m_p, kInitP, sizeof m_p);
    std::memcpy(m_s, kInitS, sizeof m_s);
    if (length > 0) {
        size_t j = 0;
        for (uint32_t& p : m_p) {
            uint32_t word = 0;
            for (int k = 0; k < 4; ++k) {
                word = (word << 8) | key[j];
                j = (j + 1) % length;
            }
            p ^= word;
        }
    }
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        EncryptBlock(l, r);
        m_p[i] = l;
        m_p[i + 1] = r;
    }
    for (auto& box : m_s) {
        for (int i = 0; i < 256; i += 2) {
            EncryptBlock(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left, r = right;
    for (int i = 0; i < 16; i += 2) {
        l ^= m_p[i];
        r ^= F(l);
        r ^= m_p[i + 1];
        l ^= F(r);
    }
    l ^= m_p[16];
    r ^= m_p[17];
    left = r;
    right = l;
}

void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left, r = right;
    for (int i = 16; i > 0; i -= 2) {
        l ^= m_p[i + 1];
        r ^= F(l);
        r ^= m_p[i];
        l ^= F(r);
    }
    l ^= m_p[1];
    r ^= m_p[0];
    left = r;
    right = l;
}

void Blowfish::Encipher(uint8_t* data, size_t length) const
{
    for (size_t i = 0; i + 8 <= length; i += 8) {
        uint32_t l = LoadLE(data + i), r = LoadLE(data + i + 4);
        EncryptBlock(l, r);
        StoreLE(data + i, l);
        StoreLE(data + i + 4, r);
    }
}

void Blowfish::Decipher(uint8_t* data, size_t length) const
{
    for (size_t i = 0; i + 8 <= length; i += 8) {
        uint32_t l = LoadLE(data + i), r = LoadLE(data + i + 4);
        DecryptBlock(l, r);
        StoreLE(data + i, l);
        StoreLE(data + i + 4, r);
    }
}
