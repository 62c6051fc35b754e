// Compaction and the attachment compression pass: both rewrite the data file record by record into
// the work file "marlune.tmp" and swap it in when complete.
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/WholeFileOps.h"
#include "store/internal/BulkRecords.h"
#include "store/internal/FileSwap.h"
#include "store/internal/StoreAccess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <new>
#include <unistd.h>

namespace
{
constexpr const char* kWorkName = "marlune.tmp";

enum class Action { Skip, Copy, Replace, Fail };
struct Verdict {
    Action action = Action::Copy;
    QByteArray plain; // the new record, for Replace
    int message = 0;  // for Fail
};
using Transform = std::function<Verdict(CDiaryStore& source, const IndexEntry& e)>;

// Appends enciphered units to the work file through a large buffer. Units are enciphered one by
// one (ECB), so a record's stored bytes can be moved to another place of another file unchanged.
// A sealed file's units are sealed for their place: they are read plain and sealed again for the
// place they take in the work file, which gets the data file's front and key block (the same keys
// and identity: compaction does not change what opens the file).
class CWorkWriter
{
public:
    CWorkWriter(const QString& path, CDiaryStore& source)
        : m_source(source), m_sealed(RecordFileOf(source).IsSealed() ? RecordFileOf(source).Keys() : nullptr)
    {
        m_fd = ::open(QFile::encodeName(path).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        m_buffer.reserve(kFlushAt + (1 << 20));
        // Unit 0 is written last, with the final total; until then it holds zeros.
        m_buffer.fill('\0', m_sealed ? qsizetype(sealed::SlotOffset(1)) : qsizetype(rec::kUnit));
    }
    bool Sealed() const { return m_sealed != nullptr; }
    // A record of the data file could not be read (a sealed unit failing its tag): nothing failed
    // to be written.
    bool ReadFailed() const { return m_readFailed; }
    ~CWorkWriter() { Close(); }
    bool IsOpen() const { return m_fd >= 0; }
    uint64_t Units() const { return m_units; }

    // `units` stored units of `source` from `unit` on, read straight into the buffer (no copy in
    // between: compaction moves most of the file through here). They are copied as they are, as the
    // store shows them (a step committed but not yet carried out shows as done).
    bool AppendFrom(CDiaryStore& source, Unit unit, uint64_t units)
    {
        if (!FlushRun())
            return false;
        if (m_sealed) {
            QByteArray plain(qsizetype(units * rec::kUnit), Qt::Uninitialized);
            if (!RecordFileOf(source).ReadStoredUnits(unit, units,
                                                      reinterpret_cast<uint8_t*>(plain.data()))) {
                m_readFailed = true;
                return false;
            }
            const CRecordIndex& index = RecordFileOf(source).Index();
            const size_t i = index.Find(unit);
            return AppendSealed(plain, i < index.Size() ? index.Entries()[i].length : 0);
        }
        const qsizetype at = m_buffer.size();
        const qsizetype bytes = qsizetype(units * rec::kUnit);
        m_buffer.resize(at + bytes);
        if (!RecordFileOf(source).ReadStoredUnits(unit, units,
                                                  reinterpret_cast<uint8_t*>(m_buffer.data() + at))) {
            m_readFailed = true;
            return false;
        }
        m_units += units;
        return m_buffer.size() < kFlushAt || Drain();
    }
    // The stored record at `unit` moved inside the kernel, without passing through this process.
    // Neighbouring records are gathered into one run first.
    bool AppendCopy(Unit unit, uint64_t units)
    {
        if (m_runUnits > 0 && unit != m_runFrom + m_runUnits && !FlushRun())
            return false;
        if (m_runUnits == 0)
            m_runFrom = unit;
        m_runUnits += units;
        m_units += units;
        return m_runUnits < kRunUnits || FlushRun();
    }
    bool AppendPlain(QByteArray plain)
    {
        if (m_sealed)
            return AppendSealed(plain, rec::LengthOf(reinterpret_cast<const uint8_t*>(plain.constData())));
        auto* p = reinterpret_cast<uint8_t*>(plain.data());
        RecordFileOf(m_source).Encipher(p, size_t(plain.size()));
        return Append(plain);
    }
    // Writes what is buffered and the header with the final total.
    bool Finish(uint8_t* header128)
    {
        if (!FlushRun() || !Drain())
            return false;
        rec::Put32(header128, rec::hdr::Total, uint32_t(m_units + 1));
        if (m_sealed) {
            QByteArray front(qsizetype(sealed::SlotOffset(1)), '\0');
            auto* f = reinterpret_cast<uint8_t*>(front.data());
            CRecordFile& rf = RecordFileOf(m_source);
            rf.File().Seek(0);
            if (rf.File().Read(f, int64_t(sealed::kSlotsAt)) != int64_t(sealed::kSlotsAt))
                return false;
            seal::SealUnit(*m_sealed, 0, 1, header128, f + sealed::kSlotsAt);
            return PWrite(front.constData(), size_t(front.size()), 0);
        }
        RecordFileOf(m_source).Encipher(header128, rec::kUnit);
        return PWrite(reinterpret_cast<const char*>(header128), rec::kUnit, 0);
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    static constexpr qsizetype kFlushAt = qsizetype(4) << 20;
    // A run is moved in pieces of this size, so that progress moves and a cancel is heard in time.
    static constexpr uint64_t kRunUnits = (uint64_t(16) << 20) / rec::kUnit;

    bool FlushRun()
    {
        if (m_runUnits == 0)
            return true;
        if (!Drain())
            return false;
        const uint64_t bytes = m_runUnits * rec::kUnit;
        const bool ok =
            RecordFileOf(m_source).File().CopyRangeTo(m_fd, m_runFrom * rec::kUnit, m_written, bytes);
        m_written += bytes;
        m_runUnits = 0;
        return ok;
    }
    // Seals the plain units of `plain` for the places they take next; the first begins a record
    // of `headLength` units when that is not 0.
    bool AppendSealed(const QByteArray& plain, uint32_t headLength)
    {
        if (!FlushRun())
            return false;
        const uint64_t units = uint64_t(plain.size()) / rec::kUnit;
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + qsizetype(units * sealed::kSlotSize));
        auto* slots = reinterpret_cast<uint8_t*>(m_buffer.data() + at);
        const auto* p = reinterpret_cast<const uint8_t*>(plain.constData());
        for (uint64_t i = 0; i < units; ++i)
            seal::SealUnit(*m_sealed, 1 + m_units + i, i == 0 ? headLength : 0, p + i * rec::kUnit,
                           slots + i * sealed::kSlotSize);
        m_units += units;
        return m_buffer.size() < kFlushAt || Drain();
    }
    bool Append(const QByteArray& bytes)
    {
        if (!FlushRun())
            return false;
        m_buffer.append(bytes);
        m_units += uint64_t(bytes.size()) / rec::kUnit;
        return m_buffer.size() < kFlushAt || Drain();
    }
    bool Drain()
    {
        if (m_buffer.isEmpty())
            return true;
        const bool ok = PWrite(m_buffer.constData(), size_t(m_buffer.size()), m_written);
        m_written += uint64_t(m_buffer.size());
        m_buffer.clear();
        return ok;
    }
    bool PWrite(const char* p, size_t n, uint64_t at)
    {
        for (size_t done = 0; done < n;) {
            const ssize_t k = ::pwrite(m_fd, p + done, n - done, off_t(at + done));
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                return false;
            done += size_t(k);
        }
        return true;
    }

    CDiaryStore& m_source;                       // the data file, whose key also enciphers new records
    std::shared_ptr<const seal::CKeys> m_sealed; // the data file's keys when it is sealed
    int m_fd = -1;
    bool m_readFailed = false;
    Unit m_runFrom = 0;
    uint64_t m_runUnits = 0;
    QByteArray m_buffer;
    uint64_t m_written = 0;
    uint64_t m_units = 0; // record units after the header
};

// Copies the stored bytes of record `e` in pieces, so that even a large attachment needs little memory.
bool CopyStored(CDiaryStore& source, const IndexEntry& e, CWorkWriter& out)
{
    constexpr uint64_t kPieceUnits = (uint64_t(1) << 20) / rec::kUnit;
    for (uint64_t done = 0; done < e.length;) {
        const uint64_t units = std::min<uint64_t>(kPieceUnits, e.length - done);
        if (!out.AppendFrom(source, e.unit + done, units))
            return false;
        done += units;
    }
    return true;
}

// The rewrite shared by compaction and the compression pass: every committed record of the data file,
// in file order, into the work file, which then replaces the data file (fileswap::ReplaceDataFile).
// The data file itself is the source: it stays open and locked throughout, and nothing of it changes
// until the swap. Records of a save that was not committed are hidden in the index and are left
// behind like free records.
BulkResult Rewrite(CDiaryStore& store, int titleId, IProgress& progress, const Transform& transform)
{
    IStoreUi& ui = *store.Ui();
    const QString dataPath = store.Path();
    const QString workPath = QFileInfo(dataPath).absolutePath() + QLatin1Char('/') + QLatin1String(kWorkName);
    fileswap::CHold hold(store, true);
    if (!hold.Held())
        return BulkResult::Failed;
    if (!RecordFileOf(store).ChainIntact()) {
        ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    if (CPlatformFile::IsReadOnlyFile(dataPath)) {
        ui.ShowMessage(Str::AttachWriteFailed, MsgIcon::Warning); // the data file could not be replaced
        return BulkResult::Failed;
    }
    // The check of the finished work file walks it; the store takes that walk after the swap.
    WalkedFile walked;
    return fileswap::ReplaceDataFile(
        store, workPath, false,
        [&](const QString& work) -> BulkResult {
            CDiaryStore& source = store;
            CWorkWriter out(work, store);
            auto fail = [&](int message, const QStringList& args = {}) {
                out.Close();
                progress.End();
                if (message)
                    ui.ShowMessage(message, MsgIcon::Warning, args);
                return BulkResult::Failed;
            };
            if (!out.IsOpen())
                return fail(Str::AttachWriteFailed);

            // Records move inside the kernel as they are on the disk, unless a committed step not yet
            // carried out makes the store show some of them otherwise: those go through the store.
            const bool shownAsStored = !source.HasUnfinishedStep() && !out.Sealed();
            progress.Begin(titleId);
            CProgressCounter counter(progress, RecordFileOf(source).Index().Size());
            // A copy: the index is not changed while the source is only read, but the walk must not
            // depend on that.
            const std::vector<IndexEntry> entries = RecordFileOf(source).Index().Entries();
            for (const IndexEntry& e : entries) {
                if (e.unit == 0)
                    continue;
                if (e.type == rec::HeaderRecord)
                    return fail(Str::DataInvalid);
                if (!e.hidden && e.type != rec::Free && e.type <= rec::Thumbnail) {
                    Verdict v;
                    try {
                        v = transform(source, e);
                    } catch (const std::bad_alloc&) {
                        return fail(Str::NoMemory);
                    }
                    bool ok = true;
                    switch (v.action) {
                    case Action::Skip:
                        break;
                    case Action::Copy:
                        ok = shownAsStored ? out.AppendCopy(e.unit, e.length) : CopyStored(source, e, out);
                        break;
                    case Action::Replace:
                        ok = out.AppendPlain(std::move(v.plain));
                        break;
                    case Action::Fail:
                        return fail(v.message);
                    }
                    if (!ok && out.ReadFailed())
                        return fail(Str::RewriteUnreadableRecord,
                                    {DiaryDate{e.year, e.month, e.day}.SlashText()});
                    if (!ok)
                        return fail(Str::AttachWriteFailed);
                }
                if (!counter.Advance()) {
                    fail(0);
                    ui.ShowMessage(Str::Cancelled, MsgIcon::Information);
                    return BulkResult::Cancelled;
                }
            }

            // The header last: password, settings, version and reserved bytes carry over as they are.
            uint8_t header[rec::kUnit];
            if (!RecordFileOf(source).ReadHeader(header))
                return fail(Str::DataInvalid);
            if (!out.Finish(header))
                return fail(Str::AttachWriteFailed);
            out.Close();
            {
                CDiaryStore check;
                if (check.OpenBeside(store, work, true) != CDiaryStore::Opened || !check.Verify())
                    return fail(Str::AttachWriteFailed);
                walked = RecordFileOf(check).TakeWalk();
            }
            progress.End();
            return BulkResult::Done;
        },
        &walked);
}

// An attachment kept uncompressed by an older layout, compressed; other records stay as they are.
Verdict CompressIfRaw(CDiaryStore& source, const IndexEntry& e)
{
    if (e.type != rec::Attachment || e.length < 6)
        return {};
    uint8_t head[6 * rec::kUnit];
    if (!RecordFileOf(source).ReadUnits(e.unit, 6, head))
        return {};
    if (rec::IsCompressed(head[rec::att::Compressed]) ||
        rec::KeepsRaw(rec::Utf16Field(head + rec::att::Name, rec::att::NameChars)))
        return {};
    QByteArray record;
    bool noMemory = false;
    if (!bulk::ReadRecord(source, e, &record, &noMemory))
        return noMemory ? Verdict{Action::Fail, {}, Str::NoMemory} : Verdict{};
    QByteArray packed;
    switch (rec::CompressRawAttachment(record, &packed)) {
    case rec::Repacked::Done:
        return {Action::Replace, std::move(packed), 0};
    case rec::Repacked::NoMemory:
        return {Action::Fail, {}, Str::NoMemory};
    case rec::Repacked::Unchanged:
        break;
    }
    return {};
}
} // namespace

void RemoveStaleWorkFile(const QString& dataFilePath)
{
    const QString work = QFileInfo(dataFilePath).absolutePath() + QLatin1Char('/') + QLatin1String(kWorkName);
    ::unlink(QFile::encodeName(work).constData()); // a link of that name goes, never what it points to
}

BulkResult Compact(CDiaryStore& store, IProgress& progress)
{
    return Rewrite(store, Str::Compacting, progress,
                   [](CDiaryStore&, const IndexEntry&) { return Verdict{}; });
}

BulkResult CompressAttachmentsPass(CDiaryStore& store, IProgress& progress)
{
    return Rewrite(store, Str::CompressingAttachments, progress, CompressIfRaw);
}
