// The file-level steps shared by the whole-file operations: copying with progress to a temporary
// name, and the one door through which the data file is ever replaced (ReplaceDataFile).
#pragma once

#include "store/Progress.h"
#include "store/WholeFileOps.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class CDiaryStore;
struct WalkedFile;

namespace fileswap
{
// Tells the test hook that `state` was reached; true when the operation must stop right here.
bool StopAt(FileState state);

enum class Outcome { Done, Failed, Cancelled, Stopped };

// Copies `source` to `target` through "<target>.part": the temporary file is written, flushed and
// renamed over the target only when complete, so an interrupted copy never harms a previous
// target. `progress` (optional) is stepped in percent of the bytes; `stamp` (optional) becomes the
// copy's last-write time. `errorText` receives the system's text of a failure.
// `reportStates` is off for the work copies of merge and migration, whose states are the swap's.
Outcome CopyFile(const QString& source, const QString& target, IProgress* progress, QString* errorText,
                 const QDateTime* stamp = nullptr, bool reportStates = true);

// `path` with its last four characters (".dat") replaced by `suffix`.
QString WithSuffix(const QString& path, const QString& suffix);

// Keeps the data file of `store` open, and so locked, for the whole of an operation: a store that was
// open stays open; a closed one is opened and closed again at the end. Nothing else (another process,
// or a second store of this one) can write the file meanwhile. `forWriting`: the operation replaces
// the file, so a store open read-only is opened again for writing. When the file is held elsewhere,
// Held() is false after the "in use" message.
class CHold
{
public:
    CHold(CDiaryStore& store, bool forWriting);
    ~CHold();
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;
    bool Held() const { return m_held; }

private:
    CDiaryStore& m_store;
    bool m_wasOpen;
    bool m_held = false;
};

// The one way the data file of `store` is replaced. With `copyFirst` the work file starts as a copy
// of the data file; `intake` then writes the work file (it gets the work file's path) and returns
// BulkResult::Done, BulkResult::Failed or BulkResult::Cancelled, having told the user why. The states, in
// order:
//   work written   intake done: the data file is untouched;
//   work flushed   the work file is on the disk, opened and locked by this process;
//   swapped        renamed over the data file, the folder flushed, the store going on with it.
// The data file stays locked from the first read to the swap, and the work file is locked before it
// takes the data file's name, so no other opener can slip in between (a writer there would write into
// a file about to be replaced, and its acknowledged write would be lost). Any failure removes the work
// file and leaves the store on the unchanged data file; a stop from the test hook leaves everything
// where it is, as a crash would.
// `walked` (optional), filled by `intake`, is its walk of the finished work file: the store takes it
// after the swap instead of walking the file again, when the file is still the same, unwritten.
BulkResult ReplaceDataFile(CDiaryStore& store, const QString& workPath, bool copyFirst,
                           const std::function<BulkResult(const QString& workPath)>& intake,
                           const WalkedFile* walked = nullptr);
// The work-copy form of ReplaceDataFile, for merge and the intake of older data: the work file
// ("<data file>.mtemp") starts as a copy of the data file, `intake` writes into it as a store opened
// beside `store`, and it is flushed before the swap.
BulkResult ReplaceThroughWorkCopy(CDiaryStore& store,
                                  const std::function<BulkResult(CDiaryStore& work)>& intake);
} // namespace fileswap
