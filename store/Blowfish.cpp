/*
 * Applies the Blowfish cipher to buffers in place, each 8-byte block on its own, its two halves
 * read as little-endian words. SetKey must run before data is handled: it derives the round keys
 * and substitution tables that both directions afterwards only read. A tail shorter than 8 bytes
 * is left as it is, so data that must be covered completely needs a length that is a multiple of
 * 8.
 */
#include "store/internal/Blowfish.h"

#include <cstring>

namespace
{
// Built from single bytes, so neither the machine's byte order nor alignment matters: 78 56 34 12
// gives 0x12345678.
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
    // Starts again from the initial tables, so that a second key does not build on the first.
    std::memcpy(m_p, kInitP, sizeof m_p);
    std::memcpy(m_s, kInitS, sizeof m_s);
    if (length > 0) {
        size_t j = 0;
        for (uint32_t& p : m_p) {
            uint32_t word = 0;
            for (int k = 0; k < 4; ++k) {
                // Key bytes go in high byte first, unlike the data words, and the key repeats
                // until all 18 words are served: a 3-byte key k0 k1 k2 gives k0 k1 k2 k0, then k1
                // k2 k0 k1.
                word = (word << 8) | key[j];
                j = (j + 1) % length;
            }
            p ^= word;
        }
    }
    // l and r carry on from one call to the next, and each call already uses the entries replaced
    // before it, so the order of both loops is part of the result.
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
    // The halves go out crosswise, which lets DecryptBlock run the same steps with the round keys
    // in reverse.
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
    // The blocks are independent (ECB): four at a time, their rounds interleaved, keep the processor
    // busy while each round waits for its table lookups. Reading a year's bodies or walking the heads
    // of a file is mostly this loop.
    size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        uint32_t l0 = LoadLE(data + i), r0 = LoadLE(data + i + 4);
        uint32_t l1 = LoadLE(data + i + 8), r1 = LoadLE(data + i + 12);
        uint32_t l2 = LoadLE(data + i + 16), r2 = LoadLE(data + i + 20);
        uint32_t l3 = LoadLE(data + i + 24), r3 = LoadLE(data + i + 28);
        for (int k = 16; k > 0; k -= 2) {
            l0 ^= m_p[k + 1];
            l1 ^= m_p[k + 1];
            l2 ^= m_p[k + 1];
            l3 ^= m_p[k + 1];
            // This is the round of DecryptBlock with two XORs joined; l0 must be finished first,
            // because F reads it.
            r0 ^= F(l0) ^ m_p[k];
            r1 ^= F(l1) ^ m_p[k];
            r2 ^= F(l2) ^ m_p[k];
            r3 ^= F(l3) ^ m_p[k];
            l0 ^= F(r0);
            l1 ^= F(r1);
            l2 ^= F(r2);
            l3 ^= F(r3);
        }
        StoreLE(data + i, r0 ^ m_p[0]);
        StoreLE(data + i + 4, l0 ^ m_p[1]);
        StoreLE(data + i + 8, r1 ^ m_p[0]);
        StoreLE(data + i + 12, l1 ^ m_p[1]);
        StoreLE(data + i + 16, r2 ^ m_p[0]);
        StoreLE(data + i + 20, l2 ^ m_p[1]);
        StoreLE(data + i + 24, r3 ^ m_p[0]);
        StoreLE(data + i + 28, l3 ^ m_p[1]);
    }
    if (i + 16 <= length) { // a record's head, and what is left of a buffer
        uint32_t l0 = LoadLE(data + i), r0 = LoadLE(data + i + 4);
        uint32_t l1 = LoadLE(data + i + 8), r1 = LoadLE(data + i + 12);
        for (int k = 16; k > 0; k -= 2) {
            l0 ^= m_p[k + 1];
            l1 ^= m_p[k + 1];
            r0 ^= F(l0) ^ m_p[k];
            r1 ^= F(l1) ^ m_p[k];
            l0 ^= F(r0);
            l1 ^= F(r1);
        }
        StoreLE(data + i, r0 ^ m_p[0]);
        StoreLE(data + i + 4, l0 ^ m_p[1]);
        StoreLE(data + i + 8, r1 ^ m_p[0]);
        StoreLE(data + i + 12, l1 ^ m_p[1]);
        i += 16;
    }
    // At most one block is left here: 60 bytes go as 32, 16 and 8, and the last 4 stay unchanged.
    for (; i + 8 <= length; i += 8) {
        uint32_t l = LoadLE(data + i), r = LoadLE(data + i + 4);
        DecryptBlock(l, r);
        StoreLE(data + i, l);
        StoreLE(data + i + 4, r);
    }
}
