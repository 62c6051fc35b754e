// Sealing and unsealing the data file as a whole, and changing what opens it (SealedLayout.h).
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/WholeFileOps.h"
#include "store/internal/FileSwap.h"
#include "store/internal/Records.h"
#include "store/internal/StoreAccess.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
constexpr const char* kWorkName = "marlune.tmp"; // the rewrite's work name: a stale one goes at open
// NewLimits reads this each time it picks limits; being atomic, it can be set on one thread while
// another reads it.
std::atomic<bool> g_fastStretch{false};

// Picks the stretch limits for a new key block, with `atLeast` as a floor for each field on its
// own. If the defaults gave ops 3 and the floor had ops 4 but a smaller mem, the result would be
// ops 4 with the default mem.
seal::KdfLimits NewLimits(const seal::KdfLimits& atLeast = {})
{
    seal::KdfLimits limits = g_fastStretch ? seal::FastLimitsForTesting() : seal::DefaultLimits();
    limits.ops = std::max(limits.ops, atLeast.ops);
    limits.mem = std::max(limits.mem, atLeast.mem);
    return limits;
}

// Writes every unit of `source`, at the same unit numbers, into the new file `workPath` in the other
// form: sealed under `to` (with `keyBlock` in both copies), or normal when `to` is null. Records the
// source cannot read (a sealed slot that fails its tag) become free records of the same length.
BulkResult WriteOtherForm(CDiaryStore& store, const QString& workPath, const seal::CKeys* to,
                          const QByteArray& keyBlock, int titleId, IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    CRecordFile& rf = RecordFileOf(store);
    CPlatformFile out;
    if (out.CreateNew(workPath) != CPlatformFile::OpenResult::Opened) {
        ui.ShowMessage(Str::AttachWriteFailed, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    // Closes the work file and ends the progress before any message is shown. A message of 0 shows
    // nothing, which the cancel path uses to put up its own text.
    auto fail = [&](int message) {
        out.Close();
        progress.End();
        if (message)
            ui.ShowMessage(message, MsgIcon::Warning);
        return BulkResult::Failed;
    };
    // The sealed form opens with one front unit and two copies of the key block, written back to
    // back from offset 0. The normal form has no such preface.
    if (to) {
        uint8_t front[rec::kUnit] = {};
        front[0] = sealed::kFrontType;
        rec::SetLength(front, 1);
        rec::Put32(front, rec::hdr::Total, 1);
        front[rec::hdr::Major] = sealed::kFrontMajor;
        std::memcpy(front + rec::hdr::Magic, sealed::kFrontMagic, sizeof sealed::kFrontMagic);
        front[sealed::front::FormVersion] = sealed::kFormVersion;
        // The front goes through the same Encipher as the units of the normal form; it is not
        // sealed under `to`.
        rf.Encipher(front, sizeof front);
        out.Seek(0);
        if (!out.Write(front, sizeof front) || !out.Write(keyBlock.constData(), keyBlock.size()) ||
            !out.Write(keyBlock.constData(), keyBlock.size()))
            return fail(Str::AttachWriteFailed);
    }
    // Unit numbers are the same in both forms and only the stride and the start differ: unit n
    // lies at n * kUnit in the normal form and at kSlotsAt + n * kSlotSize in the sealed one.
    const uint64_t stored = to ? sealed::kSlotSize : rec::kUnit;
    const uint64_t base = to ? sealed::kSlotsAt : 0;
    const std::vector<IndexEntry> entries = rf.Index().Entries();
    progress.Begin(titleId);
    CProgressCounter counter(progress, entries.size());
    constexpr uint64_t kPieceUnits = 4096;
    QByteArray plain, piece;
    for (const IndexEntry& e : entries) {
        // Working in pieces bounds the two buffers however long a record is. A record of 5000
        // units takes two rounds: 4096 units with done = 0, then 904 with done = 4096.
        for (uint64_t done = 0; done < e.length;) {
            const uint64_t units = std::min<uint64_t>(kPieceUnits, e.length - done);
            plain.resize(qsizetype(units * rec::kUnit));
            piece.resize(qsizetype(units * stored));
            auto* p = reinterpret_cast<uint8_t*>(plain.data());
            auto* q = reinterpret_cast<uint8_t*>(piece.data());
            if (!rf.ReadUnits(e.unit + done, units, p)) {
                // Unreadable: free space of the same length, so that the chain stays whole.
                plain.fill('\0');
                // Only the first piece contains the record's head, so only there is the length put
                // back. If a later piece cannot be read, that piece alone becomes zeros, under the
                // head already written.
                if (done == 0)
                    rec::SetLength(p, e.length);
            }
            if (to) {
                // Only the record's first unit is sealed with the record's length; the others pass
                // 0. The test uses done + i because i starts at 0 again in each piece.
                for (uint64_t i = 0; i < units; ++i)
                    seal::SealUnit(*to, e.unit + done + i, done + i == 0 ? e.length : 0, p + i * rec::kUnit,
                                   q + i * sealed::kSlotSize);
            } else {
                // Encipher works in place, so the plain units are copied to `piece` first. Both
                // buffers have the same size here, since `stored` is kUnit.
                std::memcpy(q, p, size_t(plain.size()));
                rf.Encipher(q, size_t(piece.size()));
            }
            out.Seek(base + (e.unit + done) * stored);
            if (!out.Write(q, piece.size()))
                return fail(Str::AttachWriteFailed);
            done += units;
        }
        // Cancelling takes effect between records, so a long record is written to its end first.
        // The Failed that fail(0) returns is dropped in favour of Cancelled.
        if (!counter.Advance()) {
            fail(0);
            ui.ShowMessage(Str::Cancelled, MsgIcon::Information);
            return BulkResult::Cancelled;
        }
    }
    out.Close();
    progress.End();
    return BulkResult::Done;
}

// The work file goes into the data file's own folder under a fixed name, so data files in one
// folder share the same work path.
QString WorkPath(const CDiaryStore& store)
{
    return QFileInfo(store.Path()).absolutePath() + QLatin1Char('/') + QLatin1String(kWorkName);
}

// Holds the store for writing and checks that the file can be rewritten whole.
bool ReadyToRewrite(CDiaryStore& store)
{
    IStoreUi& ui = *store.Ui();
    // Recover is not tried when the chain is broken. The rewrite copies just the records the index
    // lists, so it must not start from a damaged chain.
    if (!RecordFileOf(store).ChainIntact() || !store.Recover()) {
        ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
        return false;
    }
    // Tested up front, so that a read-only file is refused before the long copy and not after it.
    if (CPlatformFile::IsReadOnlyFile(store.Path())) {
        ui.ShowMessage(Str::AttachWriteFailed, MsgIcon::Warning);
        return false;
    }
    return true;
}
} // namespace

// Affects only key blocks made after the call. A block that exists keeps its own limits, and
// ChangePassphrase still uses those as its floor.
void SetFastPassphraseStretchForTesting(bool fast)
{
    g_fastStretch = fast;
}

BulkResult SealDataFile(CDiaryStore& store, const QString& passphrase, QString* recoveryCode,
                        IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    fileswap::CHold hold(store, true);
    if (!hold.Held())
        return BulkResult::Failed;
    CRecordFile& rf = RecordFileOf(store);
    if (rf.IsSealed()) {
        ui.ShowMessage(Str::AlreadySealed, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    if (!ReadyToRewrite(store))
        return BulkResult::Failed;
    // The keys and the key block are made from the same `parts`, so they share one file id.
    const seal::KeyBlockParts parts = seal::NewParts(NewLimits());
    const std::shared_ptr<const seal::CKeys> keys = seal::NewKeys(parts.fileId);
    uint8_t recovery[sealed::kRecoveryBytes];
    seal::RandomBytes(recovery, sizeof recovery);
    const QByteArray block = keys ? seal::BuildKeyBlock(parts, *keys, passphrase, recovery) : QByteArray();
    const QString code = seal::RecoveryCode(recovery);
    // The raw bytes are wiped before the test below, so the failure return does not leave them on
    // the stack either.
    seal::Wipe(recovery, sizeof recovery);
    // Covers two failures: NewKeys returning null, which gives an empty block above, and
    // BuildKeyBlock returning an empty one.
    if (block.isEmpty()) {
        ui.ShowMessage(Str::NoMemory, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    // The store takes the keys first: the sealed file it adopts at the swap opens with them.
    const std::shared_ptr<const seal::CKeys> before = rf.Keys();
    rf.SetKeys(keys);
    const BulkResult result =
        fileswap::ReplaceDataFile(store, WorkPath(store), false, [&](const QString& work) {
            return WriteOtherForm(store, work, keys.get(), block, Str::SealProgress, progress);
        });
    // The code is handed out only when the store really has the sealed file open; otherwise the
    // caller's string stays untouched.
    if (result == BulkResult::Done && rf.IsSealed()) {
        *recoveryCode = code;
        return result;
    }
    // The old keys come back only if the file in use is still the normal one. If it is already
    // sealed, the new keys must stay, or its records could not be read.
    if (!rf.IsSealed())
        rf.SetKeys(before);
    return result == BulkResult::Done ? BulkResult::Failed : result;
}

namespace
{
// The store's file while `hold` holds it, when it is sealed; null otherwise (after its message when
// the file is not sealed).
CRecordFile* HeldSealedFile(CDiaryStore& store, const fileswap::CHold& hold)
{
    // Returns without a message of its own when the hold failed, as SealDataFile does.
    if (!hold.Held())
        return nullptr;
    CRecordFile& rf = RecordFileOf(store);
    if (!rf.IsSealed()) {
        store.Ui()->ShowMessage(Str::NotSealed, MsgIcon::Warning);
        return nullptr;
    }
    return &rf;
}
} // namespace

// Runs the same rewrite as SealDataFile with null keys and no key block, which makes
// WriteOtherForm write the normal form.
BulkResult UnsealDataFile(CDiaryStore& store, IProgress& progress)
{
    fileswap::CHold hold(store, true);
    CRecordFile* const sealedFile = HeldSealedFile(store, hold);
    if (!sealedFile)
        return BulkResult::Failed;
    CRecordFile& rf = *sealedFile;
    if (!ReadyToRewrite(store))
        return BulkResult::Failed;
    const BulkResult result =
        fileswap::ReplaceDataFile(store, WorkPath(store), false, [&](const QString& work) {
            return WriteOtherForm(store, work, nullptr, QByteArray(), Str::UnsealProgress, progress);
        });
    // The keys are dropped only once the store has the normal file. After a failure or a cancel
    // the sealed file is still in use and needs them.
    if (result == BulkResult::Done && !rf.IsSealed())
        rf.ForgetKeys();
    return result;
}

// Replaces the key block alone: the keys that seal the records stay as they are, so no record is
// rewritten and no work file is needed.
bool ChangePassphrase(CDiaryStore& store, const QString& passphrase)
{
    IStoreUi& ui = *store.Ui();
    fileswap::CHold hold(store, true);
    CRecordFile* const sealedFile = HeldSealedFile(store, hold);
    if (!sealedFile)
        return false;
    CRecordFile& rf = *sealedFile;
    // `old` may refer to the block held by the record file, so it is read only before
    // WriteKeyBlock replaces that block.
    const QByteArray& old = rf.KeyBlock();
    // The current block's limits are the floor, so a new passphrase is not stretched less than the
    // one it replaces.
    const seal::KeyBlockParts parts =
        seal::NewParts(NewLimits(seal::LimitsOf(reinterpret_cast<const uint8_t*>(old.constData()))));
    const QByteArray block = seal::RewrapPassphrase(old, *rf.Keys(), parts, passphrase);
    if (block.isEmpty()) {
        ui.ShowMessage(Str::NoMemory, MsgIcon::Warning);
        return false;
    }
    if (!rf.WriteKeyBlock(block)) {
        ui.ShowMessage(Str::AttachWriteFailed, MsgIcon::Warning);
        return false;
    }
    return true;
}

// Like ChangePassphrase, swaps the key block in place and leaves the records alone. It needs no
// stretch limits, only fresh random recovery bytes and a nonce.
bool MakeNewRecoveryKey(CDiaryStore& store, QString* recoveryCode)
{
    IStoreUi& ui = *store.Ui();
    fileswap::CHold hold(store, true);
    CRecordFile* const sealedFile = HeldSealedFile(store, hold);
    if (!sealedFile)
        return false;
    CRecordFile& rf = *sealedFile;
    uint8_t recovery[sealed::kRecoveryBytes];
    uint8_t nonce[sealed::kNonceBytes];
    seal::RandomBytes(recovery, sizeof recovery);
    seal::RandomBytes(nonce, sizeof nonce);
    const QByteArray block = seal::RewrapRecovery(rf.KeyBlock(), *rf.Keys(), nonce, recovery);
    const QString code = seal::RecoveryCode(recovery);
    seal::Wipe(recovery, sizeof recovery);
    // The new code reaches the caller only after the block is written, so a failed write does not
    // hand out a code that the file does not know.
    if (block.isEmpty() || !rf.WriteKeyBlock(block)) {
        ui.ShowMessage(Str::AttachWriteFailed, MsgIcon::Warning);
        return false;
    }
    *recoveryCode = code;
    return true;
}
