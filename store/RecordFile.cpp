// The record engine: the container's chain, cipher, index, read-ahead window and growth.
#include "store/internal/RecordFile.h"

#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/WholeFileOps.h"
#include "store/internal/HeadIndexCache.h"
#include "store/internal/Records.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
std::atomic<bool> g_fileTooLarge{false};

IndexEntry MakeEntry(Unit unit, const RecordHead& h, bool hidden)
{
    return IndexEntry{unit, h.length, h.year, h.month, h.day, h.type, uint8_t(hidden ? 1 : 0)};
}
} // namespace

CRecordFile::CRecordFile(IStoreUi* const& ui) : m_ui(ui), m_sizeLimit(rec::kSizeLimit) {}

CRecordFile::~CRecordFile()
{
    Close();
}

bool CRecordFile::FileTooLarge()
{
    return g_fileTooLarge.load();
}

void CRecordFile::ResetFileTooLarge()
{
    g_fileTooLarge = false;
}

bool CRecordFile::Create(const QString& path, const QByteArray& key)
{
    m_cipher.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    Close();
    m_seal = Seal::Normal;
    if (m_file.Create(path) != CPlatformFile::OpenResult::Opened)
        return false;
    QByteArray header = rec::NewHeader();
    auto* h = rec::Bytes(header);
    m_cipher.Encipher(h, rec::kUnit);
    m_file.Seek(0);
    m_file.ArmGuard();
    const bool ok = m_file.Write(h, rec::kUnit) && m_file.Flush();
    m_total = 1;
    m_file.Close();
    m_index.Clear();
    return ok;
}

int CRecordFile::Open(const QString& path, const QByteArray& key, bool readOnly)
{
    Close();
    m_cipher.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    m_readOnly = CPlatformFile::IsReadOnlyFile(path);
    switch (m_file.Open(path, readOnly || m_readOnly)) {
    case CPlatformFile::OpenResult::Opened:
        break;
    case CPlatformFile::OpenResult::InUse:
        return CDiaryStore::InUse;
    case CPlatformFile::OpenResult::Failed:
        return CDiaryStore::OpenFailed;
    }
    if (!m_file.IsReadOnly())
        RemoveStaleWorkFile(path);
    if (!ReadFront()) {
        m_file.Close();
        return CDiaryStore::Locked;
    }
    uint8_t h[rec::kUnit] = {};
    m_total = ReadHeader(h) ? rec::Get32(h, rec::hdr::Total) : 0;
    // A file this command cannot change may be known from the cache of its index; one walked is
    // kept there for the next command.
    const bool cacheable = m_useIndexCache && m_file.IsReadOnly() && !m_sealedIo;
    const headcache::Stamp stamp = cacheable ? StampOfFile() : headcache::Stamp{};
    m_indexWasCached = cacheable && IndexFromCache(path, stamp);
    if (m_indexWasCached)
        return CDiaryStore::Opened;
    BuildIndex();
    if (cacheable && m_chainIntact && m_journal == 0 && m_total == stamp.total && StampOfFile() == stamp)
        headcache::Save(path, stamp, m_index, QDateTime::currentMSecsSinceEpoch() * 1'000'000);
    return CDiaryStore::Opened;
}

headcache::Stamp CRecordFile::StampOfFile()
{
    headcache::Stamp s;
    const CPlatformFile::Identity id = m_file.FileIdentity();
    s.device = id.device;
    s.inode = id.inode;
    s.size = id.size;
    s.writtenNs = id.writtenNs;
    s.changedNs = m_file.StatusChangedNs();
    // One read of the stored header (a normal file's: only those are cached) gives both its bytes
    // and, deciphered, the total.
    m_file.Seek(0);
    if (m_file.Read(s.header, rec::kUnit) != rec::kUnit)
        return {};
    uint8_t h[rec::kUnit];
    std::memcpy(h, s.header, sizeof h);
    m_cipher.Decipher(h, sizeof h);
    s.total = rec::Get32(h, rec::hdr::Total);
    return s;
}

bool CRecordFile::IndexFromCache(const QString& path, const headcache::Stamp& stamp)
{
    std::vector<headcache::CachedRecord> cached;
    if (stamp.inode == 0 || stamp.total != m_total || !headcache::Load(path, stamp, &cached))
        return false;
    // A sample of the heads, spread over the file, must still be where the cache says.
    std::vector<headcache::CachedRecord> sample;
    for (const size_t place : headcache::SamplePlaces(cached.size()))
        sample.push_back(cached[place]);
    if (!headcache::SampleHolds(sample, [this](uint64_t unit, headcache::PlainHead* head) {
            uint8_t h[rec::kUnit];
            if (!ReadEnciphered(unit, 1, h))
                return false;
            m_cipher.Decipher(h, rec::kHeadSize);
            *head = headcache::DecodePlainHead(h);
            return true;
        }))
        return false;
    m_index.Clear();
    m_index.Reserve(cached.size());
    for (const headcache::CachedRecord& r : cached)
        m_index.AppendWalked({r.unit, r.length, r.year, r.month, r.day, r.type, r.hidden});
    m_damagedRecords = 0;
    m_chainIntact = true;
    return true;
}

void CRecordFile::AdoptFile(CMarluneFile& file, const QByteArray& key, const WalkedFile* walked)
{
    // The old file is gone from its path: its blocks are freed when it closes.
    m_file.CloseInBackground();
    Close();
    m_file.TakeOver(file);
    m_cipher.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    m_readOnly = m_file.IsReadOnly();
    // The whole-file operation that made the file holds its keys: a sealed file unlocks with them.
    const bool front = ReadFront();
    // A walk of this very file, unchanged since (same inode, size and change time), is its index:
    // walking it again would read the same heads. Anything else is walked.
    if (front && walked && walked->identity.inode != 0 && walked->identity == m_file.FileIdentity()) {
        m_index = walked->index;
        m_total = walked->total;
        m_chainIntact = true;
        return;
    }
    uint8_t h[rec::kUnit] = {};
    m_total = front && ReadHeader(h) ? rec::Get32(h, rec::hdr::Total) : 0;
    BuildIndex();
}

WalkedFile CRecordFile::TakeWalk() const
{
    if (!m_file.IsOpen() || !m_chainIntact || m_journal != 0)
        return {};
    return {m_file.FileIdentity(), m_index, m_total};
}

bool CRecordFile::ReadFront()
{
    m_sealedIo = false;
    m_keyBlock.clear();
    m_seal = Seal::Normal;
    uint8_t front[rec::kUnit];
    m_file.Seek(0);
    if (m_file.Read(front, rec::kUnit) != rec::kUnit)
        return true; // too short for anything: the walk finds it invalid
    m_cipher.Decipher(front, rec::kUnit);
    if (std::memcmp(front + rec::hdr::Magic, sealed::kFrontMagic, sizeof sealed::kFrontMagic) != 0)
        return true;
    // Sealed: the whole key block copy with the higher generation is the one in use.
    QByteArray copies[2] = {QByteArray(sealed::kKeyBlockSize, '\0'), QByteArray(sealed::kKeyBlockSize, '\0')};
    const uint64_t at[2] = {sealed::kKeyBlockA, sealed::kKeyBlockB};
    const uint8_t* chosen = nullptr;
    for (int i = 0; i < 2; ++i) {
        m_file.Seek(at[i]);
        auto* b = reinterpret_cast<uint8_t*>(copies[i].data());
        if (m_file.Read(b, sealed::kKeyBlockSize) != sealed::kKeyBlockSize || !seal::KeyBlockWhole(b))
            continue;
        if (!chosen || seal::Generation(b) > seal::Generation(chosen))
            chosen = b;
    }
    if (!chosen) {
        m_seal = Seal::KeyBlockDamaged;
        return false;
    }
    if (!m_keys || std::memcmp(m_keys->FileId(), chosen + sealed::keys::FileId, sealed::kFileIdBytes) != 0) {
        if (m_secret.isEmpty()) {
            m_seal = Seal::NeedSecret;
            return false;
        }
        std::shared_ptr<const seal::CKeys> keys;
        const seal::Unlock result = seal::OpenKeyBlock(chosen, seal::Secret{m_secret}, &keys);
        seal::Wipe(m_secret.data(), size_t(m_secret.size()) * sizeof(QChar));
        m_secret.clear();
        if (result != seal::Unlock::Ok) {
            m_seal = result == seal::Unlock::WrongSecret ? Seal::WrongSecret
                     : result == seal::Unlock::Damaged   ? Seal::KeyBlockDamaged
                                                         : Seal::NoMemory;
            return false;
        }
        m_keys = std::move(keys);
    }
    m_keyBlock = QByteArray(reinterpret_cast<const char*>(chosen), sealed::kKeyBlockSize);
    m_seal = Seal::Unlocked;
    m_sealedIo = true;
    return true;
}

void CRecordFile::SetSecret(const QString& secret)
{
    if (!m_secret.isEmpty())
        seal::Wipe(m_secret.data(), size_t(m_secret.size()) * sizeof(QChar));
    m_secret = secret;
}

void CRecordFile::ForgetKeys()
{
    SetSecret(QString());
    m_keys.reset();
}

bool CRecordFile::WriteKeyBlock(const QByteArray& block)
{
    if (!m_sealedIo || m_file.IsReadOnly() || block.size() != sealed::kKeyBlockSize)
        return false;
    for (uint64_t at : {sealed::kKeyBlockB, sealed::kKeyBlockA}) {
        m_file.Seek(at);
        if (!m_file.Write(block.constData(), block.size()) || !m_file.Flush())
            return false;
    }
    m_keyBlock = block;
    return true;
}

bool CRecordFile::OpenSlots(Unit unit, uint64_t units, const uint8_t* slots, uint8_t* plain) const
{
    for (uint64_t i = 0; i < units; ++i)
        if (!seal::OpenUnit(*m_keys, unit + i, slots + i * sealed::kSlotSize, plain + i * rec::kUnit))
            return false;
    return true;
}

bool CRecordFile::WriteSealedUnits(Unit unit, uint64_t units, const uint8_t* plain, uint32_t headLength)
{
    std::vector<uint8_t> slots(size_t(units) * sealed::kSlotSize);
    for (uint64_t i = 0; i < units; ++i)
        seal::SealUnit(*m_keys, unit + i, i == 0 ? headLength : 0, plain + i * rec::kUnit,
                       slots.data() + i * sealed::kSlotSize);
    // The kept heads follow this write: whatever of it reaches the disk, the units it covers are
    // forgotten, and a head written whole is kept as written.
    const bool headsHeld = m_heads.Holds(m_file.Changes());
    m_heads.Forget(unit, units);
    m_file.Seek(PlaceOf(unit));
    m_file.ArmGuard();
    const bool written = m_file.Write(slots.data(), int64_t(slots.size()));
    if (headsHeld) {
        if (written && headLength != 0 && seal::CHeadCache::Keeps(plain))
            m_heads.Put(unit, plain);
        m_heads.Belong(m_file.Changes());
    }
    return written;
}

bool CRecordFile::CheckFileStillOurs()
{
    if (m_file.StillAtPath())
        return true;
    Message(Str::DiskWriteFailed);
    return false;
}

bool CRecordFile::PatchHeader(const std::function<void(uint8_t*)>& change)
{
    uint8_t h[rec::kUnit];
    if (!IsOpen() || m_file.IsReadOnly() || !ReadHeader(h))
        return false;
    const uint32_t total = rec::Get32(h, rec::hdr::Total);
    change(h);
    rec::Put32(h, rec::hdr::Total, total);
    return WriteHeader(h) && m_file.Flush();
}

void CRecordFile::Close()
{
    m_heads.Clear();
    m_indexWasCached = false;
    m_sealedIo = false;
    m_keyBlock.clear();
    m_window.clear();
    m_file.Close();
    m_index.Clear();
    DropJournalState();
    m_chainIntact = false;
    m_total = 0;
}

// Walks the chain once from unit 0, exactly as every search would, and keeps the heads. A walk that
// meets a zero length or runs past the physical end stops there and marks the chain broken: such a
// file fails Verify and is never written.
void CRecordFile::BuildIndex()
{
    m_index.Clear();
    m_heads.Clear();
    m_chainIntact = false;
    m_damagedRecords = 0;
    const uint64_t physicalUnits = UnitsInLength(m_file.Length());
    uint8_t header[rec::kUnit] = {};
    const bool magicOk =
        ReadHeader(header) && std::memcmp(header + rec::hdr::Magic, rec::hdr::kMagic, 7) == 0;
    // One walk reading the file in 64 KB blocks: only the 24-byte heads are deciphered, and heads
    // that lie close together cost one system call between them. (A map of the file costs a page
    // fault per page instead, which on some machines is slower than reading.)
    // Heads far apart (a picture between them) are read with small blocks instead: 64 KB read for
    // each would copy much of the pictures only to skip them. After a head near the last block the
    // block doubles again, so runs of small records still cost few calls.
    constexpr uint64_t kBlock = uint64_t(64) << 10, kSmallBlock = uint64_t(4) << 10;
    std::vector<uint8_t> block(kBlock);
    uint64_t blockFrom = 0, blockBytes = 0, blockSize = kBlock;
    // A sealed head unit is opened whole; one that fails its tag becomes a record nobody reads or
    // reuses, of the length its slot gives in clear, and the walk goes on past it.
    const uint64_t need = m_sealedIo ? uint64_t(sealed::kSlotSize) : uint64_t(rec::kHeadSize);
    bool damaged = false;
    auto storedAt = [&](uint64_t unit) -> const uint8_t* {
        const uint64_t at = PlaceOf(unit);
        if (at < blockFrom || at + need > blockFrom + blockBytes) {
            const uint64_t end = blockFrom + blockBytes;
            blockSize = at >= end && at - end < blockSize ? std::min(kBlock, blockSize * 2) : kSmallBlock;
            m_file.Seek(at);
            const int64_t n = m_file.Read(block.data(), int64_t(std::max(blockSize, need)));
            blockFrom = at;
            blockBytes = n > 0 ? uint64_t(n) : 0;
            if (blockBytes < need)
                return nullptr;
        }
        return block.data() + (at - blockFrom);
    };
    // A sealed unit that opens and begins a record of the length its slot gives in clear.
    auto opensAsHead = [&](uint64_t unit) {
        const uint8_t* stored = storedAt(unit);
        uint8_t plain[rec::kUnit];
        return stored && seal::ClearLength(stored) != 0 && seal::OpenUnit(*m_keys, unit, stored, plain) &&
               rec::LengthOf(plain) == seal::ClearLength(stored);
    };
    // The end of a sealed record whose head unit failed its tag: the next unit that opens as the head
    // of a record. Its own clear length is not trusted (it may be the damaged byte); units inside
    // records carry clear length 0 and are passed over without opening them.
    auto damagedRecordEnd = [&](uint64_t unit) {
        uint64_t v = unit + 1;
        while (v < m_total && v < physicalUnits && !opensAsHead(v))
            ++v;
        return v;
    };
    // The heads a sealed chain's clear lengths lead to, opened before the walk.
    seal::COpenedHeads ahead;
    if (m_sealedIo) {
        for (uint64_t v = 0; v < m_total && v < physicalUnits;) {
            const uint8_t* stored = storedAt(v);
            const uint32_t length = stored ? seal::ClearLength(stored) : 0;
            if (length == 0)
                break;
            ahead.Add(v, stored);
            v += length;
        }
        ahead.OpenAll(*m_keys, &seal::CHeadCache::Keeps);
    }
    auto readHead = [&](uint64_t unit, uint8_t* h) {
        damaged = false;
        seal::COpenedHeads::Head early;
        const bool opened = m_sealedIo && ahead.Find(unit, &early);
        const uint8_t* stored = opened ? early.slot : storedAt(unit);
        if (!stored)
            return false;
        if (m_sealedIo) {
            uint8_t plain[rec::kUnit];
            if (opened ? early.opened : seal::OpenUnit(*m_keys, unit, stored, plain)) {
                std::memcpy(h, opened ? early.plain24 : plain, rec::kHeadSize);
                if (!opened && seal::CHeadCache::Keeps(plain))
                    m_heads.Put(unit, plain);
            } else {
                std::memset(h, 0, rec::kHeadSize);
                rec::SetLength(h, seal::ClearLength(stored));
                damaged = true;
            }
            return true;
        }
        // Type, date and length lie in the first two blocks; the third is needed only for the
        // journal's magic, which only a free record carries.
        std::memcpy(h, stored, rec::kHeadSize);
        m_cipher.Decipher(h, 16);
        if (h[0] == rec::Free)
            m_cipher.Decipher(h + 16, rec::kHeadSize - 16);
        return true;
    };
    // The index grows to its size once or twice: after the first thousand records, the rest of the
    // file is taken to hold records of the same mean length. (Growing by doubling alone copies the
    // index a dozen times on a large file, into fresh memory each time.)
    auto roomFor = [&](uint64_t unit) {
        const size_t size = m_index.Size();
        if (size < m_index.Capacity() || size < 1024 || unit == 0)
            return;
        const double perUnit = double(size) / double(unit);
        m_index.Reserve(size + size_t(perUnit * double(m_total > unit ? m_total - unit : 0) * 1.05) + 64);
    };
    uint64_t u = 0;
    bool broken = false;
    std::vector<Unit> journals;
    while (u < m_total) {
        uint8_t h[rec::kHeadSize];
        if (u >= physicalUnits || !readHead(u, h)) {
            broken = true;
            break;
        }
        RecordHead head = RecordHead::Decode(h);
        if (damaged)
            head.length = uint32_t(damagedRecordEnd(u) - u);
        if (head.length == 0) {
            broken = true;
            break;
        }
        roomFor(u);
        m_index.AppendWalked(MakeEntry(u, head, damaged));
        m_damagedRecords += damaged ? 1 : 0;
        if (rec::HasJournalMagic(h))
            journals.push_back(u);
        // An unknown type means a file we do not understand: readable, but never written.
        broken = broken || !rec::IsKnownType(head.type);
        u += head.length;
    }
    // Units past the header's total: records that go on chaining there belong to the file (a total
    // damaged down to a record boundary) and stay readable; the first head that does not parse ends
    // them, and Grow lays new records over what follows instead of cutting it off.
    if (magicOk && !broken && u == m_total && m_total > 0) {
        uint8_t h[rec::kHeadSize];
        while (u < physicalUnits && readHead(u, h)) {
            const RecordHead head = RecordHead::Decode(h);
            if (damaged || head.length == 0 || !rec::IsKnownType(head.type) ||
                u + head.length > physicalUnits)
                break;
            m_index.AppendWalked(MakeEntry(u, head, false));
            if (rec::HasJournalMagic(h))
                journals.push_back(u);
            u += head.length;
        }
        m_total = u;
    }
    m_chainIntact = magicOk && !broken && u == m_total && m_total <= physicalUnits && m_total > 0;
    if (m_sealedIo)
        m_heads.Adopt(ahead, m_file.Changes());

    if (m_chainIntact)
        for (Unit j : journals)
            if (LoadJournal(j))
                break;
}

bool CRecordFile::Verify()
{
    if (!m_file.IsOpen() || !m_chainIntact)
        return false;
    for (const IndexEntry& e : m_index.Entries())
        if (!rec::IsKnownType(e.type))
            return false;
    return true;
}

int64_t CRecordFile::ReadAt(int64_t count, void* destination)
{
    if (count <= 0)
        return 0;
    QByteArray tmp(qsizetype((count + 7) & ~int64_t(7)), '\0');
    const int64_t got = m_file.Read(tmp.data(), count);
    if (got < count)
        return got;
    m_cipher.Decipher(reinterpret_cast<uint8_t*>(tmp.data()), size_t(tmp.size()));
    std::memcpy(destination, tmp.constData(), size_t(count));
    return got;
}

bool CRecordFile::ReadEnciphered(Unit unit, uint64_t units, uint8_t* destination)
{
    if (m_readAhead > 0 && ReadThroughWindow(unit, units, destination))
        return true;
    const uint64_t bytes = units * StoredUnitBytes();
    m_file.Seek(PlaceOf(unit));
    return m_file.Read(destination, int64_t(bytes)) == int64_t(bytes);
}

bool CRecordFile::ReadUnits(Unit unit, uint64_t units, uint8_t* destination)
{
    if (m_sealedIo) {
        if (units == 1 && m_heads.Get(m_file.Changes(), unit, destination)) {
            ShowCommittedStep(unit, units, destination);
            return true;
        }
        try {
            m_slots.resize(size_t(units) * sealed::kSlotSize);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!ReadEnciphered(unit, units, m_slots.data()) ||
            !OpenSlots(unit, units, m_slots.data(), destination))
            return false;
    } else {
        if (!ReadEnciphered(unit, units, destination))
            return false;
        m_cipher.Decipher(destination, size_t(units * rec::kUnit));
    }
    ShowCommittedStep(unit, units, destination);
    return true;
}

bool CRecordFile::ReadHeadAndText(Unit unit, uint64_t units, int textAt, int textBytes, uint8_t* destination,
                                  int headBytes)
{
    if (m_sealedIo) {
        // Only the units the caller reads are opened (each whole, with its tag): the head unit, and
        // the text's units up to the one that holds its NUL. The others read as zeros. A head kept
        // from the walk is not read again.
        std::memset(destination, 0, size_t(units * rec::kUnit));
        const bool headKept = headBytes > 0 && m_heads.Get(m_file.Changes(), unit, destination);
        const uint64_t end = std::min<uint64_t>(uint64_t(textAt) + uint64_t(textBytes), units * rec::kUnit);
        const uint64_t firstText = std::max<uint64_t>(uint64_t(textAt), rec::kUnit) / rec::kUnit;
        if ((headBytes > 0 && !headKept) || firstText * rec::kUnit < end) {
            try {
                m_slots.resize(size_t(units) * sealed::kSlotSize);
            } catch (const std::bad_alloc&) {
                return false;
            }
            if (!ReadEnciphered(unit, units, m_slots.data()))
                return false;
        }
        auto open = [&](uint64_t i) {
            return seal::OpenUnit(*m_keys, unit + i, m_slots.data() + i * sealed::kSlotSize,
                                  destination + i * rec::kUnit);
        };
        if (headBytes > 0 && !headKept && !open(0))
            return false;
        for (uint64_t i = firstText; i * rec::kUnit < end; ++i) {
            if (!open(i))
                return false;
            const uint64_t to = std::min<uint64_t>(end, (i + 1) * rec::kUnit);
            bool nul = false;
            for (uint64_t p = std::max<uint64_t>(uint64_t(textAt), i * rec::kUnit); p + 1 < to && !nul;
                 p += 2)
                nul = destination[p] == 0 && destination[p + 1] == 0;
            if (nul)
                break;
        }
        ShowCommittedStep(unit, units, destination);
        return true;
    }
    if (!ReadEnciphered(unit, units, destination))
        return false;
    m_cipher.Decipher(destination, size_t(std::clamp(headBytes, 0, int(rec::kUnit))));
    const int end = int(std::min<uint64_t>(uint64_t(textAt) + uint64_t(textBytes), units * rec::kUnit));
    int at = std::max(textAt, int(rec::kUnit));
    while (at + 8 <= end) {
        uint8_t* block = destination + at;
        m_cipher.Decipher(block, 8);
        at += 8;
        if ((!block[0] && !block[1]) || (!block[2] && !block[3]) || (!block[4] && !block[5]) ||
            (!block[6] && !block[7]))
            break;
    }
    if (at < end)
        std::memset(destination + at, 0, size_t(end - at));
    ShowCommittedStep(unit, units, destination);
    return true;
}

void CRecordFile::EndReadAhead()
{
    if (--m_readAhead == 0)
        m_window.clear();
}

bool CRecordFile::ReadThroughWindow(Unit unit, uint64_t units, uint8_t* destination)
{
    constexpr uint64_t kWindowUnits = 512; // 64 KB
    if (units > kWindowUnits || unit + units > m_total)
        return false;
    const auto inWindow = [&] {
        return m_windowChanges == m_file.Changes() && unit >= m_windowStart &&
               (unit + units - m_windowStart) * StoredUnitBytes() <= uint64_t(m_window.size());
    };
    if (!inWindow()) {
        // The window takes in the records that follow as long as they fit whole.
        Unit end = unit + units;
        const auto& entries = m_index.Entries();
        for (size_t i = m_index.LowerBound(end); i < entries.size(); ++i) {
            const Unit recordEnd = entries[i].unit + entries[i].length;
            if (recordEnd > unit + kWindowUnits || recordEnd > m_total)
                break;
            end = recordEnd;
        }
        m_window.resize(qsizetype((end - unit) * StoredUnitBytes()));
        m_file.Seek(PlaceOf(unit));
        if (m_file.Read(m_window.data(), m_window.size()) != m_window.size()) {
            m_window.clear();
            return false;
        }
        m_windowStart = unit;
        m_windowChanges = m_file.Changes();
    }
    std::memcpy(destination, m_window.constData() + (unit - m_windowStart) * StoredUnitBytes(),
                size_t(units * StoredUnitBytes()));
    return true;
}

bool CRecordFile::ReadStoredUnits(Unit unit, uint64_t units, uint8_t* destination)
{
    if (m_sealedIo)
        return ReadUnits(unit, units, destination);
    if (!ReadEnciphered(unit, units, destination))
        return false;
    if (m_shownType.empty() && m_shownUnit.empty())
        return true;
    // Units that a committed step changes are handed out as the step leaves them.
    for (uint64_t i = 0; i < units; ++i) {
        const Unit u = unit + i;
        if (!m_shownType.count(u) && !m_shownUnit.count(u))
            continue;
        uint8_t* p = destination + i * rec::kUnit;
        m_cipher.Decipher(p, rec::kUnit);
        ShowCommittedStep(u, 1, p);
        m_cipher.Encipher(p, rec::kUnit);
    }
    return true;
}

void CRecordFile::ShowCommittedStep(Unit unit, uint64_t units, uint8_t* plain) const
{
    for (auto it = m_shownUnit.lower_bound(unit); it != m_shownUnit.end() && it->first < unit + units; ++it)
        std::memcpy(plain + (it->first - unit) * rec::kUnit, it->second.constData(), rec::kUnit);
    for (auto it = m_shownType.lower_bound(unit); it != m_shownType.end() && it->first < unit + units; ++it)
        plain[(it->first - unit) * rec::kUnit] = it->second;
}

bool CRecordFile::ReadHead24(Unit unit, uint8_t* plain24)
{
    if (m_sealedIo) {
        uint8_t plain[rec::kUnit];
        if (!ReadUnits(unit, 1, plain))
            return false;
        std::memcpy(plain24, plain, rec::kHeadSize);
        return true;
    }
    m_file.Seek(unit * rec::kUnit);
    if (m_file.Read(plain24, rec::kHeadSize) != rec::kHeadSize)
        return false;
    m_cipher.Decipher(plain24, rec::kHeadSize);
    return true;
}

bool CRecordFile::WriteHead24(Unit unit, const uint8_t* plain24)
{
    if (m_sealedIo) {
        // A sealed unit is rewritten whole: the rest of it as it was (zeros where it never held a
        // readable unit, as in units the file just grew by).
        uint8_t plain[rec::kUnit] = {};
        uint8_t slot[sealed::kSlotSize];
        m_file.Seek(PlaceOf(unit));
        if (m_file.Read(slot, sizeof slot) != int64_t(sizeof slot) ||
            !seal::OpenUnit(*m_keys, unit, slot, plain))
            std::memset(plain, 0, sizeof plain);
        std::memcpy(plain, plain24, rec::kHeadSize);
        return WriteSealedUnits(unit, 1, plain, rec::LengthOf(plain));
    }
    uint8_t h[rec::kHeadSize];
    std::memcpy(h, plain24, sizeof h);
    m_cipher.Encipher(h, sizeof h);
    m_file.Seek(unit * rec::kUnit);
    m_file.ArmGuard();
    return m_file.Write(h, sizeof h);
}

bool CRecordFile::ReadHeader(uint8_t* header128)
{
    return ReadUnits(0, 1, header128);
}

bool CRecordFile::WriteHeader(const uint8_t* plain128)
{
    if (m_sealedIo)
        return WriteSealedUnits(0, 1, plain128, 1);
    uint8_t h[rec::kUnit];
    std::memcpy(h, plain128, sizeof h);
    m_cipher.Encipher(h, sizeof h);
    m_file.Seek(0);
    m_file.ArmGuard();
    return m_file.Write(h, sizeof h);
}

void CRecordFile::ChangeHeader(const std::function<void(uint8_t*)>& change)
{
    uint8_t h[rec::kUnit];
    if (!ReadHeader(h))
        return;
    change(h);
    WriteHeader(h);
}

void CRecordFile::IndexRecord(Unit unit, const RecordHead& head, bool hidden)
{
    m_index.Update(MakeEntry(unit, head, hidden));
}

bool CRecordFile::WriteRecord(const uint8_t* buffer)
{
    const uint32_t n = rec::LengthOf(buffer);
    if (n == 0 || !m_chainIntact || m_file.IsReadOnly() || !ReadyToWrite())
        return false;
    Unit s = FindFreeSpace(n);
    if (s == 0) {
        if (!m_chainIntact)
            return false;
        if ((m_total + n) * rec::kUnit > m_sizeLimit) {
            g_fileTooLarge = true;
            Message(Str::DataTooLarge);
            return false;
        }
        s = Grow(m_total + n);
        if (s == 0)
            return false;
    }
    // The head unit goes last: until it is written the run is still the reserved Free record, so a
    // failure part-way leaves nothing a reader would take for a record. The other units go in pieces
    // of up to 64 KiB, from the end backwards: attachments run to 20 MB, and one write call per
    // 128-byte unit would cost more than the cipher.
    constexpr uint32_t kPieceUnits = 512;
    QByteArray piece(qsizetype(std::min(n, kPieceUnits)) * rec::kUnit, Qt::Uninitialized);
    auto* p = reinterpret_cast<uint8_t*>(piece.data());
    for (uint32_t end = n; end > 1;) {
        const uint32_t begin = end > kPieceUnits + 1 ? end - kPieceUnits : 1;
        const size_t bytes = size_t(end - begin) * rec::kUnit;
        if (m_sealedIo) {
            if (!WriteSealedUnits(s + begin, end - begin, buffer + size_t(begin) * rec::kUnit, 0))
                return false;
            end = begin;
            continue;
        }
        std::memcpy(p, buffer + size_t(begin) * rec::kUnit, bytes);
        m_cipher.Encipher(p, bytes);
        m_file.Seek((s + begin) * rec::kUnit);
        m_file.ArmGuard();
        if (!m_file.Write(p, int64_t(bytes)))
            return false;
        end = begin;
    }
    if (m_sealedIo) {
        if (!WriteSealedUnits(s, 1, buffer, n))
            return false;
    } else {
        std::memcpy(p, buffer, rec::kUnit);
        m_cipher.Encipher(p, rec::kUnit);
        m_file.Seek(s * rec::kUnit);
        m_file.ArmGuard();
        if (!m_file.Write(p, rec::kUnit))
            return false;
    }
    IndexRecord(s, RecordHead::Decode(buffer));
    m_lastWritten = s;
    return true;
}

Unit CRecordFile::FindFreeSpace(uint32_t units)
{
    if (m_total == 0 || units == 0 || !m_chainIntact || m_file.IsReadOnly())
        return 0;
    const auto& entries = m_index.Entries();
    size_t i = 0;
    while (i < entries.size()) {
        // A hidden free record is held by a step (its new records, its journal): not free to take.
        auto isFree = [](const IndexEntry& e) { return e.type == rec::Free && !e.hidden; };
        if (!isFree(entries[i])) {
            ++i;
            continue;
        }
        uint64_t sum = entries[i].length;
        size_t j = i + 1;
        while (sum < units && j < entries.size() && isFree(entries[j]))
            sum += entries[j++].length;
        if (sum < units) {
            if (j >= entries.size())
                return 0;
            i = j + 1; // the record that interrupted the run cannot be part of any run
            continue;
        }
        // Take the run [i, j) of `sum` units: a Free head of the asked length, the rest stays free.
        const Unit s = entries[i].unit;
        uint8_t h[rec::kHeadSize];
        if (!ReadHead24(s, h))
            return 0;
        RecordHead first = RecordHead::Decode(h);
        first.type = rec::Free;
        first.length = units;
        std::vector<IndexEntry> replacement{MakeEntry(s, first, false)};
        if (sum > units) {
            RecordHead rest = first;
            rest.length = uint32_t(sum - units);
            uint8_t r[rec::kHeadSize];
            std::memcpy(r, h, sizeof r);
            rest.EncodeInto(r);
            if (!WriteHead24(s + units, r))
                return 0;
            replacement.push_back(MakeEntry(s + units, rest, false));
        }
        first.EncodeInto(h);
        if (!WriteHead24(s, h))
            return 0;
        m_index.Replace(i, j, replacement);
        return s;
    }
    return 0;
}

Unit CRecordFile::Grow(uint64_t newTotal)
{
    if (!m_chainIntact || newTotal <= m_total || m_file.IsReadOnly())
        return 0;
    uint8_t header[rec::kUnit];
    if (!ReadHeader(header))
        return 0;
    const uint64_t oldLength = m_file.Length();
    const Unit first = m_total;
    // Units between the chain's end and the file's end (left by a crash between the length change
    // and the header write below) hold nothing readable; the new units begin there and the rest of
    // them becomes free. The file never gets shorter.
    const uint64_t end = std::max<uint64_t>(newTotal, UnitsInLength(oldLength));
    auto fail = [&]() -> Unit {
        if (m_file.LastError() == CPlatformFile::Error::DiskFull)
            Message(Str::CannotWriteMore);
        if (m_file.Length() > oldLength) {
            m_file.CPlatformFile::SetLength(oldLength);
            m_heads.Clear(); // nothing kept may stand for units the file no longer has
        }
        return 0;
    };
    if (LengthFor(newTotal) > oldLength && !m_file.SetLength(LengthFor(newTotal)))
        return fail();
    // The new units become Free records before the header counts them, so the chain is valid at
    // every moment even if the caller's write never comes.
    uint8_t freeHead[rec::kHeadSize] = {};
    uint8_t restHead[rec::kHeadSize] = {};
    rec::SetLength(freeHead, uint32_t(newTotal - first));
    rec::SetLength(restHead, uint32_t(end - newTotal));
    if (end > newTotal && !WriteHead24(newTotal, restHead))
        return fail();
    if (!WriteHead24(first, freeHead))
        return fail();
    rec::Put32(header, rec::hdr::Total, uint32_t(end));
    if (!WriteHeader(header))
        return fail();
    m_total = end;
    m_index.Append(MakeEntry(first, RecordHead::Decode(freeHead), false));
    if (end > newTotal)
        m_index.Append(MakeEntry(newTotal, RecordHead::Decode(restHead), false));
    return first;
}

bool CRecordFile::FreeRecordAt(Unit unit)
{
    if (m_file.IsReadOnly() || !ReadyToWrite())
        return false;
    const size_t i = m_index.Find(unit);
    if (i >= m_index.Size() || unit == 0)
        return false;
    uint8_t h[rec::kHeadSize];
    if (!ReadHead24(unit, h))
        return false;
    h[0] = rec::Free;
    if (!WriteHead24(unit, h))
        return false;
    IndexEntry e = m_index.Entries()[i];
    e.type = rec::Free;
    e.hidden = 0;
    m_index.Update(e);
    return true;
}

bool CRecordFile::WriteUnitAt(Unit unit, const uint8_t* plain128)
{
    if (unit == 0 || unit >= m_total || m_file.IsReadOnly() || !ReadyToWrite())
        return false;
    if (m_sealedIo) {
        // Only a unit that begins a record carries a clear length.
        const bool head = m_index.Find(unit) < m_index.Size();
        if (!WriteSealedUnits(unit, 1, plain128, head ? rec::LengthOf(plain128) : 0))
            return false;
    } else {
        uint8_t u[rec::kUnit];
        std::memcpy(u, plain128, sizeof u);
        m_cipher.Encipher(u, sizeof u);
        m_file.Seek(unit * rec::kUnit);
        m_file.ArmGuard();
        if (!m_file.Write(u, sizeof u))
            return false;
    }
    m_index.TouchUnit(unit);
    if (m_index.Find(unit) < m_index.Size())
        IndexRecord(unit, RecordHead::Decode(plain128));
    return true;
}

Unit CRecordFile::FindRecord(uint8_t type, const DiaryDate& date) const
{
    for (const IndexEntry& e : m_index.Entries())
        if (e.type == type && !e.hidden && e.SameDate(date))
            return e.unit;
    return 0;
}

bool CRecordFile::ReadRecordAt(Unit unit, QByteArray* record, bool* noMemory, bool asStored)
{
    if (noMemory)
        *noMemory = false;
    const size_t i = m_index.Find(unit);
    if (i >= m_index.Size())
        return false;
    const uint64_t length = m_index.Entries()[i].length;
    if (unit + length > m_total)
        return false; // a record running past the file's end is damaged: never allocate for it
    try {
        record->resize(qsizetype(length * rec::kUnit));
    } catch (const std::bad_alloc&) {
        if (noMemory)
            *noMemory = true;
        return false;
    }
    return asStored ? ReadStoredUnits(unit, length, rec::Bytes(*record))
                    : ReadUnits(unit, length, rec::Bytes(*record));
}

RecordHead CRecordFile::ReadHeadAt(Unit unit)
{
    uint8_t h[rec::kHeadSize] = {};
    if (unit >= m_total || !ReadHead24(unit, h))
        return RecordHead{};
    RecordHead head = RecordHead::Decode(h);
    // The new records of a committed step not yet carried out are still typed Free on disk.
    const size_t i = m_index.Find(unit);
    if (i < m_index.Size())
        head.type = m_index.Entries()[i].type;
    return head;
}

Unit CRecordFile::FindNext(Unit start, bool withAttachments, bool withHeads, RecordHead* head) const
{
    const auto& entries = m_index.Entries();
    for (size_t i = m_index.LowerBound(start); i < entries.size(); ++i) {
        const IndexEntry& e = entries[i];
        if (e.hidden)
            continue;
        if (e.type == rec::PlainBody || (withAttachments && e.type == rec::Attachment) ||
            (withHeads && e.type == rec::EntryHead)) {
            if (head)
                *head = RecordHead{e.type, 0, e.year, e.month, e.day, e.length};
            return e.unit;
        }
    }
    return 0;
}
