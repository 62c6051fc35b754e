// The one home of the sealed form's cryptography (SealedLayout.h): the key block, the sealing of one
// unit, the recovery code. Everything here comes from libsodium; keys live in memory that libsodium
// locks and wipes when it is given back.
#pragma once

#include "store/internal/SealedLayout.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace seal
{
// The data key and the file identity of one sealed file, in locked memory wiped when the last holder
// lets go. Shared: the store keeps it while it reopens the same file around whole-file operations.
class CKeys
{
public:
    // Nullptr when no locked memory can be had.
    static std::shared_ptr<const CKeys> Make(const uint8_t* dataKey32, const uint8_t* fileId16);
    ~CKeys();
    CKeys(const CKeys&) = delete;
    CKeys& operator=(const CKeys&) = delete;
    const uint8_t* DataKey() const { return m_mem; }
    const uint8_t* FileId() const { return m_mem + sealed::kDataKeyBytes; }

private:
    CKeys() = default;
    uint8_t* m_mem = nullptr;
};

// What the user gives to open a sealed file: the passphrase, or the recovery code written down when
// the file was sealed (either may be typed into the same field).
struct Secret {
    QString text;
};

struct KdfLimits {
    uint64_t ops = 0;
    uint64_t mem = 0;
};
// The limits new key blocks get: about half a second of stretching on an ordinary PC.
KdfLimits DefaultLimits();
// Small limits for tests only.
KdfLimits FastLimitsForTesting();

// Everything random that goes into a key block, so that tests can fix it.
struct KeyBlockParts {
    uint8_t fileId[sealed::kFileIdBytes] = {};
    uint8_t salt[sealed::kSaltBytes] = {};
    uint8_t passNonce[sealed::kNonceBytes] = {};
    uint8_t recoveryNonce[sealed::kNonceBytes] = {};
    uint32_t generation = 1;
    KdfLimits limits;
};
// Fresh random parts with `limits`.
KeyBlockParts NewParts(const KdfLimits& limits);

// The 256-byte key block wrapping the data key of `keys` under `passphrase` and under `recovery` (20 bytes);
// empty when stretching fails (no memory).
// The file identity is that of `keys`; `parts.fileId` is not used.
QByteArray BuildKeyBlock(const KeyBlockParts& parts, const CKeys& keys, const QString& passphrase,
                         const uint8_t* recovery20);
// The same block with the passphrase wrap replaced (a new salt, nonce and limits from `parts`), the
// recovery wrap kept and the generation raised: a change of passphrase. Empty on failure.
QByteArray RewrapPassphrase(const QByteArray& block, const CKeys& keys, const KeyBlockParts& parts,
                            const QString& passphrase);
// The same block with the recovery wrap replaced by one under `recovery20` and the generation raised.
QByteArray RewrapRecovery(const QByteArray& block, const CKeys& keys, const uint8_t* recoveryNonce24,
                          const uint8_t* recovery20);

enum class Unlock { Ok, WrongSecret, Damaged, NoMemory };
// Checks one key block copy: magic, checksum and sane limits.
bool KeyBlockWhole(const uint8_t* block256);
uint32_t Generation(const uint8_t* block256);
KdfLimits LimitsOf(const uint8_t* block256);
// Unwraps the data key with `secret` (as a passphrase, then, when it reads as one, as a recovery code).
Unlock OpenKeyBlock(const uint8_t* block256, const Secret& secret, std::shared_ptr<const CKeys>* keys);

// Seals the 128 plain bytes of unit `unit` into the 176-byte slot. `nonce24` null: a random nonce.
void SealUnit(const CKeys& keys, uint64_t unit, uint32_t clearLength, const uint8_t* plain128,
              uint8_t* slot176, const uint8_t* nonce24 = nullptr);
// Opens the slot of unit `unit`; false (plain left undefined) when its tag fails.
bool OpenUnit(const CKeys& keys, uint64_t unit, const uint8_t* slot176, uint8_t* plain128);
inline uint32_t ClearLength(const uint8_t* slot176)
{
    return uint32_t(slot176[0]) | uint32_t(slot176[1]) << 8 | uint32_t(slot176[2]) << 16 |
           uint32_t(slot176[3]) << 24;
}

// A new random data key, made in locked memory, for the file identity `fileId16`.
std::shared_ptr<const CKeys> NewKeys(const uint8_t* fileId16);
void RandomBytes(uint8_t* out, size_t size);
// Wipes `size` bytes so that the compiler cannot leave the wipe out.
void Wipe(void* p, size_t size);

// The recovery key as the user writes it down: 32 letters and digits of Crockford's base 32 in
// groups of four ("ABCD-EFGH-..."); read back ignoring case, spaces and hyphens, O as 0, I and L as 1.
QString RecoveryCode(const uint8_t* recovery20);
bool ParseRecoveryCode(const QString& text, uint8_t* recovery20);
} // namespace seal
