// The file-level steps shared by the whole-file operations: copying with progress to a temporary
// name, replacing the data file by a finished work file, and writing a store's header directly.
#pragma once

#include "store/Progress.h"
#include "store/WholeFileOps.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class CDiaryStore;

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

// Replaces `target` by the finished work file `work`: flush the work file, rename it over the
// target, flush the folder. Before the rename the target is untouched; after it, it is the work.
Outcome ReplaceWith(const QString& work, const QString& target, QString* errorText);

// `path` with its last four characters (".dat") replaced by `suffix`.
QString WithSuffix(const QString& path, const QString& suffix);

// Reads, changes and writes back the 128-byte header of an open store, enciphered with its key.
// Only for fields the store keeps no copy of (everything but the total unit count).
bool PatchHeader(CDiaryStore& store, const std::function<void(uint8_t*)>& change);

// Restores the open state of the store when it goes out of scope: a store that was open when the
// operation began is opened again, however the operation ends.
class CReopenGuard
{
public:
    explicit CReopenGuard(CDiaryStore& store);
    ~CReopenGuard();
    CReopenGuard(const CReopenGuard&) = delete;
    CReopenGuard& operator=(const CReopenGuard&) = delete;

private:
    CDiaryStore& m_store;
    bool m_wasOpen;
};
} // namespace fileswap
