// The one store object of a run: the data file, its records and every operation on them.
// It holds the file open with exclusive sharing between Open and Close; whole-file operations close
// it and open it again. Failures reach the user through IStoreUi, never through a widget.
#pragma once

#include "store/RecordWalk.h"
#include "store/StoreTypes.h"
#include "store/StoreUi.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Blowfish;
struct LoadedAttachment;
struct PreparedAttachment;
class CRecordFile;
class IProgress;

class CDiaryStore
{
public:
    // Locked: the file is sealed and its passphrase was not given or not right, or its key block is
    // damaged (GetSealState tells which); nothing of it was read.
    enum OpenResult { Opened = 0, InUse = 1, OpenFailed = 2, Locked = 3 };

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
    [[nodiscard]] int OpenBeside(const CDiaryStore& other, const QString& path, bool readOnly);

    // ---- container ----
    [[nodiscard]] bool Create(const QString& path);
    [[nodiscard]] int Open(bool readOnly = false);
    // A store that opens its file for reading only may take the file's index from the user's cache
    // folder instead of walking the file, and keeps a walked one there (HeadIndexCache.h): for programs
    // that open the diary once per command. Off by default.
    void UseIndexCache(bool use);
    void Close();
    [[nodiscard]] bool IsOpen() const;
    // The data file's read-only attribute: the file may be read, never written (messages say so).
    [[nodiscard]] bool IsReadOnly() const;
    // The one test of whether the windows and commands may change the diary: the file is neither
    // opened for reading only nor read-only by its attribute.
    [[nodiscard]] bool CanWrite() const;
    [[nodiscard]] bool Verify();
    uint64_t TotalUnits() const;
    // A command cut off by a crash after its commit (RecordLayout.h: step journal) shows as done from
    // Open on; this carries it out on disk. Run it once the password was accepted, on a store opened
    // for writing; read-only commands never do. The next writing command does it first in any case.
    // False when it could not be written (the file is then left as it was).
    [[nodiscard]] bool Recover();
    [[nodiscard]] bool HasUnfinishedStep() const;

    // ---- the sealed form (store/internal/SealedLayout.h) ----
    enum class SealState { Normal, Unlocked, NeedPassphrase, WrongPassphrase, KeyBlockDamaged, NoMemory };
    // What the last Open found.
    SealState GetSealState() const;
    // True while a sealed file is open.
    [[nodiscard]] bool IsSealed() const;
    // The passphrase (or the recovery code) for the next Open of a sealed file; it is wiped once used.
    // A store keeps the keys of the sealed file it opened across Close and Open (whole-file operations
    // reopen it) until ForgetKeys or its end, when the memory that held them is wiped.
    void SetPassphrase(const QString& passphraseOrRecoveryCode);
    void ForgetKeys();
    // Records of the open sealed file that failed their tag when it was opened (they read as absent).
    [[nodiscard]] uint64_t DamagedRecords() const;
    // Whether the file at `path` is in the sealed form (false when it cannot be read).
    [[nodiscard]] bool FileIsSealed(const QString& path) const;

    // ---- header settings ----
    QString GetPassword();
    void SetPassword(const QString& password);
    // Whether `password` reads back exactly as given: every character exists in code page 932 and
    // the bytes fit the header's field. One that does not could never be typed again.
    [[nodiscard]] static bool PasswordFits(const QString& password);
    [[nodiscard]] bool GetPlainTextMode();
    void SetPlainTextMode(bool on);
    [[nodiscard]] bool PlainTextModeChosen();
    [[nodiscard]] bool GetSkipEnter();
    void SetSkipEnter(bool on);
    [[nodiscard]] bool GetAutoResize();
    void SetAutoResize(bool on);
    uint32_t GetMaxPictureSize();
    void SetMaxPictureSize(uint32_t pixels);
    [[nodiscard]] bool ReadHeaderInfo(HeaderInfo* info);

    // ---- entries ----
    [[nodiscard]] bool HasEntryHead(const DiaryDate& date) const;
    // True when the date has a head or a body.
    [[nodiscard]] bool HasEntry(const DiaryDate& date) const;
    // Every date with a head or a body whose key is in [fromKey, toKey] (empty: no bound), in key order.
    std::vector<DiaryDate> EntryDates(const QString& fromKey, const QString& toKey) const;
    [[nodiscard]] std::optional<QByteArray> ReadPlainBody(const DiaryDate& date);
    QString ReadPlainBodyText(const DiaryDate& date);
    [[nodiscard]] std::optional<QByteArray> ReadRichBody(const DiaryDate& date);
    [[nodiscard]] bool HasRichBody(const DiaryDate& date);
    [[nodiscard]] bool DeleteEntry(const DiaryDate& date, bool withAttachments, bool withStickyNote);
    [[nodiscard]] bool ImportEntry(const DiaryDate& date, const QString& body, const QString& title,
                                   const QString& weather);
    // The nearest later (earlier) date with a body or an attachment; nullopt when there is none.
    [[nodiscard]] std::optional<DiaryDate> NextEntryDate(const DiaryDate& date) const;
    [[nodiscard]] std::optional<DiaryDate> PreviousEntryDate(const DiaryDate& date) const;
    // The records of each kind whose date key is in [from, to]; empty keys mean "00000000" /
    // "99999999". False for a file holding a kind this program does not know.
    [[nodiscard]] bool CountRecords(const QString& fromKey, const QString& toKey, RecordCounts* counts) const;
    [[nodiscard]] bool DeleteAllContent();
    // The heads, attachments, thumbnails and (with `withBodies`) plain bodies of a year, decoded, in
    // file order: what the day list shows. With `bodyChars` > 0 a long body is read only as far as its
    // first `bodyChars` characters (YearRecord::bodyWhole false).
    std::vector<YearRecord> ScanYear(int year, bool withBodies, int bodyChars = 0);
    // Saves the entry of a date as one step: the old entry or the new one, whatever happens.
    [[nodiscard]] bool SaveEntry(const EntryData& entry);
    [[nodiscard]] bool SetEntryColours(const DiaryDate& date, const EntryColours& colours);
    // Decoded title, weather and colours of a date's head; false when it has none.
    [[nodiscard]] bool ReadEntryHead(const DiaryDate& date, EntryHeadFields* fields);
    [[nodiscard]] bool ReadEntryHead(const DiaryDate& date, QString* title, QString* weather,
                                     EntryColours* colours);

    // ---- walks ----
    // A read session: for as long as it lives, reads go through a read-ahead window (walks in file
    // order read thousands of small records), a record that cannot be read is skipped without a
    // message, and the change stamps tell a reader that keeps what it read when to read again.
    // Nothing of the file may be written through the store while a session walks it.
    class CReadSession
    {
    public:
        // Errors::Reported keeps the messages of records that cannot be read, for a reader that
        // shows the user each record it reads.
        enum class Errors { Quiet, Reported };
        explicit CReadSession(CDiaryStore& store, Errors errors = Errors::Quiet);
        ~CReadSession();
        CReadSession(const CReadSession&) = delete;
        CReadSession& operator=(const CReadSession&) = delete;

        // The records of `kinds` whose dates lie in [from, to] (a null date: no bound), in file order.
        CRecordRange Records(RecordKinds kinds, const DiaryDate& from = {}, const DiaryDate& to = {}) const;
        // Grows with every change of the file; per date, with every change of a record of that date.
        // Every date's stamp is new after the file was opened or replaced.
        uint64_t ChangeStamp() const;
        uint64_t ChangeStamp(const DiaryDate& date) const;

        // What the walks read of a record (false or nullopt when it cannot be read, or is of
        // another kind): the title of an entry head, a plain body's text as its stored UTF-16 bytes
        // up to and with its NUL, an attachment's name and number.
        [[nodiscard]] bool ReadTitle(RecordId record, QString* title);
        // The whole head of an entry: title, weather and colours.
        [[nodiscard]] bool ReadEntryHead(RecordId record, EntryHeadFields* fields);
        [[nodiscard]] std::optional<QByteArray> ReadBodyBytes(RecordId record);
        [[nodiscard]] bool ReadAttachmentName(RecordId record, QString* name, int* number);
        // A plain body's length in UTF-16 units as its head declares it (the raw size less the NUL),
        // read from the first unit without inflating; nullopt when the head's sizes do not fit the
        // record (read the body then).
        [[nodiscard]] std::optional<uint32_t> BodyLength(RecordId record);
        // A plain body read in two halves, for a walk that inflates bodies on another thread: the
        // record as stored (as a committed step leaves it), then CBodyInflater makes it the body's
        // UTF-16 bytes.
        [[nodiscard]] bool ReadStoredBody(RecordId record, QByteArray* stored);

    private:
        CDiaryStore& m_store;
        IStoreUi* m_ui;
    };
    // Keeps its own copy of the key, so it may work on another thread whatever the store does.
    class CBodyInflater
    {
    public:
        explicit CBodyInflater(const CDiaryStore& store);
        ~CBodyInflater();
        // Deciphers a body read by ReadStoredBody in place and inflates it.
        [[nodiscard]] bool Inflate(QByteArray& record, QByteArray* body) const;

    private:
        std::unique_ptr<Blowfish> m_cipher; // null for a sealed file, whose bodies come read plain
    };

    // ---- sticky notes and weather ----
    [[nodiscard]] bool HasStickyNote(const DiaryDate& date) const;
    [[nodiscard]] std::optional<StickyNote> ReadStickyNote(const DiaryDate& date);
    // Every note of the file, in file order.
    std::vector<StickyNote> ReadStickyNotes();
    [[nodiscard]] bool DeleteStickyNote(const DiaryDate& date);
    // Replaces the note of `note.date` in one step: the old note or the new one, never both.
    [[nodiscard]] bool WriteStickyNote(const StickyNote& note);
    // Whether the file holds a weather list of its own.
    [[nodiscard]] bool HasWeatherList() const;
    [[nodiscard]] bool WriteWeatherList(const QStringList& names);
    // The 20 choices, the defaults when the file has no list.
    QStringList WeatherChoices();
    static QStringList DefaultWeatherChoices();

    // Test seam: a smaller size limit than the real 99,000,000,000 bytes.
    void SetSizeLimitForTesting(uint64_t bytes);
    [[nodiscard]] static bool FileTooLarge();
    static void ResetFileTooLarge();

    // ---- attachments ----
    // Attachments and their thumbnails (RecordLayout.h: Attachment, Thumbnail). Operations that write
    // flush before they return; those that change several records (a picture with its thumbnail, a
    // turn, a rename, a copy, a delete) do it in one step.
    //
    // Reads the file at `sourcePath` as it will be stored: WebP pictures become PNG or JPEG,
    // whichever is smaller; with `convertPictures` and automatic shrinking on, large JPEG and PNG
    // pictures are shrunk. The times and attributes are the user's file's. Nullopt after a message
    // when the file cannot go in (not a file, unreadable, empty, too large, name too long).
    [[nodiscard]] std::optional<PreparedAttachment> PrepareAttachmentSource(const QString& sourcePath,
                                                                            bool convertPictures);
    // Stores `source` as attachment `number` of `date` (the caller passes the highest number + 1 and
    // keeps the limit of 50), with a thumbnail for a picture, in one step. With `stored`, it is given
    // what was stored, with the decoded picture. False after a message when nothing was stored.
    [[nodiscard]] bool Attach(const PreparedAttachment& source, const DiaryDate& date, int number,
                              LoadedAttachment* stored = nullptr);
    // Both of the above.
    [[nodiscard]] bool Attach(const QString& sourcePath, const DiaryDate& date, int number,
                              LoadedAttachment* stored, bool convertPictures);
    // Attachment (the thumbnail of attachment) `number` of `date`; nullopt when there is none.
    // A thumbnail's name is not read: it is its picture's.
    [[nodiscard]] std::optional<AttachmentInfo> FindAttachment(const DiaryDate& date, int number);
    [[nodiscard]] std::optional<AttachmentInfo> FindThumbnail(const DiaryDate& date, int number);
    // Every thumbnail of the date in file order, without names.
    [[nodiscard]] std::vector<AttachmentInfo> ListThumbnails(const DiaryDate& date);
    // Every attachment of the date in file order.
    std::vector<AttachmentInfo> ListAttachments(const DiaryDate& date);
    // Every attachment of the data file in file order, read from the heads only. Counts the records
    // on `progress` (when given); nullopt once the user cancelled.
    [[nodiscard]] std::optional<std::vector<DatedAttachment>> AllAttachments(IProgress* progress = nullptr);
    // True when the date has an attachment of exactly this name (case and width matter).
    [[nodiscard]] bool HasAttachmentNamed(const DiaryDate& date, const QString& name);
    // The file's bytes of an attachment (as AttachmentInfo::record names it); false after 122 for a
    // damaged record (sizes beyond the record, a stream that does not inflate) or 196.
    [[nodiscard]] bool ReadAttachmentData(RecordId attachment, QByteArray* data);
    // The BMP bytes of a thumbnail.
    [[nodiscard]] bool ReadThumbnailData(RecordId thumbnail, QByteArray* data);
    // Attachment `number` of `date`, with its picture decoded for a picture. False when there is
    // none, or after 136 when memory runs out; a picture that does not decode loads as a plain file.
    [[nodiscard]] bool LoadAttachment(const DiaryDate& date, int number, LoadedAttachment* file);
    // Writes the attachment to `target`: a full path when `fullPath`, else a folder, where the stored
    // name is made safe first (it can never name a place outside the folder) and later attachments of
    // the same name become "stem(2).ext" and so on. Restores the stored times and read-only state.
    [[nodiscard]] bool ExtractAttachment(const DiaryDate& date, int number, const QString& target,
                                         bool fullPath, bool makeReadOnly);
    // Renames in place; refuses (with its message) what CheckAttachmentName refuses.
    [[nodiscard]] bool RenameAttachment(const DiaryDate& date, int number, const QString& newName);
    [[nodiscard]] bool SetThumbnailNumber(const DiaryDate& date, int oldNumber, int newNumber);
    // Gives the date's attachments and their thumbnails new numbers, all in one step: after a crash
    // the file holds every old number or every new one. `numbers` pairs old and new numbers; an
    // attachment not named keeps its number. False when the result would give a number twice.
    [[nodiscard]] bool RenumberAttachments(const DiaryDate& date,
                                           const std::vector<std::pair<int, int>>& numbers);
    // Stores the rotation only; the thumbnail is rebuilt by the caller (or use TurnAttachment).
    [[nodiscard]] bool SetAttachmentRotation(const DiaryDate& date, int number, int rotation);
    // Frees the attachment and its thumbnail; false when the date has neither.
    [[nodiscard]] bool DeleteAttachment(const DiaryDate& date, int number);
    // Copies attachment `number` of `from` with its thumbnail to `to` as `newNumber`.
    [[nodiscard]] bool CopyAttachment(const DiaryDate& from, int number, const DiaryDate& to, int newNumber);
    // Replaces the thumbnail record of an attachment by the BMP file `bmp`, in one step with whatever
    // the caller began before it.
    [[nodiscard]] bool WriteThumbnail(const DiaryDate& date, int number, const QString& name,
                                      const QByteArray& bmp);
    // Turns a picture by `quarters` quarter turns clockwise: stores the new rotation and rebuilds the
    // thumbnail from the picture, turned.
    [[nodiscard]] bool TurnAttachment(const DiaryDate& date, int number, int quarters);
    [[nodiscard]] int HighestAttachmentNumber(const DiaryDate& date);
    [[nodiscard]] int CountAttachments(const DiaryDate& date);
    // 0 when `name` may become an attachment's name (1 to 100 characters, nothing a file name cannot
    // hold), else the number of the message that says why not.
    [[nodiscard]] static int CheckAttachmentName(const QString& name);

private:
    friend CRecordFile& RecordFileOf(CDiaryStore& store);
    friend struct StoreInternals;
    [[nodiscard]] Unit FindEntryHead(const DiaryDate& date) const;
    [[nodiscard]] Unit FindRichBody(const DiaryDate& date);
    [[nodiscard]] Unit FindWeatherList() const; // 0 when the file has none
    // The first Attachment (Thumbnail) record at or after `start` with `date` and `number` (0 = any),
    // or 0; fills `info` when given.
    [[nodiscard]] Unit FindAttachmentUnit(Unit start, const DiaryDate& date, int number,
                                          AttachmentInfo* info = nullptr);
    [[nodiscard]] Unit FindThumbnailUnit(Unit start, const DiaryDate& date, int number,
                                         AttachmentInfo* info = nullptr);
    [[nodiscard]] bool SetAttachmentNumber(Unit unit, int newNumber);
    [[nodiscard]] std::optional<QByteArray> ReadBodyAt(Unit unit);
    // The body a whole body record holds; nothing, after telling the user, when it is damaged.
    [[nodiscard]] std::optional<QByteArray> DecodeBodyRecord(const QByteArray& record);
    [[nodiscard]] std::optional<QByteArray> ReadPlainBodyBytesAt(Unit unit);
    // The first `wantedBytes` bytes of the plain body at `unit` (`units` long), from the units that
    // hold them; the whole body (`*whole` true) when it is not longer or its start alone cannot tell.
    [[nodiscard]] std::optional<QByteArray> ReadPlainBodyStartAt(Unit unit, uint64_t units,
                                                                 size_t wantedBytes, bool* whole);
    [[nodiscard]] bool ReadEntryHeadAt(Unit unit, EntryHeadFields* fields);
    [[nodiscard]] bool ReadEntryTitleAt(Unit unit, QString* title);
    [[nodiscard]] bool ReadAttachmentNameAt(Unit unit, QString* name, int* number);
    // Frees (as part of the step being built) the date's records of the wanted types.
    [[nodiscard]] bool StepFreeDate(const DiaryDate& date, bool (*wanted)(uint8_t type));
    void Message(int id, MsgIcon icon = MsgIcon::Warning) { m_ui->ShowMessage(id, icon); }

    CSilentUi m_silent;
    IStoreUi* m_ui;
    QString m_path;
    QByteArray m_key;
    std::unique_ptr<CRecordFile> m_rf;
};
