// Blowfish (16 rounds) in ECB mode, as the data file uses it.
// The one deviation from the published cipher: each 8-byte block is split into two 32-bit halves that
// are read and written little-endian (left = bytes 0-3, right = bytes 4-7).
#pragma once

#include <cstddef>
#include <cstdint>

class Blowfish
{
public:
    Blowfish();
    // Standard key schedule; the key bytes are cycled big-endian into 32-bit words.
    void SetKey(const uint8_t* key, size_t length);

    // Block primitives on the two halves, exactly as published.
    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    // Whole buffers in place; a length that is not a multiple of 8 must be padded by the caller.
    void Encipher(uint8_t* data, size_t length) const;
    void Decipher(uint8_t* data, size_t length) const;

    static const uint32_t kInitP[18];
    static const uint32_t kInitS[4][256];

private:
    uint32_t F(uint32_t x) const
    {
        return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
    }

    uint32_t m_p[18];
    uint32_t m_s[4][256];
};
