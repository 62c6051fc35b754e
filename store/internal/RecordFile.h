// The record engine of the data file: the chain of records, the cipher, the in-memory index, the
// read-ahead window, growth and the step journal (RecordLayout.h). CDiaryStore holds one and speaks
// values to its callers; only the store's own code (its members and the whole-file operations,
// through StoreAccess.h) reaches the engine.
#pragma once

#include "store/StoreTypes.h"
#include "store/StoreUi.h"
#include "store/internal/Blowfish.h"
#include "store/internal/CMarluneFile.h"
#include "store/internal/HeadIndexCache.h"
#include "store/internal/RecordHead.h"
#include "store/internal/RecordIndex.h"
#include "store/internal/RecordLayout.h"
#include "store/internal/SealedHeads.h"
#include "store/internal/Sealing.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace rec
{
struct JournalAction;
}

// A walk of a file kept for AdoptFile, which takes it instead of walking the file again when the
// file it adopts is still the same one, unchanged (its identity equal).
struct WalkedFile {
    CPlatformFile::Identity identity;
    CRecordIndex index;
    uint64_t total = 0;
};

class CRecordFile
{
public:
    // `ui` is the store's current user interface (the store may change it at any time).
    explicit CRecordFile(IStoreUi* const& ui);
    ~CRecordFile();
    CRecordFile(const CRecordFile&) = delete;
    CRecordFile& operator=(const CRecordFile&) = delete;

    // ---- the file ----
    bool Create(const QString& path, const QByteArray& key);
    // CDiaryStore::OpenResult values. A sealed file (SealedLayout.h) opens with the keys this engine
    // already holds for its identity, else with the secret given by SetSecret; without them it stays
    // closed (Locked) and SealState() tells why.
    int Open(const QString& path, const QByteArray& key, bool readOnly);
    // Goes on with `file`, which now stands at the data file's path (a finished work file renamed
    // over the data file while locked): the old file and its lock go, the index is built anew.
    void AdoptFile(CMarluneFile& file, const QByteArray& key, const WalkedFile* walked = nullptr);
    // This file's walk (its index and total) with the file's identity, for AdoptFile of the same
    // file later; empty (no identity) when the walk cannot stand for the file (a broken chain, a
    // step not carried out).
    WalkedFile TakeWalk() const;
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    // See CDiaryStore::UseIndexCache.
    void UseIndexCache(bool use) { m_useIndexCache = use; }
    // Whether the last Open took the index from the cache.
    bool IndexWasCached() const { return m_indexWasCached; }

    // ---- the sealed form ----
    enum class Seal { Normal, Unlocked, NeedSecret, WrongSecret, KeyBlockDamaged, NoMemory };
    // What the last Open or AdoptFile found: a normal file, or a sealed one and whether it opened.
    Seal SealState() const { return m_seal; }
    bool IsSealed() const { return m_seal == Seal::Unlocked && m_file.IsOpen(); }
    // The secret for the next Open of a sealed file whose keys this engine does not hold; it is wiped
    // once used.
    void SetSecret(const QString& secret);
    // The keys of the sealed file last opened, kept across the Close and Open around whole-file
    // operations; null for a normal file.
    const std::shared_ptr<const seal::CKeys>& Keys() const { return m_keys; }
    void SetKeys(std::shared_ptr<const seal::CKeys> keys) { m_keys = std::move(keys); }
    // Drops the keys (the memory is wiped when no one holds them any more) and any pending secret.
    void ForgetKeys();
    // The key block in use (256 bytes), empty for a normal file.
    const QByteArray& KeyBlock() const { return m_keyBlock; }
    // Replaces the key block: copy B, flush, copy A, flush (SealedLayout.h). False after no message.
    bool WriteKeyBlock(const QByteArray& block);
    // Where unit `unit` lies in the file, and how many units a file of `length` bytes has room for.
    uint64_t PlaceOf(Unit unit) const { return m_sealedIo ? sealed::SlotOffset(unit) : unit * rec::kUnit; }
    uint64_t StoredUnitBytes() const { return m_sealedIo ? sealed::kSlotSize : rec::kUnit; }
    uint64_t UnitsInLength(uint64_t length) const
    {
        return m_sealedIo ? (length < sealed::kSlotsAt ? 0 : (length - sealed::kSlotsAt) / sealed::kSlotSize)
                          : length / rec::kUnit;
    }
    uint64_t LengthFor(uint64_t units) const { return PlaceOf(units); }
    // The data file's own read-only attribute (not the open mode, which File().IsReadOnly() tells).
    bool IsReadOnlyAttribute() const { return m_readOnly; }
    // Neither opened for reading only nor read-only by its attribute.
    bool CanWrite() const { return !m_file.IsReadOnly() && !m_readOnly; }
    bool Verify();
    uint64_t Total() const { return m_total; }
    bool ChainIntact() const { return m_chainIntact; }
    // Records of a sealed file whose head unit failed its tag: nobody reads or reuses them.
    uint64_t DamagedRecords() const { return m_damagedRecords; }
    const CRecordIndex& Index() const { return m_index; }
    CMarluneFile& File() { return m_file; }
    // Flushes written data to the disk; false (after no message) when that fails.
    bool Flush() { return m_file.Flush(); }
    // False (after string 133) when the data file was deleted or replaced under the open store:
    // nothing may then be written into the old one, where it would be lost.
    bool CheckFileStillOurs();
    void SetSizeLimitForTesting(uint64_t bytes) { m_sizeLimit = bytes; }
    static bool FileTooLarge();
    static void ResetFileTooLarge();

    // ---- the cipher: units are enciphered one by one, so records move between files unchanged ----
    void Encipher(uint8_t* data, size_t length) const { m_cipher.Encipher(data, length); }
    void Decipher(uint8_t* data, size_t length) const { m_cipher.Decipher(data, length); }
    const Blowfish& Cipher() const { return m_cipher; }

    // ---- records ----
    bool WriteRecord(const uint8_t* buffer);
    Unit LastWritten() const { return m_lastWritten; }
    Unit FindFreeSpace(uint32_t units);
    Unit Grow(uint64_t newTotal);
    bool FreeRecordAt(Unit unit);
    bool WriteUnitAt(Unit unit, const uint8_t* plain128);
    void Seek(uint64_t bytePosition) { m_file.Seek(bytePosition); }
    int64_t ReadAt(int64_t count, void* destination);
    // Reads and deciphers `units` whole units starting at `unit`; false when the file is shorter.
    bool ReadUnits(Unit unit, uint64_t units, uint8_t* destination);
    // The same units as stored (enciphered), for moving records to another file unchanged. In a sealed
    // file a unit is sealed for its place and cannot move: there they are the plain units.
    bool ReadStoredUnits(Unit unit, uint64_t units, uint8_t* destination);
    // Reads `units` units from `unit` on but deciphers only the first `headBytes` bytes of unit 0
    // (a multiple of 8) and, of the UTF-16 text of `textBytes` bytes at byte `textAt` (in a later
    // unit, 8-aligned), the blocks up to its NUL; the rest of that field reads as zeros, everything
    // else stays enciphered. A title or an attachment's name needs no more, and deciphering is most
    // of what reading such a head costs.
    bool ReadHeadAndText(Unit unit, uint64_t units, int textAt, int textBytes, uint8_t* destination,
                         int headBytes = 128);
    // Reads the whole record at `unit` (plain form, or as stored with `asStored`); false when it is
    // not in the chain, runs past the file or memory runs out (`noMemory` tells which).
    bool ReadRecordAt(Unit unit, QByteArray* record, bool* noMemory = nullptr, bool asStored = false);
    RecordHead ReadHeadAt(Unit unit);
    bool ReadHead24(Unit unit, uint8_t* plain24);
    bool WriteHead24(Unit unit, const uint8_t* plain24);
    // First visible record of `type` with `date`, in file order.
    Unit FindRecord(uint8_t type, const DiaryDate& date) const;
    // The first visible plain body (with attachments and entry heads as asked) at or after `start`.
    Unit FindNext(Unit start, bool withAttachments, bool withHeads, RecordHead* head = nullptr) const;
    void IndexRecord(Unit unit, const RecordHead& head, bool hidden = false);
    void SetHidden(Unit unit, bool hidden);

    // ---- the header ----
    // The deciphered 128-byte header; false when it cannot be read.
    bool ReadHeader(uint8_t* header128);
    bool WriteHeader(const uint8_t* plain128);
    // Changes header fields the store keeps no copy of (everything but the total) and flushes.
    bool PatchHeader(const std::function<void(uint8_t* header128)>& change);
    // Reads the header, changes it and writes it back (no flush).
    void ChangeHeader(const std::function<void(uint8_t* header128)>& change);

    // While one lives, a small read also reads the records that follow it, up to 64 KB, and later
    // reads inside that window take no system call: for walks in file order that read thousands of
    // small records (a year's heads, a search). Any write to the file drops the window.
    void BeginReadAhead() { ++m_readAhead; }
    void EndReadAhead();
    class CReadAhead
    {
    public:
        explicit CReadAhead(CRecordFile& file) : m_file(file) { m_file.BeginReadAhead(); }
        ~CReadAhead() { m_file.EndReadAhead(); }
        CReadAhead(const CReadAhead&) = delete;
        CReadAhead& operator=(const CReadAhead&) = delete;

    private:
        CRecordFile& m_file;
    };

    // ---- steps (RecordLayout.h: step journal) ----
    // A step is built from new records, records to free and units to rewrite, then committed: the
    // file then shows all of it or, after a failure before the commit, none of it.
    // Starts a step (on a file without an unfinished one, so that a file never holds two journals).
    bool StepBegin();
    // Writes a whole record (plain form) typed Free, to become live at the commit; 0 on failure.
    Unit StepAdd(QByteArray& record);
    bool StepFree(Unit unit);
    bool StepRewrite(Unit unit, uint8_t recordType, const uint8_t* plain128);
    // True when the step is in the file (or is when the next writer recovers it); on false nothing
    // of it is seen, and its new records are free space again.
    bool StepCommit();
    void StepAbandon();
    // A command cut off by a crash after its commit shows as done from Open on; this carries it out
    // on disk. False when it could not be written (the file is then left as it was).
    bool Recover();
    bool HasUnfinishedStep() const { return m_journal != 0; }

    void Message(int id, MsgIcon icon = MsgIcon::Warning) { m_ui->ShowMessage(id, icon); }

private:
    // The stored (enciphered or sealed) bytes of `units` units from `unit` on; false when the file is
    // shorter.
    bool ReadEnciphered(Unit unit, uint64_t units, uint8_t* destination);
    // Reads the front of the file just opened: a normal file, or a sealed one unlocked (m_sealedIo set).
    // False when it is sealed and cannot be unlocked.
    bool ReadFront();
    // Opens sealed slots into plain units; false when one fails its tag.
    bool OpenSlots(Unit unit, uint64_t units, const uint8_t* slots, uint8_t* plain) const;
    // Writes `units` plain units from `unit` on (sealed form); `headLength` is the clear length of
    // the first unit (0: none of them begins a record).
    bool WriteSealedUnits(Unit unit, uint64_t units, const uint8_t* plain, uint32_t headLength);
    // Reads through the window of CReadAhead; false when the units do not fit one.
    bool ReadThroughWindow(Unit unit, uint64_t units, uint8_t* destination);
    void BuildIndex();
    // The data file as the cache of its index records it (headcache::Stamp), and the index taken
    // from that cache when it stands for this file; false leaves the index to a walk.
    headcache::Stamp StampOfFile();
    bool IndexFromCache(const QString& path, const headcache::Stamp& stamp);
    bool CarryOut(const std::vector<rec::JournalAction>& actions);
    bool RetireJournal(Unit journal);
    bool LoadJournal(Unit journal);
    bool JournalMatchesFile(const std::vector<rec::JournalAction>& actions);
    void ShowAsDone(Unit journal, const std::vector<rec::JournalAction>& actions);
    void ShowCommittedStep(Unit unit, uint64_t units, uint8_t* plain) const;
    void DropJournalState();
    bool ReadyToWrite();
    bool RecordCrcAt(Unit unit, uint32_t length, uint32_t* crc);
    void GiveBackGrowth();

    IStoreUi* const& m_ui;
    Blowfish m_cipher;
    // The sealed form: the keys (kept across Close), the secret for the next unlock, whether the open
    // file is sealed, and its key block.
    std::shared_ptr<const seal::CKeys> m_keys;
    QString m_secret;
    Seal m_seal = Seal::Normal;
    bool m_sealedIo = false;
    QByteArray m_keyBlock;
    CMarluneFile m_file;
    CRecordIndex m_index;
    uint64_t m_total = 0;
    uint64_t m_sizeLimit;
    bool m_readOnly = false;
    bool m_chainIntact = false;
    // CReadAhead: how many live, and the window of enciphered units with the file's change count.
    int m_readAhead = 0;
    QByteArray m_window;
    Unit m_windowStart = 0;
    uint64_t m_windowChanges = 0;
    Unit m_lastWritten = 0;       // where the last WriteRecord put its record
    std::vector<uint8_t> m_slots; // sealed slots being opened
    seal::CHeadCache m_heads;     // a sealed file's listed heads, kept from the walk
    uint64_t m_damagedRecords = 0;
    bool m_useIndexCache = false;
    bool m_indexWasCached = false;

    // The step being built, in the order its actions are carried out.
    std::vector<rec::JournalAction> m_step;
    // The chain's total and the file's length when the step began.
    uint64_t m_stepStartTotal = 0;
    uint64_t m_stepStartLength = 0;
    // A committed step not yet carried out on disk, and what reads show of it until it is: the types
    // of its new records and the new bytes of its rewritten units.
    Unit m_journal = 0;
    std::vector<rec::JournalAction> m_journalActions;
    std::map<Unit, uint8_t> m_shownType;
    std::map<Unit, QByteArray> m_shownUnit;
    bool m_carryingOut = false;
};
