// The cipher, the file key and the code page 932 conversions.
#include "store/Codepage932.h"
#include "store/FileKey.h"
#include "store/internal/Blowfish.h"

#include <QCryptographicHash>
#include <QSettings>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Vector {
    uint64_t key, plain, cipher;
};

// Published Blowfish test vectors (key, plaintext, ciphertext as big-endian 64-bit values).
const Vector kVectors[] = {
    {0x0000000000000000ull, 0x0000000000000000ull, 0x4EF997456198DD78ull},
    {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x51866FD5B85ECB8Aull},
    {0x3000000000000000ull, 0x1000000000000001ull, 0x7D856F9A613063F2ull},
    {0x1111111111111111ull, 0x1111111111111111ull, 0x2466DD878B963C9Dull},
    {0x0123456789ABCDEFull, 0x1111111111111111ull, 0x61F9C3802281B096ull},
    {0xFEDCBA9876543210ull, 0x0123456789ABCDEFull, 0x0ACEAB0FC6A0A28Dull},
    {0x7CA110454A1A6E57ull, 0x01A1D6D039776742ull, 0x59C68245EB05282Bull},
};

class BlowfishVectors : public ::testing::TestWithParam<Vector>
{
};

void KeyBytes(uint64_t key, uint8_t* out)
{
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t(key >> (56 - 8 * i));
}

TEST_P(BlowfishVectors, BlockFunctionMatchesPublishedVector)
{
    const Vector v = GetParam();
    uint8_t key[8];
    KeyBytes(v.key, key);
    Blowfish bf;
    bf.SetKey(key, 8);
    uint32_t l = uint32_t(v.plain >> 32), r = uint32_t(v.plain);
    bf.EncryptBlock(l, r);
    EXPECT_EQ((uint64_t(l) << 32) | r, v.cipher);
    bf.DecryptBlock(l, r);
    EXPECT_EQ((uint64_t(l) << 32) | r, v.plain);
}

// The file stores each half little-endian: a published vector matches only after swapping the
// bytes of each 32-bit word.
TEST_P(BlowfishVectors, BuffersUseLittleEndianHalves)
{
    const Vector v = GetParam();
    uint8_t key[8];
    KeyBytes(v.key, key);
    Blowfish bf;
    bf.SetKey(key, 8);
    auto toLeBytes = [](uint64_t value, uint8_t* out) {
        const uint32_t halves[2] = {uint32_t(value >> 32), uint32_t(value)};
        for (int h = 0; h < 2; ++h)
            for (int i = 0; i < 4; ++i)
                out[h * 4 + i] = uint8_t(halves[h] >> (8 * i));
    };
    uint8_t block[8], expected[8], bigEndian[8];
    toLeBytes(v.plain, block);
    toLeBytes(v.cipher, expected);
    bf.Encipher(block, 8);
    EXPECT_EQ(0, memcmp(block, expected, 8));
    bf.Decipher(block, 8);
    uint8_t plain[8];
    toLeBytes(v.plain, plain);
    EXPECT_EQ(0, memcmp(block, plain, 8));

    // Fed the published big-endian bytes directly, the result is not the published ciphertext.
    KeyBytes(v.plain, bigEndian);
    bf.Encipher(bigEndian, 8);
    uint8_t publishedCipher[8];
    KeyBytes(v.cipher, publishedCipher);
    EXPECT_NE(0, memcmp(bigEndian, publishedCipher, 8));
}

INSTANTIATE_TEST_SUITE_P(Published, BlowfishVectors, ::testing::ValuesIn(kVectors));

TEST(Blowfish, EcbGivesSameBlockForSamePlainBytes)
{
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    Blowfish bf;
    bf.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    uint8_t data[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8};
    bf.Encipher(data, sizeof data);
    EXPECT_EQ(0, memcmp(data, data + 16, 8));
    EXPECT_NE(0, memcmp(data, data + 8, 8));
}

// Buffers of any length in whole blocks decipher block by block, as the block function does, whether
// their blocks are taken together or one at a time; a trailing partial block is left alone.
TEST(Blowfish, BuffersDecipherAsTheirBlocks)
{
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    Blowfish bf;
    bf.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    for (const size_t length :
         {size_t(8), size_t(16), size_t(24), size_t(32), size_t(40), size_t(56), size_t(68), size_t(128)}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> data(length);
        for (size_t i = 0; i < length; ++i)
            data[i] = uint8_t(i * 37 + 11);
        std::vector<uint8_t> expected = data;
        for (size_t i = 0; i + 8 <= length; i += 8) {
            uint32_t l = 0, r = 0;
            std::memcpy(&l, &expected[i], 4); // the halves are little-endian, as on this machine
            std::memcpy(&r, &expected[i + 4], 4);
            bf.DecryptBlock(l, r);
            std::memcpy(&expected[i], &l, 4);
            std::memcpy(&expected[i + 4], &r, 4);
        }
        std::vector<uint8_t> deciphered = data;
        bf.Decipher(deciphered.data(), length);
        EXPECT_EQ(deciphered, expected);
        bf.Encipher(deciphered.data(), length - length % 8);
        EXPECT_EQ(deciphered, data);
    }
}

TEST(FileKey, IsLowercaseMd5HexOfThe17BytePhrase)
{
    const QByteArray phrase = BuiltInKeyPhrase();
    ASSERT_EQ(phrase.size(), 17);
    const QByteArray key = FileKey(phrase);
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key, QCryptographicHash::hash(phrase, QCryptographicHash::Md5).toHex());
    EXPECT_EQ(key, key.toLower());
    EXPECT_EQ(FileKey(QByteArray("abc")), QByteArray("900150983cd24fb0d6963f7d28e17f72")); // RFC 1321
}

TEST(FileKey, PhraseComesFromTheSettingWhenItHoldsSeventeenBytes)
{
    EXPECT_EQ(KeyPhrase(QByteArray()), BuiltInKeyPhrase());
    EXPECT_EQ(KeyPhrase(QByteArray("0123456789abcdefg")), QByteArray("0123456789abcdefg"));
    EXPECT_EQ(KeyPhrase(QByteArray("short")), BuiltInKeyPhrase());
}

struct CpCase {
    const char* utf8;
    QByteArray bytes;
};

class Codepage932Cases : public ::testing::TestWithParam<CpCase>
{
};

TEST_P(Codepage932Cases, EncodesAsWindows31J)
{
    EXPECT_EQ(ToCp932(QString::fromUtf8(GetParam().utf8)).toHex(), GetParam().bytes.toHex());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Codepage932Cases,
    ::testing::Values(CpCase{"abc", QByteArray("abc")}, CpCase{"日記", QByteArray::fromHex("93fa8b4c")},
                      CpCase{"～", QByteArray::fromHex("8160")}, // fullwidth tilde: Microsoft's mapping
                      CpCase{"①", QByteArray::fromHex("8740")},  // NEC extension
                      CpCase{"ｱ", QByteArray::fromHex("b1")},    // half-width katakana
                      CpCase{"é€😀", QByteArray("???")},          // no mapping: the default character
                      CpCase{"a\xE2\x80\x95"
                             "b",
                             QByteArray::fromHex("61815c62")}, // horizontal bar
                      CpCase{"\xE2\x80\x94", QByteArray("?")},
                      // What input methods here type for 〜 and −, and the other characters Windows
                      // converts to the code page's own forms rather than to "?".
                      CpCase{"〜‖−", QByteArray::fromHex("81608161817c")},
                      CpCase{"¢£¬", QByteArray::fromHex("8191819281ca")},
                      CpCase{"a〜b€", QByteArray::fromHex("618160623f")}));

TEST(Codepage932, DecodesUpToTheFirstNul)
{
    EXPECT_EQ(FromCp932(QByteArray::fromHex("93fa8b4c00414243")), QStringLiteral("日記"));
    EXPECT_EQ(FromCp932(QByteArray::fromHex("8160")), QStringLiteral("～"));
}
} // namespace
