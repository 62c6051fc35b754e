#include "store/KeyPhrase.h"

#include <array>
#include <cstdint>

namespace
{
// The phrase is kept as four words and one byte, each XORed with a fixed mask, so that it never
// stands whole in the binary.
constexpr uint32_t kMask = 0x5A3C96E1u;
constexpr std::array<uint32_t, 4> kPieces = {0x6c72614du ^ kMask, 0x44656e75u ^ kMask, 0x79726169u ^ kMask,
                                             0x3479654bu ^ kMask};
constexpr uint8_t kLastPiece = 0x32u ^ 0xA5u;
} // namespace

std::string BuiltInKeyPhraseBytes()
{
    std::string phrase;
    phrase.reserve(kKeyPhraseLength);
    for (uint32_t piece : kPieces) {
        const uint32_t word = piece ^ kMask;
        for (int i = 0; i < 4; ++i)
            phrase.push_back(char((word >> (8 * i)) & 0xFF));
    }
    phrase.push_back(char(kLastPiece ^ 0xA5u));
    return phrase;
}
