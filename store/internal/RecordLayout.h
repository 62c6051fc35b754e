// Byte layout of the data file "Marlune42.dat". Everything a reader needs to understand a byte of the
// file is in this header's comments.
//
// The file is a chain of records made of 128-byte units; its length is always a whole number of
// units. Every unit is stored enciphered (Blowfish, ECB, little-endian halves); the layouts below are
// the plain form. All integers are little-endian. Texts are UTF-16LE except the header password and
// the title of the compact entry head, which are code page 932.
//
// Invariants the store keeps:
//   - the chain of record lengths, walked from unit 0, ends exactly at the header's total unit count;
//   - a run reserved for a record is always a valid Free record until the record is written over it;
//   - a command made of several records (a save, a delete with attachments, a picture with its
//     thumbnail, a turn, a rename, a replaced note or weather list) is one step: after a crash it has
//     happened wholly or not at all (see the step journal below);
//   - bytes the format reserves are never read, and are kept as found in records this program does
//     not rewrite.
#pragma once

#include "store/RecordLimits.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace rec
{

constexpr uint32_t kUnit = 128;
constexpr uint64_t kSizeLimit = 99'000'000'000ull; // bytes; a data file never grows past this

// Record types.
enum Type : uint8_t {
    Free = 0,
    EntryHead = 1,
    PlainBody = 2,
    StickyNote = 3,
    Attachment = 4,
    RichBody = 5,
    WeatherList = 6,
    Thumbnail = 7,
    HeaderRecord = 0xFF,
};
inline bool IsKnownType(uint8_t t)
{
    return t <= Thumbnail || t == HeaderRecord;
}

// RecordHead: the first 24 bytes of the first unit of every record.
//   off size field
//     0    1 record type
//     1    1 reserved
//     2    2 year (signed)
//     4    1 month (0 for a year note)
//     5    1 day (0 for a month or year note)
//     6    2 reserved
//     8    4 length in units, this unit included (at least 1)
//    12   12 type-specific
constexpr int kHeadSize = 24;
constexpr int kLength = 8; // offset of the length in units

// DataFileHeader: unit 0, a record of length 1.
//   off size field                                            written by Create
//     0    1 type 0xFF                                         0xFF
//     8    4 length in units                                   1
//    24    4 total units in the file, header included (u32)    1
//    28   11 password, code page 932, NUL-padded (0 = none)    0
//    39    1 major version of the writer                       4
//    40    1 minor version of the writer                       70
//    41    7 magic "Marlune", no terminator                    "Marlune"
//    48    1 format flag (not interpreted)                     1
//    49    1 plain-text mode: 0 never chosen, 1 on, 2 off      1
//    50    1 skip Enter in the password dialog (6+ chars)      1
//    51    1 shrink attached pictures                          1
//    52    4 maximum picture size in pixels, 0 reads as 1280   1280
//    56   72 reserved
namespace hdr
{
constexpr int Total = 24, Password = 28, PasswordSize = 11, Major = 39, Minor = 40, Magic = 41,
              FormatFlag = 48, PlainText = 49, SkipEnter = 50, AutoResize = 51, MaxPicture = 52;
constexpr char kMagic[7] = {'M', 'a', 'r', 'l', 'u', 'n', 'e'};
} // namespace hdr

// Step journal. A command that changes several records writes its new records typed Free (their
// other bytes already final), so that until the commit they are free space to every reader. Then it
// writes one journal record, itself typed Free, listing what the step does; the write of the
// journal's head unit (its last write) is the commit. Then the actions are carried out in order,
// the file flushed, and the journal retired by clearing its magic. A step of one action needs no
// journal: that action is one write.
//   off size field
//     0    1 type 0 (Free): other programs see free space and may reuse it
//     8    4 length in units
//    12    8 magic "MlnStep1"
//    20    4 CRC-32 of bytes 24 to the end of the record
//    24    4 number of actions n
//    28    4 reserved, 0
//    32    . n actions, each 24 bytes, a Rewrite followed by the unit's 128 new plain bytes:
//              0  8 unit of the record (or of the unit, for Rewrite)
//              8  4 record length in units (1 for Rewrite)
//             12  4 CRC-32 of the record's bytes from offset 1 to its end, at most 64 units
//                   (Rewrite: of the unit's 128 old bytes)
//             16  1 record type
//             17  1 action: 1 MakeLive (type 0 becomes the record type), 2 Free, 3 Rewrite
//   .    . zero to the end of the record
// A journal counts only when its magic and CRC hold and its actions match the file: the first k
// actions done and the others not, each record still of the recorded length and CRC. Anything else
// (another program reused the space, or a damaged file) leaves the journal ignored: the step did
// not happen. A committed journal is carried out when the file is opened for writing after the
// password was accepted; until then the store shows the step as done without writing anything.
namespace journal
{
constexpr int Magic = 12, MagicSize = 8, Crc = 20, Count = 24, Actions = 32, ActionSize = 24;
constexpr int ActUnit = 0, ActLength = 8, ActCrc = 12, ActType = 16, ActOp = 17;
constexpr char kMagic[MagicSize] = {'M', 'l', 'n', 'S', 't', 'e', 'p', '1'};
constexpr uint32_t kCrcUnits = 64;
enum Op : uint8_t { MakeLive = 1, FreeIt = 2, Rewrite = 3 };
} // namespace journal

// EntryHead (type 1), normally 2 units.
//   unit 0: 0 head (length 2) | 24 compact title, 40 bytes cp932 (length-1 records only)
//           65 weather, 10 UTF-16 units, NUL-padded (not 2-aligned) | 88 title colour 0x00BBGGRR
//           92 background set 0/1 | 96 background colour | 100 blink kind 0/1/2
//           102 colours set 0/1 (0 = defaults apply)
//   unit 1: title, 64 UTF-16 units, NUL-padded
// A length-1 record is the older compact form; this program never writes it.
namespace head
{
constexpr int CompactTitle = 24, CompactTitleSize = 40, Weather = 65, WeatherChars = kWeatherChars,
              TitleColour = 88, BackgroundSet = 92, Background = 96, Blink = 100, ColoursSet = 102,
              TitleChars = kTitleChars;
}

// PlainBody (type 2): UTF-16 text with its NUL, zlib-compressed.
//   24 raw size in bytes ((units + 1) * 2) | 28 compressed 1/0 | 32 stored size (u32) | 44 data...
// Units for stored size L: 1 when L <= 84, else (L - 84) / 128 + 2.
namespace plain
{
constexpr int RawSize = 24, Compressed = 28, StoredSize = 32, Data = 44, FirstUnitData = 84;
inline uint32_t UnitsFor(uint64_t stored)
{
    return stored <= FirstUnitData ? 1u : uint32_t((stored - FirstUnitData) / kUnit + 2);
}
} // namespace plain

// RichBody (type 5): RTF text, zlib-compressed.
//   24 raw size | 28 compressed 1/0 | 32 stored size (u64, low 32 bits used) | 128 data (unit 1 on)
// Units for stored size L: L / 128 + 2.
namespace rich
{
constexpr int RawSize = 24, Compressed = 28, StoredSize = 32;
inline uint32_t UnitsFor(uint64_t stored)
{
    return uint32_t(stored / kUnit + 2);
}
} // namespace rich

// StickyNote (type 3), 3 units.
//   unit 0: 64 face name (16 UTF-16) | 96 width | 100 height | 104 weight | 108 italic
//           112 text colour | 116 background | 120 position (1/10000 of the main window height)
//           124 edge 0 left / 1 right | 125 transparency %
//   unit 1: 0 blink kind | 1 start enabled | 2 start year (i16) | 4 month | 5 day
//           6 end enabled | 8 end year (i16) | 10 month | 11 day
//   unit 2: text, 64 UTF-16 units, NUL-padded
namespace sticky
{
constexpr int Units = 3, Face = 64, FaceChars = 16, Width = 96, Height = 100, Weight = 104, Italic = 108,
              TextColour = 112, Background = 116, Position = 120, Edge = 124, Transparency = 125;
constexpr int BlinkKind = 0, StartEnabled = 1, StartYear = 2, StartMonth = 4, StartDay = 5, EndEnabled = 6,
              EndYear = 8, EndMonth = 10, EndDay = 11, TextChars = kStickyTextChars;
} // namespace sticky

// WeatherList (type 6), 5 units, date 0/0/0, one per file.
//   128 twenty slots of 20 bytes: a name of up to 10 UTF-16 units, NUL-padded; empty = unused
namespace weather
{
constexpr int Units = 5, Slots = 128, SlotSize = 20, SlotCount = kWeatherChoices, SlotChars = 10;
}

// Attachment (type 4): one file attached to the entry of the head's date.
//   off size field
//    24    4 attachment number (u32, 1 ...), unique within the date
//    28    4 reserved, 0
//    32    4 file size in bytes, uncompressed (1 ... 19,999,999)
//    36    4 reserved, never read
//    40    8 creation time (i64 seconds since 1970-01-01 UTC)
//    48    8 last-write time, same form
//    56    8 last-access time, same form
//    64    1 attribute bits: 0x01 read-only, 0x02 hidden, 0x04 system, 0x20 archive
//    65    7 reserved, never read
//    72    1 compressed: 1 the data is a zlib stream, 0 the file's bytes as they are
//    73    7 reserved, 0
//    80    8 stored size (u64): size of the zlib stream when compressed, else 0
//    88    1 rotation of a picture in quarter turns clockwise (0-3)
//    89   39 reserved, 0
//   128  512 file name without folder: up to 255 UTF-16 units, NUL-padded
//   640    . data: stored size bytes when compressed, else file size bytes; zero-padded to the end
// Units for S data bytes: (S - 1) / 128 + 6 (head, four name units, the data units).
// Names ending in ".ZIP" or ".LZH" (any case) are stored as they are; everything else is compressed.
// A date keeps at most 50 attachments, numbered in the order they were attached; gaps are not reused.
// The stored name is outside input (it may come from another PC): it is never used as a path as is.
namespace att
{
constexpr int Number = 24, FileSize = 32, Times = 40, Creation = 40, LastWrite = 48, LastAccess = 56,
              Attributes = 64, Compressed = 72, StoredSize = 80, Rotation = 88, Name = 128, NameChars = 255,
              NameBytes = 512, Data = 640, HeadUnits = 5, MaxPerDate = kMaxAttachmentsPerDate;
constexpr uint32_t kMaxFileSize = 19'999'999;
constexpr uint8_t kReadOnly = 0x01;
inline uint32_t UnitsFor(uint64_t dataBytes)
{
    return dataBytes == 0 ? uint32_t(HeadUnits) : uint32_t((dataBytes - 1) / kUnit + HeadUnits + 1);
}
} // namespace att

// Thumbnail (type 7): the small picture of a picture attachment, in the Attachment layout above with
// the same date and number. Its head describes the thumbnail's BMP file (size, times), compressed is 0
// and stored size 0, the name field holds the picture's name, and the data is a Windows BMP file.
// A picture has at most one; other files have none. Renaming the picture leaves this name alone.

inline uint16_t Get16(const uint8_t* p, int off)
{
    return uint16_t(p[off] | p[off + 1] << 8);
}
inline uint32_t Get32(const uint8_t* p, int off)
{
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 |
           uint32_t(p[off + 3]) << 24;
}
inline uint64_t Get64(const uint8_t* p, int off)
{
    return Get32(p, off) | uint64_t(Get32(p, off + 4)) << 32;
}
inline void Put16(uint8_t* p, int off, uint16_t v)
{
    p[off] = uint8_t(v);
    p[off + 1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, int off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[off + i] = uint8_t(v >> (8 * i));
}
inline void Put64(uint8_t* p, int off, uint64_t v)
{
    Put32(p, off, uint32_t(v));
    Put32(p, off + 4, uint32_t(v >> 32));
}

// The compressed byte of bodies and attachments. Writers put 1 (a zlib stream) or 0 (the bytes as
// they are); a reader takes only 1 as compressed, as the compression pass always has, so a record
// whose byte is anything else is read as raw bytes and never fed to the inflater.
inline bool IsCompressed(uint8_t flag)
{
    return flag == 1;
}

namespace plain
{
// The length of the text, in UTF-16 units without its NUL, that the head of a plain body of
// `recordUnits` units declares; nothing when its sizes do not fit the record (reading the body
// checks the same bounds) or do not make a text.
inline std::optional<uint32_t> DeclaredTextUnits(const uint8_t* head, uint64_t recordUnits)
{
    const uint64_t available = recordUnits * kUnit - uint64_t(Data);
    const uint32_t raw = Get32(head, RawSize);
    const uint32_t stored = Get32(head, StoredSize);
    if ((IsCompressed(head[Compressed]) ? stored : raw) > available || raw < 2 || raw % 2 != 0)
        return std::nullopt;
    return raw / 2 - 1;
}
} // namespace plain

} // namespace rec
