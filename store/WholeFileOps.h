// Operations on the data file as a whole: compaction, backup, restore and copy, text export and
// import, merge, and the intake of older data files. Each takes the one store object of the run,
// closes it where the operation needs the file to itself, and opens it again when done (also after
// a failure or a cancel) if it was open before.
//
// Bulk results: done, failed (the message was shown), or cancelled or declined.
//
// Replacing the data file always goes through the same states, in this order:
//   work file written  - the complete new content sits beside the data file under a work name;
//   work file flushed  - its bytes are on the disk (fsync), so the rename below can never expose a
//                        name whose content is not there yet;
//   swapped            - the work file is renamed over the data file in one step, and the folder is
//                        flushed so that the rename itself survives a crash.
// At every instant "Marlune42.dat" is therefore the complete old or the complete new file.
#pragma once

#include "store/Progress.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <utility>

class CDiaryStore;
class IStoreUi;

enum class BulkResult { Failed = 0, Done = 1, Cancelled = 2 };

// Opens the store again after a whole-file operation left it closed; false after telling the user
// why (the file is in use, or missing or damaged).
[[nodiscard]] bool ReopenStore(CDiaryStore& store);

// ---- compaction ----

// Rewrites the data file without its free records ("marlune.tmp" is the work file).
[[nodiscard]] BulkResult Compact(CDiaryStore& store, IProgress& progress);
// Rewrites the data file with every uncompressed attachment compressed (after a migration).
[[nodiscard]] BulkResult CompressAttachmentsPass(CDiaryStore& store, IProgress& progress);
// Removes the work file a rewrite of `dataFilePath` left behind when it was killed part-way (it holds
// a whole enciphered copy of the diary). Called once the data file is held for writing, when no
// rewrite of it can be running.
void RemoveStaleWorkFile(const QString& dataFilePath);

// ---- backup, restore, copy ----

// The BACKUP section of the settings, as the application reads it.
struct BackupSettings {
    bool autoBackup = true;      // AUTOBACKUP: back up at start-up
    bool onceDay = true;         // ONCE_DAY: at most one automatic backup per day
    bool weekday = true;         // WEEKDAY: one backup file per weekday
    bool locationDefault = true; // LOCATION_DEFAULT: the backup folder is the default data folder
    QString location;            // LOCATION: the backup folder otherwise; it must exist
};

// The folder backups go to; empty when the chosen folder does not exist.
QString BackupFolder(const BackupSettings& settings);
// The backup file for `now` ("Marlune42(水).backup" or "Marlune42.backup"); empty when there is no
// backup folder.
QString BackupPath(const QString& dataFilePath, const BackupSettings& settings, const QDateTime& now);
// Copies the data file to its backup. Automatic backups with ONCE_DAY skip the copy when the backup
// was already written on `now`'s date. True when the backup exists afterwards.
[[nodiscard]] bool Backup(CDiaryStore& store, bool manual, const BackupSettings& settings,
                          const QDateTime& now, IProgress& progress);
// The most recently written of the single and the seven weekday backups; empty when there is none.
QString NewestBackup(const QString& dataFilePath, const BackupSettings& settings);
// Offers the newest backup (string 244) and copies it over the data file on Yes.
[[nodiscard]] bool RestoreFromBackup(CDiaryStore& store, const BackupSettings& settings, IProgress& progress);
// Copies the data file into `folder` (asking before replacing a copy there) and tells the result.
[[nodiscard]] bool CopyDataFile(CDiaryStore& store, const QString& folder, IProgress& progress);

// ---- text export and import ----

enum class TextEncoding { ShiftJis = 0, Utf16 = 1 };

struct ExportOptions {
    bool entries = true;
    bool attachments = true;
    QString fromKey; // empty: from the start
    QString toKey;   // empty: to the end
    TextEncoding encoding = TextEncoding::ShiftJis;
};

// True when `name` ("2024", "2024-03", "2024-03-15", see DiaryDate::DashText) names a valid date;
// fills `date`.
[[nodiscard]] bool ParseDateName(const QString& name, DiaryDate* date);

[[nodiscard]] BulkResult ExportText(CDiaryStore& store, const QString& folder, const ExportOptions& options,
                                    IProgress& progress);
// Text files with date names, and files inside folders with date names.
std::pair<int, int> CountImportable(const QString& folder);
[[nodiscard]] BulkResult ImportText(CDiaryStore& store, const QString& folder, TextEncoding encoding,
                                    IProgress& progress);

// ---- merge ----

struct MergeOptions {
    bool ask = true;                     // false for the hand-over: no question, the source's settings follow
    bool deleteFromSource = false;       // empty the source once the merged file is the data file
    QString currentDataPath;             // the live data file (the source must not be it); default: target
    IPasswordPrompt* password = nullptr; // none: a source with another password cannot be merged
};

// Merges the data file in `sourceFolder` into the open `target` (a work copy). Never changes the
// source: a caller that asked for deletion empties it with EmptyMergeSource once the merged copy
// has replaced the data file.
[[nodiscard]] BulkResult MergeInto(CDiaryStore& target, const QString& sourceFolder,
                                   const MergeOptions& options, IProgress& progress);
[[nodiscard]] bool EmptyMergeSource(const QString& sourceFolder, const CDiaryStore& target, IStoreUi& ui);
// Merges through a work copy ("Marlune42.mtemp") that replaces the data file when complete.
[[nodiscard]] bool MergeDataFile(CDiaryStore& store, const QString& sourceFolder, const MergeOptions& options,
                                 IProgress& progress);

// ---- older data files ----

// Makes the thumbnail record of the picture attachment at `attachment` with the picture holder, as
// attaching does; false (and the picture stays without thumbnail) when the picture does not decode.
[[nodiscard]] bool MakeThumbnailRecord(CDiaryStore& store, Unit attachment);

// Called for each picture attachment taken in from an older file, to store its thumbnail record.
using ThumbnailMaker = std::function<void(CDiaryStore& target, Unit attachment)>;

struct OlderFileOptions {
    IPasswordPrompt* password = nullptr;
    // Empty: pictures come over without thumbnails.
    ThumbnailMaker makeThumbnail = [](CDiaryStore& target, Unit attachment) {
        // A picture without a thumbnail is still shown: the pane draws the picture itself.
        static_cast<void>(MakeThumbnailRecord(target, attachment));
    };
};

// The data of every older version by version index: 0-3 the databases of the oldest versions
// ("Marlune.mdb" ... "Marlune17.dat"), 4-10 data files of this container ("Marlune20.dat" ...
// "Marlune40.dat"), which the store takes in itself.
const QStringList& OlderDataFileNames();
constexpr int kFirstOlderDataFile = 4;
// The name of version index 4-10; empty for any other index.
QString OlderDataFileName(int versionIndex);
// Takes the older file of `versionIndex` in the data folder into the data file, renames it to
// ".backup" and compresses attachments the older layout kept uncompressed.
[[nodiscard]] bool MigrateOlderDataFile(CDiaryStore& store, int versionIndex, const OlderFileOptions& options,
                                        IProgress& progress);
// The same for the older file at `olderPath` (a folder other than the data folder).
[[nodiscard]] bool MigrateOlderDataFileAt(CDiaryStore& store, int versionIndex, const QString& olderPath,
                                          const OlderFileOptions& options, IProgress& progress);
// Converts every record of the older file into the open `target`. Converter mode: no password
// question, progress from 50 to 100.
[[nodiscard]] BulkResult TakeInOlderFile(int versionIndex, const QString& olderPath, CDiaryStore& target,
                                         bool converterMode, const OlderFileOptions& options,
                                         IProgress& progress);

// The data file replaced by a work copy ("Marlune42.mtemp") that `intake` fills, as the other
// whole-file operations do it: the old-database migration runs the converter and takes its output in
// here. The data file stays locked throughout and is swapped only on BulkResult::Done.
[[nodiscard]] BulkResult ReplaceThroughWorkCopy(CDiaryStore& store,
                                                const std::function<BulkResult(CDiaryStore& work)>& intake);

// ---- the sealed form (store/internal/SealedLayout.h) ----

// Rewrites the normal data file sealed under `passphrase` (any length, any characters), through the
// one door that replaces the data file: a crash leaves the old or the new file. `recoveryCode`
// receives the recovery key, which also opens the file, to be shown to the user once. The store
// goes on with the sealed file and keeps its keys.
[[nodiscard]] BulkResult SealDataFile(CDiaryStore& store, const QString& passphrase, QString* recoveryCode,
                                      IProgress& progress);
// Rewrites the open sealed data file in the normal form, through the same door. Records that fail
// their tag stay free space in it.
[[nodiscard]] BulkResult UnsealDataFile(CDiaryStore& store, IProgress& progress);
// Replaces only the key block of the open sealed file: the passphrase changes, the recovery key
// stays. The passphrase stretching keeps the file's limits where they are larger than ours.
[[nodiscard]] bool ChangePassphrase(CDiaryStore& store, const QString& passphrase);
// Makes a new recovery key for the open sealed file (the old one stops opening it).
[[nodiscard]] bool MakeNewRecoveryKey(CDiaryStore& store, QString* recoveryCode);
// Test seam: the stretching limits of new key blocks small (true) or the real ones (false).
void SetFastPassphraseStretchForTesting(bool fast);

// ---- test seams ----

// The states of a whole-file replacement (see the top of this file) and of a copy to a temporary
// name; a test hook is told of each as it is reached and may stop the operation right there, as a
// crash would (nothing is cleaned up).
enum class FileState { WorkWritten, WorkFlushed, Swapped, SourceEmptied };
void SetFileStateHookForTesting(std::function<bool(FileState)> stopAt);
