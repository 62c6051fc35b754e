/*
 * Builds and extends an enciphered file of 128-byte units, in which each record begins with its
 * type, date and length in units, forming a chain from unit 1 up to the total held in unit 0.
 * CreateEmpty makes the header unit; Open then reads the chain into maps of free and live records,
 * which later calls consult instead of walking the file. The typed write methods fill a zeroed
 * record and hand it to Write, which finds it a place, stores it and updates the maps. FreeDate
 * turns records into free ones for reuse.
 */
#include "store/Conv21File.h"

#include "platform/CPlatformFile.h"
#include "store/internal/Blowfish.h"
#include "store/internal/RecordLayout.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The name field starts at the second unit and ends where the data begins: 128 + 256 = 384, three
// whole units.
constexpr int kNameBytes = 256, kAttachName = 128, kAttachData = 384;

uint8_t* Bytes(QByteArray& a)
{
    return reinterpret_cast<uint8_t*>(a.data());
}

// The first `size` bytes of `text`, NUL-padded; unterminated when full.
void PutField(uint8_t* p, const QByteArray& text, int size)
{
    // No padding is written here: the NULs are those already in the target, so the field has to be
    // zeroed beforehand. NewRecord does that for records, SetPassword for its field.
    std::memcpy(p, text.constData(), size_t(std::min<qsizetype>(text.size(), size)));
}

// Zeroing the whole record gives unused bytes and short fields their 0. The length is in units,
// head included, and is what Open adds to reach the next record.
QByteArray NewRecord(uint8_t type, const DiaryDate& date, uint32_t units)
{
    QByteArray r(qsizetype(units) * rec::kUnit, '\0');
    auto* h = Bytes(r);
    h[0] = type;
    rec::Put16(h, 2, uint16_t(int16_t(date.year)));
    h[4] = uint8_t(date.month);
    h[5] = uint8_t(date.day);
    rec::Put32(h, rec::kLength, units);
    return r;
}

// Lead bytes of double-byte characters in code page 932. The gap from 0xA0 to 0xDF holds the
// single-byte katakana.
bool IsLeadByte(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
} // namespace

CConv21File::CConv21File(const QByteArray& key)
    : m_cipher(std::make_unique<Blowfish>()), m_file(std::make_unique<CPlatformFile>())
{
    // The key is set once and serves every later Open; it has to be the one CreateEmpty was given
    // for the file.
    m_cipher->SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
}

CConv21File::~CConv21File() = default;

uint32_t CConv21File::BodyUnits(uint64_t l)
{
    // The text starts at byte 44, so 84 bytes just fill one unit and 85 take two. At 212 bytes the
    // formula gives (212 - 84) / 128 + 2 = 3, although the text ends exactly at the second unit's
    // end; the format counts it so.
    return l <= 84 ? 1u : uint32_t((l - 84) / rec::kUnit + 2);
}

uint32_t CConv21File::AttachmentUnits(uint64_t s)
{
    // (S - 1) / 128 truncates toward zero, so an empty file takes the 4 units of a 1-byte one.
    return s == 0 ? 4u : uint32_t((s - 1) / rec::kUnit + 4);
}

QByteArray CConv21File::ShortenName(const QByteArray& name)
{
    if (name.size() <= kNameBytes)
        return name;
    // No trail byte of code page 932 equals ".", so a match is a real dot and not half of a
    // character.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension = dot < 0 ? QByteArray() : name.mid(dot);
    const QByteArray stem = dot < 0 ? name : name.left(dot);
    const qsizetype room = std::max<qsizetype>(0, kNameBytes - extension.size());
    // Walk whole characters so that the cut falls between two of them.
    qsizetype end = 0;
    for (qsizetype i = 0; i < stem.size();) {
        // With ".txt" the stem has room for 252 bytes. A double-byte character starting at index
        // 251 would end at 253, so the walk stops and the name comes to 255 bytes. A lead byte at
        // the very end of the stem counts as a single byte.
        const qsizetype len = IsLeadByte(uint8_t(stem[i])) && i + 1 < stem.size() ? 2 : 1;
        if (i + len > room)
            break;
        i += len;
        end = i;
    }
    return (stem.left(end) + extension).left(kNameBytes);
}

bool CConv21File::CreateEmpty(const QString& path, const QByteArray& key)
{
    // The file sits in the data folder under a fixed name: whatever stands there (a stale file, or a
    // link planted to make us overwrite another file) is removed, never written through, and the
    // new file is created exclusively.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {
    };
    // lstat describes a link itself and unlink removes just the link, so its target is untouched.
    // A folder or device under this name is refused.
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return false;
        if (::unlink(native.constData()) != 0)
            return false;
    }
    CPlatformFile file;
    if (file.CreateNew(path) != CPlatformFile::OpenResult::Opened)
        return false;
    QByteArray header(rec::kUnit, '\0');
    auto* h = Bytes(header);
    h[0] = rec::HeaderRecord;
    rec::Put32(h, rec::kLength, 1);
    // The total counts the header unit too, so an empty file has 1 and Open's walk from unit 1
    // ends at once.
    rec::Put32(h, rec::hdr::Total, 1);
    h[rec::hdr::Major] = 2;
    h[rec::hdr::Minor] = 1;
    std::memcpy(h + rec::hdr::Magic, rec::hdr::kMagic, sizeof rec::hdr::kMagic);
    Blowfish cipher;
    cipher.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    cipher.Encipher(h, rec::kUnit);
    file.Seek(0);
    const bool ok = file.Write(h, rec::kUnit) && file.Flush();
    file.Close();
    return ok;
}

bool CConv21File::Open(const QString& path)
{
    // Drops the index of a file opened earlier; without this its records would mix with the new
    // ones.
    Close();
    // Not through a link that replaced the file after it was made.
    if (m_file->OpenNoFollow(path) != CPlatformFile::OpenResult::Opened)
        return false;
    m_header = QByteArray(rec::kUnit, '\0');
    m_file->Seek(0);
    if (m_file->Read(m_header.data(), rec::kUnit) != rec::kUnit) {
        Close();
        return false;
    }
    // m_header stays deciphered while the file is open, so that SetPassword and WriteHeaderTotal
    // can change one field and write the whole unit back.
    m_cipher->Decipher(Bytes(m_header), rec::kUnit);
    const auto* h = Bytes(m_header);
    m_total = rec::Get32(h, rec::hdr::Total);
    // A file longer than its total passes, and the surplus is not indexed; a shorter one is cut
    // off and fails.
    if (h[0] != rec::HeaderRecord || m_total == 0 || m_file->Length() < m_total * rec::kUnit) {
        Close();
        return false;
    }
    // Index the chain once; from here on the file is only written.
    uint8_t unit[rec::kUnit];
    for (uint64_t u = 1; u < m_total;) {
        m_file->Seek(u * rec::kUnit);
        if (m_file->Read(unit, rec::kUnit) != rec::kUnit) {
            Close();
            return false;
        }
        m_cipher->Decipher(unit, rec::kUnit);
        const uint32_t length = rec::Get32(unit, rec::kLength);
        // A length of 0 would keep the walk on the same unit for ever. With a total of 10, a
        // record at unit 6 of length 5 would reach 11 and is refused. The sum is 64 bits wide and
        // cannot wrap.
        if (length == 0 || u + length > m_total) {
            Close();
            return false;
        }
        const DiaryDate date{int16_t(rec::Get16(unit, 2)), unit[4], unit[5]};
        if (unit[0] == rec::Free) {
            m_free[u] = length;
        } else {
            // The number at byte 24 belongs to attachments alone; in an EntryHead or StickyNote
            // the same bytes are text, in a PlainBody the text length.
            const uint32_t number = unit[0] == rec::Attachment ? rec::Get32(unit, 24) : 0;
            m_byDate[KeyOf(date)][u] = Record{unit[0], length, number};
            if (unit[0] == rec::Attachment)
                m_attachments.insert({KeyOf(date), number});
        }
        u += length;
    }
    return true;
}

void CConv21File::Close()
{
    if (m_file->IsOpen()) {
        m_file->Flush();
        m_file->Close();
    }
    // Clearing the total and maps also discards a half-built index when Open fails midway.
    m_total = 0;
    m_free.clear();
    m_byDate.clear();
    m_attachments.clear();
}

uint32_t CConv21File::KeyOf(const DiaryDate& date)
{
    // 5 March 2004 gives 20040305. The key must be formed the same way from a caller's date and
    // from one read out of a record, or lookups would miss.
    return uint32_t(date.year) * 10000u + uint32_t(date.month) * 100u + uint32_t(date.day);
}

bool CConv21File::WriteUnits(uint64_t unit, QByteArray plain)
{
    // The parameter is a copy, and writing through Bytes detaches it from the caller's array. The
    // caller's bytes thus stay plain, which m_header and the later reads in Write depend on.
    m_cipher->Encipher(Bytes(plain), size_t(plain.size()));
    m_file->Seek(unit * rec::kUnit);
    return m_file->Write(plain.constData(), plain.size());
}

bool CConv21File::WriteHeaderTotal()
{
    rec::Put32(Bytes(m_header), rec::hdr::Total, uint32_t(m_total));
    return WriteUnits(0, m_header);
}

bool CConv21File::SetPassword(const QByteArray& cp932)
{
    auto* h = Bytes(m_header);
    // Clearing first keeps the tail of a longer earlier password from remaining behind a shorter
    // one. A successful Open has to come before, as it fills m_header.
    std::memset(h + rec::hdr::Password, 0, rec::hdr::PasswordSize);
    PutField(h + rec::hdr::Password, cp932, rec::hdr::PasswordSize);
    return WriteUnits(0, m_header);
}

bool CConv21File::HasEntryHead(const DiaryDate& date) const
{
    const auto it = m_byDate.find(KeyOf(date));
    if (it == m_byDate.end())
        return false;
    for (const auto& [unit, r] : it->second)
        if (r.type == rec::EntryHead)
            return true;
    return false;
}

bool CConv21File::HasAttachment(const DiaryDate& date, uint32_t number) const
{
    return m_attachments.count({KeyOf(date), number}) != 0;
}

bool CConv21File::FreeDate(const DiaryDate& date)
{
    const auto it = m_byDate.find(KeyOf(date));
    if (it == m_byDate.end())
        return true;
    for (auto r = it->second.begin(); r != it->second.end();) {
        // Attachments and types outside 1 to 3 stay in place, both in the file and in the index.
        if (r->second.type < rec::EntryHead || r->second.type > rec::StickyNote) {
            ++r;
            continue;
        }
        QByteArray unit(rec::kUnit, '\0');
        m_file->Seek(r->first * rec::kUnit);
        if (m_file->Read(unit.data(), rec::kUnit) != rec::kUnit)
            return false;
        m_cipher->Decipher(Bytes(unit), rec::kUnit);
        // Only the type changes; the length in the same unit is kept, so the chain still steps
        // over the record correctly.
        unit[0] = char(rec::Free);
        if (!WriteUnits(r->first, unit))
            return false;
        // The maps follow once the write has succeeded. After a failure the records already freed
        // stay freed and the others stay listed.
        m_free[r->first] = r->second.length;
        r = it->second.erase(r);
    }
    return true;
}

// First fit over the free records in file order; a run is a free record and the free records that
// follow it directly. What the record does not use stays a free record.
uint64_t CConv21File::TakeFreeRun(uint32_t units)
{
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
        uint64_t length = it->second;
        auto next = std::next(it);
        // Free records of 2 units at 5 and 3 units at 7 join to 5 units. A request for 4 takes
        // units 5 to 8 and leaves one free unit at 9. Joining stops once the run is long enough,
        // so any remainder lies inside the last record joined.
        while (length < units && next != m_free.end() && next->first == it->first + length)
            length += (next++)->second;
        if (length < units)
            continue;
        const uint64_t unit = it->first;
        m_free.erase(it, next);
        if (length > units) {
            QByteArray rest = NewRecord(rec::Free, DiaryDate{}, 1);
            rec::Put32(Bytes(rest), rec::kLength, uint32_t(length - units));
            // The remainder's head is written before the caller overwrites the run's first head.
            // Until then the old heads still describe the run; afterwards the new record's length
            // leads straight to this one.
            if (!WriteUnits(unit + units, rest))
                return 0;
            m_free[unit + units] = uint32_t(length - units);
        }
        return unit;
    }
    // Unit 0 is the header and can never be a free record, so 0 can stand for no place found.
    return 0;
}

CConv21File::Result CConv21File::Write(QByteArray& record)
{
    if (!m_file->IsOpen())
        return Result::Failed;
    const auto* h = Bytes(record);
    const uint32_t units = rec::Get32(h, rec::kLength);
    uint64_t unit = TakeFreeRun(units);
    if (unit == 0) {
        // Only growth is limited, not reuse of free units. The largest total that passes is
        // 15,624,999 units, or 1,999,999,872 bytes.
        if ((m_total + units) * rec::kUnit > kSizeLimit)
            return Result::TooLarge;
        const uint64_t before = m_total;
        // The file grows before the header counts the new units, so a full disk shows up while the
        // stored total is still the old one.
        if (!m_file->SetLength((m_total + units) * rec::kUnit)) {
            // Read before the length is set back, so that it is the error of the failed growth.
            const bool full = m_file->LastError() == CPlatformFile::Error::DiskFull;
            m_file->SetLength(before * rec::kUnit);
            return full ? Result::DiskFull : Result::Failed;
        }
        m_total += units;
        if (!WriteHeaderTotal()) {
            m_total = before;
            m_file->SetLength(before * rec::kUnit);
            // The failed write may have left the header unit damaged, so the old total is written
            // again.
            WriteHeaderTotal();
            return Result::Failed;
        }
        // The old total is the first unit past the former end, where the new record goes.
        unit = before;
    }
    if (!WriteUnits(unit, record))
        return m_file->LastError() == CPlatformFile::Error::DiskFull ? Result::DiskFull : Result::Failed;
    const DiaryDate date{int16_t(rec::Get16(h, 2)), h[4], h[5]};
    const uint32_t number = h[0] == rec::Attachment ? rec::Get32(h, 24) : 0;
    // Indexing it now lets the lookups, FreeDate and later writes see the record without another
    // walk. No check is made for a record of the same kind and date; callers ask HasEntryHead or
    // HasAttachment, or call FreeDate, first.
    m_byDate[KeyOf(date)][unit] = Record{h[0], units, number};
    if (h[0] == rec::Attachment)
        m_attachments.insert({KeyOf(date), number});
    return Result::Ok;
}

CConv21File::Result CConv21File::WriteEntryHead(const DiaryDate& date, const QByteArray& title, int colour,
                                                const QByteArray& weather)
{
    QByteArray r = NewRecord(rec::EntryHead, date, 1);
    auto* h = Bytes(r);
    // A title over 40 bytes is cut there, so it cannot run into the colour at 64.
    PutField(h + 24, title, 40);
    h[64] = uint8_t(colour);
    PutField(h + 65, weather, 20);
    return Write(r);
}

CConv21File::Result CConv21File::WritePlainBody(const DiaryDate& date, const QByteArray& text)
{
    QByteArray r = NewRecord(rec::PlainBody, date, BodyUnits(uint64_t(text.size())));
    if (r.isEmpty())
        return Result::Failed;
    auto* h = Bytes(r);
    // The exact length is stored because the record is padded to whole units, and the padding
    // could not be told from the text's end otherwise.
    rec::Put32(h, 24, uint32_t(text.size()));
    std::memcpy(h + 44, text.constData(), size_t(text.size()));
    return Write(r);
}

CConv21File::Result CConv21File::WriteStickyNote(const Conv21Note& n)
{
    QByteArray r = NewRecord(rec::StickyNote, n.date, 1);
    auto* h = Bytes(r);
    PutField(h + 24, n.text, 40);
    PutField(h + 64, n.face, 32);
    rec::Put32(h, 96, uint32_t(n.width));
    rec::Put32(h, 100, uint32_t(n.height));
    rec::Put32(h, 104, uint32_t(n.weight));
    h[108] = uint8_t(n.attribute);
    rec::Put32(h, 112, uint32_t(n.textColour));
    rec::Put32(h, 116, uint32_t(n.background));
    rec::Put32(h, 120, uint32_t(n.y));
    // The last field ends at 124 + 4 = 128, so the note fills its unit and has no room for another
    // field after it.
    rec::Put32(h, 124, uint32_t(n.x));
    return Write(r);
}

CConv21File::Result CConv21File::WriteAttachment(const Conv21Attachment& a)
{
    const uint64_t size = uint64_t(a.data.size());
    QByteArray r = NewRecord(rec::Attachment, a.date, AttachmentUnits(size));
    if (r.isEmpty())
        return Result::Failed;
    auto* h = Bytes(r);
    // Write and Open both read the number back from byte 24 for the index, so the offset has to
    // agree in all three places.
    rec::Put32(h, 24, a.number);
    rec::Put32(h, 32, uint32_t(size));
    for (int i = 0; i < 3; ++i)
        rec::Put64(h, 40 + 8 * i, uint64_t(a.times[i]));
    h[64] = uint8_t(a.attributes);
    // A name not passed through ShortenName first is cut at 256 bytes, which can lose its
    // extension.
    PutField(h + kAttachName, a.name, kNameBytes);
    std::memcpy(h + kAttachData, a.data.constData(), size_t(size));
    return Write(r);
}
