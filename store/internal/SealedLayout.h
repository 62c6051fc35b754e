// Byte layout of a sealed data file: the same records as RecordLayout.h describes, each 128-byte unit
// stored as a slot sealed with XChaCha20-Poly1305 under a random data key, which the key block keeps
// wrapped under the user's passphrase (stretched with Argon2id) and under a recovery key. Everything
// a reader needs to understand a byte of a sealed file is in this header's comments; the plain form
// of every unit is exactly the RecordLayout.h form. All integers are little-endian.
//
//   offset          size  part
//   0               128   front unit (enciphered like a normal file's header, with the file key)
//   128             256   key block, copy A
//   384             256   key block, copy B
//   640 + u * 176   176   slot of unit u, u = 0 ... total - 1 (unit 0 is the RecordLayout.h header)
// The file's length is 640 + total * 176 bytes (a crash while growing may leave whole zero slots
// beyond the total, as a normal file may leave units).
//
// Front unit, deciphered with the file key (Blowfish, as a normal file's header):
//   off size field
//     0    1 type 0xFE: a type older programs do not know, so that their chain walk refuses the file
//     8    4 length in units 1
//    24    4 total units 1
//    39    1 major version 5, minor 0 (newer than any program that writes the normal form)
//    41    7 magic "MlnSeal" (not "Marlune": the normal open routine refuses the file as invalid
//            before it walks anything; string 142)
//    48    1 sealed form version 1
// Every other byte is zero. Nothing secret is in it.
//
// Key block (each copy; the copy with the higher generation whose checksum holds is the one in use):
//   off size field
//     0    8 magic "MlnKeys1"
//     8    4 generation (u32): raised by every change of the block
//    12    4 reserved, 0
//    16   16 file identity: random, made when the file is sealed, kept by copies and compaction
//    32   16 Argon2id salt
//    48    8 Argon2id operations (u64)
//    56    8 Argon2id memory in bytes (u64)
//    64   24 nonce of the passphrase wrap
//    88   48 data key (32) sealed with the stretched passphrase, tag included
//   136   24 nonce of the recovery wrap
//   160   48 data key (32) sealed with the recovery key's stretched form, tag included
//   208   32 reserved, 0
//   240   16 BLAKE2b-128 checksum of bytes 0 to 239: tells a damaged block from a wrong passphrase
// Both wraps are XChaCha20-Poly1305. The passphrase wrap's associated data is bytes 16 to 63 (identity,
// salt, limits), the recovery wrap's bytes 16 to 31 (identity): neither can be moved to another file
// or given other limits unnoticed, and either is replaced without knowing the other's secret. The stretched
// passphrase is Argon2id (crypto_pwhash, ALG_ARGON2ID13) of the passphrase in UTF-8, NFC, with the stored
// salt and limits; the recovery key's stretched form is BLAKE2b-256 of its 20 bytes keyed by the file
// identity. Limits outside [1, 64] operations or [8 KiB, 4 GiB] memory are refused as damage: no file of ours
// carries them, and a damaged block must not make opening take hours or all memory. Changing the passphrase
// writes copy B, flushes, then copy A, flushes: a crash leaves one whole copy of the old or the new block,
// and afterwards no copy opens with the old passphrase.
//
// Slot of unit u:
//   off size field
//     0    4 clear length: the record's length in units when unit u begins a record, else 0
//     4    4 reserved, 0
//     8   24 nonce, random, new for every write of the slot
//    32  128 the unit's 128 plain bytes, enciphered
//   160   16 Poly1305 tag
// Associated data: the file identity (16), u (u64) and slot bytes 0 to 7: a slot moved to another
// place, carried into another file or given another clear length fails its tag. Only the clear
// length is readable without the key: it lets the chain walk step over a record whose head unit
// fails its tag, so that one damaged record leaves the rest readable.
//
// What sealing does not hide or prevent: the number and lengths of records, and where they lie;
// a slot, or the whole file, put back to an earlier state of the same file (an old backup).
#pragma once

#include <cstdint>

namespace sealed
{
constexpr int kFrontSize = 128;
constexpr int kKeyBlockSize = 256;
constexpr uint64_t kKeyBlockA = 128, kKeyBlockB = 384;
constexpr uint64_t kSlotsAt = 640;
constexpr int kSlotSize = 176;
constexpr uint8_t kFrontType = 0xFE;
constexpr uint8_t kFrontMajor = 5;
constexpr uint8_t kFormVersion = 1;
constexpr char kFrontMagic[7] = {'M', 'l', 'n', 'S', 'e', 'a', 'l'};

namespace front
{
constexpr int FormVersion = 48;
}

namespace keys
{
constexpr int Magic = 0, Generation = 8, FileId = 16, Salt = 32, Ops = 48, Mem = 56, PassNonce = 64,
              PassWrap = 88, RecoveryNonce = 136, RecoveryWrap = 160, Checksum = 240;
constexpr int WrapBytes = 48, ChecksumBytes = 16;
constexpr char kMagic[8] = {'M', 'l', 'n', 'K', 'e', 'y', 's', '1'};
constexpr uint64_t kMinOps = 1, kMaxOps = 64;
constexpr uint64_t kMinMem = uint64_t(8) << 10, kMaxMem = uint64_t(4) << 30;
} // namespace keys

namespace slot
{
constexpr int ClearLength = 0, Nonce = 8, Cipher = 32, Tag = 160;
constexpr int AdBytes = 32;
} // namespace slot

constexpr int kDataKeyBytes = 32, kFileIdBytes = 16, kSaltBytes = 16, kNonceBytes = 24;
constexpr int kRecoveryBytes = 20;

inline uint64_t SlotOffset(uint64_t unit)
{
    return kSlotsAt + unit * kSlotSize;
}
} // namespace sealed
