// The sealed form's cryptography: key block, unit slots and recovery code (SealedLayout.h).
#include "store/internal/Sealing.h"

#include <sodium.h>

#include <cstring>
#include <mutex>

namespace
{
using namespace sealed;

// sodium_init gives 0 the first time, 1 when the library was already set up and -1 on failure, so
// both 0 and 1 count as ready. The static keeps that first answer, a failure included, for the
// life of the process.
bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

uint64_t Get64(const uint8_t* p)
{
    uint64_t v = 0;
    // Little-endian: the highest byte is taken first and pushed up by the later ones, so the bytes
    // 01 02 followed by six zeros give 0x0201.
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}
void Put64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a p[3] of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Locked scratch memory for a key that only lives during one call.
class CLockedKey
{
public:
    // sodium_malloc can return null and the constructor does not report it, so callers test Get()
    // before they use the memory.
    CLockedKey() : m_p(static_cast<uint8_t*>(sodium_malloc(kDataKeyBytes))) {}
    ~CLockedKey()
    {
        if (m_p)
            sodium_free(m_p);
    }
    // A copy would free the same memory a second time.
    CLockedKey(const CLockedKey&) = delete;
    CLockedKey& operator=(const CLockedKey&) = delete;
    uint8_t* Get() const { return m_p; }

private:
    uint8_t* m_p;
};

// An accented letter may arrive as one code point or as a letter and a combining mark. Form C
// makes both the same bytes (U+00E9 and e + U+0301 both become C3 A9), so either opens the file.
// Another form here would change the keys of files already sealed.
QByteArray PassphraseBytes(const QString& passphrase)
{
    return passphrase.normalized(QString::NormalizationForm_C).toUtf8();
}

bool Stretch(const QString& passphrase, const uint8_t* salt, const seal::KdfLimits& limits, uint8_t* out32)
{
    QByteArray bytes = PassphraseBytes(passphrase);
    const int rc = crypto_pwhash(out32, kDataKeyBytes, bytes.constData(), uint64_t(bytes.size()), salt,
                                 limits.ops, size_t(limits.mem), crypto_pwhash_ALG_ARGON2ID13);
    // The UTF-8 copy is wiped before the result is looked at, so a failed hash leaves none behind
    // either.
    seal::Wipe(bytes.data(), size_t(bytes.size()));
    return rc == 0;
}

// A single hash without stretching. The file identity goes in as the hash key, so the same
// recovery bytes give a different wrapping key in another file.
void RecoveryKeyOf(const uint8_t* recovery20, const uint8_t* fileId16, uint8_t* out32)
{
    crypto_generichash(out32, kDataKeyBytes, recovery20, kRecoveryBytes, fileId16, kFileIdBytes);
}

// The associated data of a wrap: from the file identity to the end of what the wrap depends on.
int AdEnd(int nonceAt)
{
    // This leans on the field order of the layout: the identity, then salt and limits, then the
    // passphrase nonce. The generation has to stay outside the range, because Rewrapped changes it
    // and keeps one wrap as it was.
    return nonceAt == keys::PassNonce ? keys::PassNonce : keys::Salt;
}

// The nonce and the associated data are read from the block itself, so they must be in place
// before this call. The output is the 32 key bytes and a 16-byte tag.
void Wrap(uint8_t* block, int nonceAt, int wrapAt, const uint8_t* dataKey, const uint8_t* wrappingKey)
{
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(block + wrapAt, &length, dataKey, kDataKeyBytes,
                                               block + keys::FileId, uint64_t(AdEnd(nonceAt) - keys::FileId),
                                               nullptr, block + nonceAt, wrappingKey);
}

// False for a wrong key and for a changed identity, nonce or wrap alike; the tag cannot tell these
// apart.
bool Unwrap(const uint8_t* block, int nonceAt, int wrapAt, const uint8_t* wrappingKey, uint8_t* dataKeyOut)
{
    unsigned long long length = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               dataKeyOut, &length, nullptr, block + wrapAt, keys::WrapBytes, block + keys::FileId,
               uint64_t(AdEnd(nonceAt) - keys::FileId), block + nonceAt, wrappingKey) == 0 &&
           length == kDataKeyBytes;
}

// Covers all bytes before the checksum field, so it comes after every other write to the block. It
// needs no secret, which lets OpenKeyBlock report damage before it tries one.
void PutChecksum(uint8_t* block)
{
    crypto_generichash(block + keys::Checksum, keys::ChecksumBytes, block, keys::Checksum, nullptr, 0);
}

void PutLimits(uint8_t* block, const seal::KeyBlockParts& parts)
{
    std::memcpy(block + keys::Salt, parts.salt, kSaltBytes);
    Put64(block + keys::Ops, parts.limits.ops);
    Put64(block + keys::Mem, parts.limits.mem);
    std::memcpy(block + keys::PassNonce, parts.passNonce, kNonceBytes);
}

bool WrapPassphrase(uint8_t* block, const seal::KeyBlockParts& parts, const uint8_t* dataKey,
                    const QString& passphrase)
{
    // The salt and limits go in first because Wrap authenticates them as they stand in the block.
    PutLimits(block, parts);
    CLockedKey stretched;
    if (!stretched.Get() || !Stretch(passphrase, parts.salt, parts.limits, stretched.Get()))
        return false;
    Wrap(block, keys::PassNonce, keys::PassWrap, dataKey, stretched.Get());
    return true;
}

bool WrapRecovery(uint8_t* block, const uint8_t* nonce, const uint8_t* dataKey, const uint8_t* recovery20)
{
    std::memcpy(block + keys::RecoveryNonce, nonce, kNonceBytes);
    CLockedKey key;
    if (!key.Get())
        return false;
    // The identity is taken from the block, so it must already be there; OpenKeyBlock derives the
    // key from the same bytes.
    RecoveryKeyOf(recovery20, block + keys::FileId, key.Get());
    Wrap(block, keys::RecoveryNonce, keys::RecoveryWrap, dataKey, key.Get());
    return true;
}

// Crockford's base 32.
constexpr char kDigits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
} // namespace

namespace seal
{
std::shared_ptr<const CKeys> CKeys::Make(const uint8_t* dataKey32, const uint8_t* fileId16)
{
    if (!SodiumReady())
        return nullptr;
    std::shared_ptr<CKeys> keys(new CKeys());
    // One allocation holds the data key followed by the file identity.
    keys->m_mem = static_cast<uint8_t*>(sodium_malloc(kDataKeyBytes + kFileIdBytes));
    if (!keys->m_mem)
        return nullptr;
    std::memcpy(keys->m_mem, dataKey32, kDataKeyBytes);
    std::memcpy(keys->m_mem + kDataKeyBytes, fileId16, kFileIdBytes);
    // From here on a write to either of them faults.
    sodium_mprotect_readonly(keys->m_mem);
    return keys;
}

CKeys::~CKeys()
{
    // sodium_free wipes the memory before giving it back.
    if (m_mem)
        sodium_free(m_mem);
}

std::shared_ptr<const CKeys> NewKeys(const uint8_t* fileId16)
{
    if (!SodiumReady())
        return nullptr;
    CLockedKey key;
    if (!key.Get())
        return nullptr;
    crypto_aead_xchacha20poly1305_ietf_keygen(key.Get());
    return CKeys::Make(key.Get(), fileId16);
}

void RandomBytes(uint8_t* out, size_t size)
{
    if (SodiumReady())
        randombytes_buf(out, size);
}

void Wipe(void* p, size_t size)
{
    // A plain memset of memory that is not read again may be dropped by the compiler;
    // sodium_memzero is not.
    sodium_memzero(p, size);
}

KdfLimits DefaultLimits()
{
    // Three passes over 128 << 20 = 134217728 bytes (128 MiB). The limits are stored in each key
    // block and read back from there, so new values here leave existing files readable, but they
    // must lie within the range KeyBlockWhole accepts.
    return KdfLimits{3, uint64_t(128) << 20};
}

KdfLimits FastLimitsForTesting()
{
    return KdfLimits{1, keys::kMinMem};
}

KeyBlockParts NewParts(const KdfLimits& limits)
{
    KeyBlockParts parts;
    RandomBytes(parts.fileId, sizeof parts.fileId);
    RandomBytes(parts.salt, sizeof parts.salt);
    RandomBytes(parts.passNonce, sizeof parts.passNonce);
    RandomBytes(parts.recoveryNonce, sizeof parts.recoveryNonce);
    parts.limits = limits;
    return parts;
}

// The identity comes from `keys`, not from parts.fileId, so the two agree only when the keys were
// made with that id. Returns an empty array when a wrap cannot be made.
QByteArray BuildKeyBlock(const KeyBlockParts& parts, const CKeys& keys, const QString& passphrase,
                         const uint8_t* recovery20)
{
    if (!SodiumReady())
        return {};
    QByteArray block(kKeyBlockSize, '\0');
    auto* b = reinterpret_cast<uint8_t*>(block.data());
    std::memcpy(b + keys::Magic, keys::kMagic, sizeof keys::kMagic);
    Put32(b + keys::Generation, parts.generation);
    std::memcpy(b + keys::FileId, keys.FileId(), kFileIdBytes);
    if (!WrapPassphrase(b, parts, keys.DataKey(), passphrase) ||
        !WrapRecovery(b, parts.recoveryNonce, keys.DataKey(), recovery20))
        return {};
    PutChecksum(b);
    return block;
}

// The passphrase wrap's associated data is the identity, salt and limits, the recovery wrap's the
// identity alone: either wrap is replaced without the other's secret.
namespace
{
// The key block `old` with its generation counted up and one of its wraps made anew by `wrap`;
// empty when `old` is not a whole key block or the wrap fails.
template <typename Wrap> QByteArray Rewrapped(const QByteArray& old, Wrap wrap)
{
    const auto* o = reinterpret_cast<const uint8_t*>(old.constData());
    if (old.size() != kKeyBlockSize || !KeyBlockWhole(o))
        return {};
    QByteArray block = old;
    // data() detaches `block` from `old`, so `o` still points at the unchanged bytes.
    auto* b = reinterpret_cast<uint8_t*>(block.data());
    Put32(b + keys::Generation, Generation(o) + 1);
    if (!wrap(b))
        return {};
    PutChecksum(b);
    return block;
}
} // namespace

// `keys` must hold the data key that `old` already wraps. This is not checked, and with another
// key the passphrase and the recovery code would open different keys.
QByteArray RewrapPassphrase(const QByteArray& old, const CKeys& keys, const KeyBlockParts& parts,
                            const QString& passphrase)
{
    return Rewrapped(old, [&](uint8_t* b) { return WrapPassphrase(b, parts, keys.DataKey(), passphrase); });
}

QByteArray RewrapRecovery(const QByteArray& old, const CKeys& keys, const uint8_t* recoveryNonce24,
                          const uint8_t* recovery20)
{
    return Rewrapped(
        old, [&](uint8_t* b) { return WrapRecovery(b, recoveryNonce24, keys.DataKey(), recovery20); });
}

bool KeyBlockWhole(const uint8_t* b)
{
    if (std::memcmp(b + keys::Magic, keys::kMagic, sizeof keys::kMagic) != 0)
        return false;
    uint8_t sum[keys::ChecksumBytes];
    crypto_generichash(sum, sizeof sum, b, keys::Checksum, nullptr, 0);
    if (sodium_memcmp(sum, b + keys::Checksum, sizeof sum) != 0)
        return false;
    // The limits are checked before they reach the key stretching, where a value out of range
    // could ask for any amount of time or memory.
    const KdfLimits limits = LimitsOf(b);
    return limits.ops >= keys::kMinOps && limits.ops <= keys::kMaxOps && limits.mem >= keys::kMinMem &&
           limits.mem <= keys::kMaxMem;
}

uint32_t Generation(const uint8_t* b)
{
    return Get32(b + keys::Generation);
}

KdfLimits LimitsOf(const uint8_t* b)
{
    return KdfLimits{Get64(b + keys::Ops), Get64(b + keys::Mem)};
}

// The text is tried as a recovery code first, which costs one hash, and then as a passphrase,
// which costs a full stretch. `*out` is left alone unless a wrap opens.
Unlock OpenKeyBlock(const uint8_t* b, const Secret& secret, std::shared_ptr<const CKeys>* out)
{
    if (!SodiumReady())
        return Unlock::NoMemory;
    if (!KeyBlockWhole(b))
        return Unlock::Damaged;
    CLockedKey wrapping, dataKey;
    if (!wrapping.Get() || !dataKey.Get())
        return Unlock::NoMemory;
    bool opened = false;
    uint8_t recovery[kRecoveryBytes];
    if (ParseRecoveryCode(secret.text, recovery)) {
        RecoveryKeyOf(recovery, b + keys::FileId, wrapping.Get());
        Wipe(recovery, sizeof recovery);
        opened = Unwrap(b, keys::RecoveryNonce, keys::RecoveryWrap, wrapping.Get(), dataKey.Get());
    }
    // A passphrase can happen to have the form of a recovery code, so a code that does not open
    // its wrap is still tried as a passphrase.
    if (!opened) {
        if (!Stretch(secret.text, b + keys::Salt, LimitsOf(b), wrapping.Get()))
            return Unlock::NoMemory;
        opened = Unwrap(b, keys::PassNonce, keys::PassWrap, wrapping.Get(), dataKey.Get());
    }
    if (!opened)
        return Unlock::WrongSecret;
    *out = CKeys::Make(dataKey.Get(), b + keys::FileId);
    return *out ? Unlock::Ok : Unlock::NoMemory;
}

namespace
{
// Binds a slot to its place: 16 bytes of identity, 8 of unit number and the slot's first 8 bytes.
// A slot moved to another unit or file, or given another length, fails its tag.
void SlotAd(const CKeys& keys, uint64_t unit, const uint8_t* slot, uint8_t* ad)
{
    std::memcpy(ad, keys.FileId(), kFileIdBytes);
    Put64(ad + kFileIdBytes, unit);
    std::memcpy(ad + kFileIdBytes + 8, slot, 8);
}
} // namespace

void SealUnit(const CKeys& keys, uint64_t unit, uint32_t clearLength, const uint8_t* plain128, uint8_t* slot,
              const uint8_t* nonce24)
{
    // The first 8 bytes are written before SlotAd copies them; set later, they would not match
    // what OpenUnit reads.
    Put32(slot + slot::ClearLength, clearLength);
    Put32(slot + 4, 0);
    // A nonce passed in must not have been used before with this data key, since a repeat would
    // give the same key stream twice.
    if (nonce24)
        std::memcpy(slot + slot::Nonce, nonce24, kNonceBytes);
    else
        randombytes_buf(slot + slot::Nonce, kNonceBytes);
    uint8_t ad[slot::AdBytes];
    SlotAd(keys, unit, slot, ad);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(slot + slot::Cipher, &length, plain128, 128, ad, sizeof ad,
                                               nullptr, slot + slot::Nonce, keys.DataKey());
}

// `unit` must be the number the slot was sealed under. On false, plain128 holds nothing to be
// used.
bool OpenUnit(const CKeys& keys, uint64_t unit, const uint8_t* slot, uint8_t* plain128)
{
    uint8_t ad[slot::AdBytes];
    SlotAd(keys, unit, slot, ad);
    unsigned long long length = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(plain128, &length, nullptr, slot + slot::Cipher,
                                                      128 + 16, ad, sizeof ad, slot + slot::Nonce,
                                                      keys.DataKey()) == 0;
}

// The 160 bits make 32 digits of 5 bits, in 8 groups of four with 7 hyphens: 39 characters. Bytes
// FF 00 start as Z (11111), W (11100) and 0 (00000), with one bit carried on to the next byte.
QString RecoveryCode(const uint8_t* r)
{
    QString code;
    uint32_t buffer = 0;
    int bits = 0, digits = 0;
    for (int i = 0; i < kRecoveryBytes; ++i) {
        buffer = buffer << 8 | r[i];
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            if (digits > 0 && digits % 4 == 0)
                code += QLatin1Char('-');
            code += QLatin1Char(kDigits[(buffer >> bits) & 31]);
            ++digits;
        }
    }
    return code;
}

// Takes exactly 32 digits in either case, with hyphens and spaces anywhere. A 33rd digit is
// refused, and 31 give only 19 bytes. `r` may be partly written when this returns false.
bool ParseRecoveryCode(const QString& text, uint8_t* r)
{
    uint32_t buffer = 0;
    int bits = 0, bytes = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('-') || c.isSpace())
            continue;
        // Characters beyond ASCII become 0 instead of being cut to a byte, where U+0141 would pass
        // for A (0x41).
        char ch = char(c.toUpper().unicode() < 128 ? c.toUpper().unicode() : 0);
        if (ch == 'O')
            ch = '0';
        if (ch == 'I' || ch == 'L')
            ch = '1';
        // strchr would find the closing null of kDigits for a 0, so that is ruled out first.
        const char* at = ch ? std::strchr(kDigits, ch) : nullptr;
        if (!at || bytes >= kRecoveryBytes)
            return false;
        buffer = buffer << 5 | uint32_t(at - kDigits);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            // Z and W are 31 and 28: 31 << 5 | 28 = 1020, and without its 2 spare bits that is
            // 255, the FF that RecoveryCode began with.
            r[bytes++] = uint8_t(buffer >> bits);
        }
    }
    return bytes == kRecoveryBytes && bits == 0;
}
} // namespace seal
