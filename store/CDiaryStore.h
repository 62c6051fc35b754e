// The one store object of a run: the data file, its records and every operation on them.
// It holds the file open with exclusive sharing between Open and Close; whole-file operations close
// it and open it again. Failures reach the user through IStoreUi, never through a widget.
#pragma once

#include "store/Blowfish.h"
#include "store/CMarluneFile.h"
#include "store/RecordIndex.h"
#include "store/StoreTypes.h"
#include "store/StoreUi.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class CAttachFile;
class IProgress;
namespace rec
{
struct JournalAction;
}

class CDiaryStore
{
public:
    enum OpenResult { Opened = 0, InUse = 1, OpenFailed = 2 };

    explicit CDiaryStore(IStoreUi* ui = nullptr);
    ~CDiaryStore();
    CDiaryStore(const CDiaryStore&) = delete;
    CDiaryStore& operator=(const CDiaryStore&) = delete;

    void SetUi(IStoreUi* ui) { m_ui = ui ? ui : &m_silent; }
    IStoreUi* Ui() const { return m_ui; }
    void SetPath(const QString& dataFilePath) { m_path = dataFilePath; }
    const QString& Path() const { return m_path; }
    // The 32-character file key (FileKey.h); the application and the command line set the one their
    // settings name. A store opened beside another takes its key from it (OpenBeside).
    void SetKey(const QByteArray& key) { m_key = key; }
    const QByteArray& Key() const { return m_key; }
    // Opens the data file at `path` with the key of `other`: a source, a work copy or a check of a file
    // that belongs with `other`.
    int OpenBeside(const CDiaryStore& other, const QString& path, bool readOnly);

    // ---- container ----
    bool Create(const QString& path);
    int Open(bool readOnly = false);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    bool IsReadOnly() const { return m_readOnly; }
    bool Verify();
    uint64_t TotalUnits() const { return m_total; }
    // A command cut off by a crash after its commit (RecordLayout.h: step journal) shows as done from
    // Open on; this carries it out on disk. Run it once the password was accepted, on a store opened
    // for writing; read-only commands never do. The next writing command does it first in any case.
    // False when it could not be written (the file is then left as it was).
    bool Recover();
    bool HasUnfinishedStep() const;

    bool WriteRecord(const uint8_t* buffer);
    Unit FindFreeSpace(uint32_t units);
    Unit Grow(uint64_t newTotal);
    bool FreeRecordAt(Unit unit);
    bool WriteUnitAt(Unit unit, const uint8_t* plain128);
    void Seek(uint64_t bytePosition) { m_file.Seek(bytePosition); }
    int64_t ReadAt(int64_t count, void* destination);
    // Reads and deciphers `units` whole units starting at `unit`; false when the file is shorter.
    bool ReadUnits(Unit unit, uint64_t units, uint8_t* destination);
    // The same units as stored (enciphered), for moving records to another file unchanged.
    bool ReadStoredUnits(Unit unit, uint64_t units, uint8_t* destination);
    // Reads `units` units from `unit` on but deciphers only the first `headBytes` bytes of unit 0
    // (a multiple of 8) and, of the UTF-16 text of `textBytes` bytes at byte `textAt` (in a later
    // unit, 8-aligned), the blocks up to its NUL; the rest of that field reads as zeros, everything
    // else stays enciphered. A title or an attachment's name needs no more, and deciphering is most
    // of what reading such a head costs.
    bool ReadHeadAndText(Unit unit, uint64_t units, int textAt, int textBytes, uint8_t* destination,
                         int headBytes = 128);
    // While one lives, a small read also reads the records that follow it, up to 64 KB, and later
    // reads inside that window take no system call: for walks in file order that read thousands of
    // small records (a year's heads, a search). Any write to the file drops the window.
    class CReadAhead
    {
    public:
        explicit CReadAhead(CDiaryStore& store) : m_store(store) { ++m_store.m_readAhead; }
        ~CReadAhead();
        CReadAhead(const CReadAhead&) = delete;
        CReadAhead& operator=(const CReadAhead&) = delete;

    private:
        CDiaryStore& m_store;
    };

    // ---- header settings ----
    QString GetPassword();
    void SetPassword(const QString& password);
    // Whether `password` reads back exactly as given: every character exists in code page 932 and
    // the bytes fit the header's field. One that does not could never be typed again.
    static bool PasswordFits(const QString& password);
    bool GetPlainTextMode();
    void SetPlainTextMode(bool on);
    bool PlainTextModeChosen();
    bool GetSkipEnter();
    void SetSkipEnter(bool on);
    bool GetAutoResize();
    void SetAutoResize(bool on);
    uint32_t GetMaxPictureSize();
    void SetMaxPictureSize(uint32_t pixels);
    bool ReadHeaderInfo(HeaderInfo* info);
    // Changes header fields the store keeps no copy of (everything but the total) and flushes.
    bool PatchHeader(const std::function<void(uint8_t* header128)>& change);
    // The deciphered 128-byte header; false when it cannot be read.
    bool ReadHeader(uint8_t* header128);

    // ---- entries ----
    Unit FindEntryHead(const DiaryDate& date) const;
    // True when the date has a head or a body.
    bool HasEntry(const DiaryDate& date) const;
    // Every date with a head or a body whose key is in [fromKey, toKey] (empty: no bound), in key order.
    std::vector<DiaryDate> EntryDates(const QString& fromKey, const QString& toKey) const;
    std::optional<QByteArray> ReadPlainBody(const DiaryDate& date);
    QString ReadPlainBodyText(const DiaryDate& date);
    QString ReadPlainBodyAt(Unit unit);
    // The same body as its stored UTF-16 bytes (up to and with its NUL), for a caller that keeps
    // the text elsewhere; nullopt when it cannot be read.
    std::optional<QByteArray> ReadPlainBodyBytesAt(Unit unit);
    // The same read in two halves, for a walk that inflates bodies on another thread: this reads
    // the plain body record at `unit` as stored (as a committed step leaves it), and CBodyInflater
    // turns it into the body's UTF-16 bytes. Both give false, without a message, where
    // ReadPlainBodyBytesAt gives nullopt.
    bool ReadStoredPlainBodyAt(Unit unit, QByteArray* record);
    // Keeps its own copy of the key, so it may work on another thread whatever the store does.
    class CBodyInflater
    {
    public:
        explicit CBodyInflater(const CDiaryStore& store) : m_cipher(store.m_cipher) {}
        // Deciphers `record` in place and inflates it.
        bool Inflate(QByteArray& record, QByteArray* body) const;

    private:
        Blowfish m_cipher;
    };
    std::optional<QByteArray> ReadRichBody(const DiaryDate& date);
    Unit FindRichBody(const DiaryDate& date);
    RecordHead ReadHeadAt(Unit unit);
    bool DeleteEntry(const DiaryDate& date, bool withAttachments, bool withStickyNote);
    bool ImportEntry(const DiaryDate& date, const QString& body, const QString& title,
                     const QString& weather);
    Unit NextEntryDate(const DiaryDate& date);
    Unit PreviousEntryDate(const DiaryDate& date);
    // Counters per record type 0-7 for keys in [from, to]; empty keys mean "00000000" / "99999999".
    bool CountRecords(const QString& fromKey, const QString& toKey, std::array<uint64_t, 8>* counts);
    Unit FindNext(Unit start, bool withAttachments, bool withHeads, RecordHead* head = nullptr);
    bool DeleteAllContent();
    // The heads, attachments, thumbnails and (with `withBodies`) plain bodies of a year, decoded, in
    // file order: what the day list shows.
    std::vector<YearRecord> ScanYear(int year, bool withBodies);
    // Saves the entry of a date as one step: the old entry or the new one, whatever happens.
    bool SaveEntry(const EntryData& entry);
    bool SetEntryColours(const DiaryDate& date, const EntryColours& colours);
    // Decoded title, weather and colours of a date's head; false when it has none.
    bool ReadEntryHead(const DiaryDate& date, EntryHeadFields* fields);
    bool ReadEntryHead(const DiaryDate& date, QString* title, QString* weather, EntryColours* colours);
    // The same for the entry head record at `unit` (a walk in file order has the unit, not the date).
    bool ReadEntryHeadAt(Unit unit, EntryHeadFields* fields);
    // Only the title of that head (what a search reads of it).
    bool ReadEntryTitleAt(Unit unit, QString* title);
    // Only the name and number of the Attachment record at `unit`.
    bool ReadAttachmentNameAt(Unit unit, QString* name, int* number);

    // ---- sticky notes and weather ----
    bool HasStickyNote(const DiaryDate& date) const;
    std::optional<StickyNote> ReadStickyNote(const DiaryDate& date);
    // Every note of the file, in file order.
    std::vector<StickyNote> ReadStickyNotes();
    bool DeleteStickyNote(const DiaryDate& date);
    // Replaces the note of `note.date` in one step: the old note or the new one, never both.
    bool WriteStickyNote(const StickyNote& note);
    // The weather list record, 0 when the file has none.
    Unit FindWeatherList() const;
    bool WriteWeatherList(const QStringList& names);
    // The 20 choices, the defaults when the file has no list.
    QStringList WeatherChoices();
    static QStringList DefaultWeatherChoices();

    // ---- record level, for the store's own operations (the layouts are private to the store) ----
    // The store owns the cipher: whole-file operations that move records without the store encipher
    // and decipher through it (units are enciphered one by one, so records move unchanged).
    void Encipher(uint8_t* data, size_t length) const { m_cipher.Encipher(data, length); }
    void Decipher(uint8_t* data, size_t length) const { m_cipher.Decipher(data, length); }
    // Goes on with `file`, which now stands at this store's path (a finished work file renamed over
    // the data file while locked): the old file and its lock go, the index is built anew.
    void AdoptFile(CMarluneFile& file);
    // False (after string 133) when the data file was deleted or replaced under the open store:
    // nothing may then be written into the old one, where it would be lost.
    bool CheckFileStillOurs();
    // Reads the whole record at `unit` (plain form); false when it is not in the chain, runs past the
    // file or memory runs out (`noMemory` tells which).
    bool ReadRecordAt(Unit unit, QByteArray* record, bool* noMemory = nullptr);
    // First visible record of `type` with `date`, in file order.
    Unit FindRecord(uint8_t type, const DiaryDate& date) const;
    const CRecordIndex& Index() const { return m_index; }
    bool ChainIntact() const { return m_chainIntact; }
    // Flushes written data to the disk; false (after no message) when that fails.
    bool Flush() { return m_file.Flush(); }
    CMarluneFile& File() { return m_file; }
    // Test seam: a smaller size limit than the real 99,000,000,000 bytes.
    void SetSizeLimitForTesting(uint64_t bytes) { m_sizeLimit = bytes; }
    static bool FileTooLarge();
    static void ResetFileTooLarge();

    // ---- attachments ----
    // Attachments and their thumbnails (RecordLayout.h: Attachment, Thumbnail). Operations that write
    // flush before they return; those that change several records (a picture with its thumbnail, a
    // turn, a rename, a copy, a delete) do it in one step.
    //
    // Stores the file at `sourcePath` as attachment `number` of `date` (the caller passes the highest
    // number + 1 and keeps the limit of 50), with a thumbnail for a picture. WebP pictures are stored
    // as PNG or JPEG; with `convertPictures` and automatic shrinking on, large JPEG and PNG pictures
    // are shrunk first. With a document list, the new descriptor is appended to it (the caller then
    // refreshes its views). False after a message when nothing was stored.
    bool Attach(const QString& sourcePath, const DiaryDate& date, int number,
                std::vector<CAttachFile>* document, bool convertPictures);
    // The first Attachment (Thumbnail) record at or after `start` with `date` and `number` (0 = any),
    // or 0; fills `info` when given. List a date with ListAttachments, or with number 0 starting at 0
    // and continuing after each record found.
    Unit FindAttachment(Unit start, const DiaryDate& date, int number, AttachmentInfo* info = nullptr);
    Unit FindThumbnail(Unit start, const DiaryDate& date, int number, AttachmentInfo* info = nullptr);
    // Every attachment of the date in file order, with its record unit.
    std::vector<AttachmentInfo> ListAttachments(const DiaryDate& date);
    // Every attachment of the data file in file order, read from the heads only. Counts the records
    // on `progress` (when given); nullopt once the user cancelled.
    std::optional<std::vector<DatedAttachment>> AllAttachments(IProgress* progress = nullptr);
    // True when the date has an attachment of exactly this name (case and width matter).
    bool HasAttachmentNamed(const DiaryDate& date, const QString& name);
    // The file's bytes of the Attachment or Thumbnail record at `unit`; false after 122 for a damaged
    // record (sizes beyond the record, a stream that does not inflate) or 196.
    bool ReadAttachmentData(Unit unit, QByteArray* data);
    // The BMP bytes of the Thumbnail record at `unit`.
    bool ReadThumbnailData(Unit unit, QByteArray* data);
    // Fills `file` from the attachment found from `*unit` on, decoding the picture of a picture.
    // `*unit` is left on the record found (0 when none), also after 136, so the caller continues from
    // `*unit + 1`.
    bool LoadAttachment(Unit* unit, const DiaryDate& date, int number, CAttachFile* file);
    // Writes the attachment to `target`: a full path when `fullPath`, else a folder, where the stored
    // name is made safe first (it can never name a place outside the folder) and later attachments of
    // the same name become "stem(2).ext" and so on. Restores the stored times and read-only state.
    bool ExtractAttachment(const DiaryDate& date, int number, const QString& target, bool fullPath,
                           bool makeReadOnly);
    // Renames in place; refuses (with its message) what CheckAttachmentName refuses.
    bool RenameAttachment(const DiaryDate& date, int number, const QString& newName);
    bool SetAttachmentNumber(Unit unit, int newNumber);
    bool SetThumbnailNumber(const DiaryDate& date, int oldNumber, int newNumber);
    // Gives the date's attachments and their thumbnails new numbers, all in one step: after a crash
    // the file holds every old number or every new one. `numbers` pairs old and new numbers; an
    // attachment not named keeps its number. False when the result would give a number twice.
    bool RenumberAttachments(const DiaryDate& date, const std::vector<std::pair<int, int>>& numbers);
    // Stores the rotation only; the thumbnail is rebuilt by the caller (or use TurnAttachment).
    bool SetAttachmentRotation(const DiaryDate& date, int number, int rotation);
    // Frees the attachment and its thumbnail; false when the date has neither.
    bool DeleteAttachment(const DiaryDate& date, int number);
    // Copies attachment `number` of `from` with its thumbnail to `to` as `newNumber`.
    bool CopyAttachment(const DiaryDate& from, int number, const DiaryDate& to, int newNumber);
    // Replaces the thumbnail record of an attachment by the BMP file `bmp`, in one step with whatever
    // the caller began before it.
    bool WriteThumbnail(const DiaryDate& date, int number, const QString& name, const QByteArray& bmp);
    // Turns a picture by `quarters` quarter turns clockwise: stores the new rotation and rebuilds the
    // thumbnail from the picture, turned.
    bool TurnAttachment(const DiaryDate& date, int number, int quarters);
    int HighestAttachmentNumber(const DiaryDate& date);
    int CountAttachments(const DiaryDate& date);
    // 0 when `name` may become an attachment's name (1 to 100 characters, nothing a file name cannot
    // hold), else the number of the message that says why not.
    static int CheckAttachmentName(const QString& name);

private:
    bool WriteHead24(Unit unit, const uint8_t* plain24);
    bool ReadHead24(Unit unit, uint8_t* plain24);
    // The stored (enciphered) bytes of `units` units from `unit` on; false when the file is shorter.
    bool ReadEnciphered(Unit unit, uint64_t units, uint8_t* destination);
    // ReadRecordAt, giving the record deciphered or (`asStored`) as stored.
    bool ReadWholeRecordAt(Unit unit, QByteArray* record, bool* noMemory, bool asStored);
    // Reads through the window of CReadAhead; false when the units do not fit one.
    bool ReadThroughWindow(Unit unit, uint64_t units, uint8_t* destination);
    bool WriteHeader(const uint8_t* plain128);
    template <typename Fn> void ChangeHeader(Fn&& change);
    void BuildIndex();
    void IndexRecord(Unit unit, const RecordHead& head, bool hidden = false);
    void SetHidden(Unit unit, bool hidden);
    std::optional<QByteArray> ReadBodyAt(Unit unit);
    // Frees (as part of the step being built) the date's records of the wanted types.
    bool StepFreeDate(const DiaryDate& date, bool (*wanted)(uint8_t type));

    // ---- steps (RecordLayout.h: step journal) ----
    // A step is built from new records, records to free and units to rewrite, then committed: the
    // file then shows all of it or, after a failure before the commit, none of it.
    // Writes a whole record (plain form) typed Free, to become live at the commit; 0 on failure.
    Unit StepAdd(QByteArray& record);
    bool StepFree(Unit unit);
    bool StepRewrite(Unit unit, uint8_t recordType, const uint8_t* plain128);
    // True when the step is in the file (or is when the next writer recovers it); on false nothing
    // of it is seen, and its new records are free space again.
    bool StepCommit();
    void StepAbandon();
    bool StepBegin();
    bool CarryOut(const std::vector<rec::JournalAction>& actions);
    bool RetireJournal(Unit journal);
    bool LoadJournal(Unit journal);
    bool JournalMatchesFile(const std::vector<rec::JournalAction>& actions);
    void ShowAsDone(Unit journal, const std::vector<rec::JournalAction>& actions);
    void ShowCommittedStep(Unit unit, uint64_t units, uint8_t* plain) const;
    void DropJournalState();
    bool ReadyToWrite();
    bool RecordCrcAt(Unit unit, uint32_t length, uint32_t* crc);
    void Message(int id, MsgIcon icon = MsgIcon::Warning) { m_ui->ShowMessage(id, icon); }

    CSilentUi m_silent;
    IStoreUi* m_ui;
    QString m_path;
    QByteArray m_key;
    Blowfish m_cipher;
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
    Unit m_lastWritten = 0; // where the last WriteRecord put its record

    // The step being built, in the order its actions are carried out.
    std::vector<rec::JournalAction> m_step;
    // A committed step not yet carried out on disk, and what reads show of it until it is: the types
    // of its new records and the new bytes of its rewritten units.
    Unit m_journal = 0;
    std::vector<rec::JournalAction> m_journalActions;
    std::map<Unit, uint8_t> m_shownType;
    std::map<Unit, QByteArray> m_shownUnit;
    bool m_carryingOut = false;
};
