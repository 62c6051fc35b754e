#include "store/internal/FileSwap.h"
#include "store/internal/StoreAccess.h"

#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/StoreUi.h"
#include "store/internal/CMarluneFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#endif

namespace
{
std::function<bool(FileState)>& Hook()
{
    static std::function<bool(FileState)> hook;
    return hook;
}

QString ErrnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool FlushPath(const QString& path, bool folder)
{
    Fd f;
    f.fd = ::open(Native(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (f.fd < 0)
        return false;
    return ::fsync(f.fd) == 0;
}

QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}
} // namespace

void SetFileStateHookForTesting(std::function<bool(FileState)> stopAt)
{
    Hook() = std::move(stopAt);
}

namespace fileswap
{
bool StopAt(FileState state)
{
    return Hook() && Hook()(state);
}

Outcome CopyFile(const QString& source, const QString& target, IProgress* progress, QString* errorText,
                 const QDateTime* stamp, bool reportStates)
{
    auto stopAt = [reportStates](FileState state) { return reportStates && StopAt(state); };
    auto fail = [&](int e) {
        if (errorText)
            *errorText = ErrnoText(e);
        return Outcome::Failed;
    };
    Fd in;
    in.fd = ::open(Native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        return fail(errno);
    struct stat st {
    };
    if (::fstat(in.fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(EISDIR);

    // The temporary name is fixed so that a copy interrupted by a crash is simply overwritten by the
    // next one; it is removed first so that a link planted there is never followed.
    const QString part = target + QStringLiteral(".part");
    const QByteArray partName = Native(part);
    ::unlink(partName.constData());
    // The file a finished copy replaces: its cached pages are useless from now on, and given back
    // before the copy they take the new data at once, where fresh pages cost the copy up to several
    // times as long. It stays whole until the rename; held open across it, the blocks of a large
    // file are freed afterwards, off the path the user waits on.
    Fd replaced;
    if (reportStates) {
        replaced.fd = ::open(Native(target).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
#if defined(__linux__)
        if (replaced.fd >= 0)
            ::posix_fadvise(replaced.fd, 0, 0, POSIX_FADV_DONTNEED);
#endif
    }
    Fd out;
    out.fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out.fd < 0)
        return fail(errno);
    auto discard = [&](Outcome o, int e) {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(partName.constData());
        if (o == Outcome::Failed && errorText)
            *errorText = ErrnoText(e);
        return o;
    };

    const uint64_t total = uint64_t(st.st_size);
    uint64_t done = 0;
    int lastPercent = -1;
    // About a hundredth of the file per step, so that the bar moves and Cancel is heard on any size.
    const size_t kChunk = size_t(std::clamp<uint64_t>(total / 100, uint64_t(64) << 10, uint64_t(8) << 20));
    std::unique_ptr<char[]> buffer;
#if !defined(__linux__)
    buffer = std::make_unique<char[]>(kChunk);
#endif
#if defined(__linux__) && defined(FICLONE)
    // Where the file system can share the blocks (a reflink), the copy is one step that writes no data.
    if (total > 0 && ::ioctl(out.fd, FICLONE, in.fd) == 0) {
        done = total;
        if (progress && !progress->Step(100))
            return discard(Outcome::Cancelled, 0);
    }
#endif
    while (done < total) {
        const size_t want = size_t(std::min<uint64_t>(kChunk, total - done));
        ssize_t n = -1;
#if defined(__linux__)
        // In-kernel copy where the file system offers it; the plain loop below otherwise.
        if (!buffer) {
            loff_t inOff = loff_t(done), outOff = loff_t(done);
            n = ::copy_file_range(in.fd, &inOff, out.fd, &outOff, want, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                buffer = std::make_unique<char[]>(kChunk);
            else if (n < 0 && errno != EINTR)
                return discard(Outcome::Failed, errno);
        }
#endif
        if (n < 0 && buffer) {
            n = ::pread(in.fd, buffer.get(), want, off_t(done));
            if (n < 0 && errno != EINTR)
                return discard(Outcome::Failed, errno);
            for (ssize_t w = 0; n > 0 && w < n;) {
                const ssize_t k =
                    ::pwrite(out.fd, buffer.get() + w, size_t(n - w), off_t(done + uint64_t(w)));
                if (k < 0 && errno == EINTR)
                    continue;
                if (k <= 0)
                    return discard(Outcome::Failed, k < 0 ? errno : ENOSPC);
                w += k;
            }
        }
        if (n == 0)
            return discard(Outcome::Failed, EIO); // the source became shorter while copying
        if (n > 0)
            done += uint64_t(n);
        if (progress) {
            const int percent = int(done * 100 / total);
            if (percent != lastPercent) {
                lastPercent = percent;
                if (!progress->Step(percent))
                    return discard(Outcome::Cancelled, 0);
            }
        }
    }
    if (stamp && stamp->isValid()) {
        const int64_t ms = stamp->toMSecsSinceEpoch();
        const timespec times[2] = {{time_t(ms / 1000), long(ms % 1000) * 1000000L},
                                   {time_t(ms / 1000), long(ms % 1000) * 1000000L}};
        ::futimens(out.fd, times);
    }
    if (stopAt(FileState::WorkWritten))
        return Outcome::Stopped;
    // Flushed before the rename: a rename that reached the disk ahead of the data would leave a
    // target of the right name and the wrong content after a crash. A work copy (merge, migration)
    // is only a draft until ReplaceDataFile flushes it before its own rename, so here its write-back is
    // merely started: the disk then works while the records are merged into it.
    if (!reportStates) {
#if defined(__linux__)
        ::sync_file_range(out.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    } else if (::fsync(out.fd) != 0) {
        return discard(Outcome::Failed, errno);
    }
    ::close(out.fd);
    out.fd = -1;
    if (stopAt(FileState::WorkFlushed))
        return Outcome::Stopped;
    if (::rename(partName.constData(), Native(target).constData()) != 0) {
        const int e = errno;
        ::unlink(partName.constData());
        return fail(e);
    }
    FlushPath(FolderOf(target), true);
    CPlatformFile::CloseInBackground(replaced.fd);
    replaced.fd = -1;
    if (stopAt(FileState::Swapped))
        return Outcome::Stopped;
    return Outcome::Done;
}

QString WithSuffix(const QString& path, const QString& suffix)
{
    return path.left(path.size() - 4) + suffix;
}

CHold::CHold(CDiaryStore& store, bool forWriting)
    : m_store(store), m_wasOpen(store.IsOpen() && (!forWriting || !RecordFileOf(store).File().IsReadOnly()))
{
    if (m_wasOpen) {
        m_held = true;
        return;
    }
    // A store opened read-only (a refused or not yet checked file) is reopened for writing.
    switch (m_store.Open(!forWriting)) {
    case CDiaryStore::Opened:
        m_held = !forWriting || !RecordFileOf(m_store).File().IsReadOnly();
        if (!m_held)
            m_store.Ui()->ShowMessage(Str::AttachWriteFailed, MsgIcon::Warning); // cannot be replaced
        break;
    case CDiaryStore::InUse:
        m_store.Ui()->ShowMessage(Str::DataInUse, MsgIcon::Warning);
        break;
    default:
        // No file to hold (it is missing): the operation may still put one in place.
        m_held = !QFileInfo::exists(m_store.Path());
        if (!m_held)
            m_store.Ui()->ShowMessage(Str::DataInvalid, MsgIcon::Warning);
        break;
    }
}

CHold::~CHold()
{
    if (!m_wasOpen)
        m_store.Close();
}

BulkResult ReplaceDataFile(CDiaryStore& store, const QString& workPath, bool copyFirst,
                           const std::function<BulkResult(const QString&)>& intake, const WalkedFile* walked)
{
    IStoreUi& ui = *store.Ui();
    const QString dataPath = store.Path();
    QString error;
    // One failure rule: the work file goes, the user is told that the file could not be written.
    auto failed = [&]() {
        QFile::remove(workPath);
        ui.ShowMessage(Str::AttachWriteFailed, MsgIcon::Warning);
        return BulkResult::Failed;
    };
    QFile::remove(workPath);
    if (copyFirst) {
        switch (CopyFile(dataPath, workPath, nullptr, &error, nullptr, false)) {
        case Outcome::Done:
            break;
        case Outcome::Stopped:
            return BulkResult::Failed;
        default:
            return failed();
        }
    }
    const BulkResult result = intake(workPath);
    if (result != BulkResult::Done) {
        QFile::remove(workPath);
        return result;
    }
    if (StopAt(FileState::WorkWritten))
        return BulkResult::Failed;
    CMarluneFile next;
    if (next.Open(workPath, false) != CPlatformFile::OpenResult::Opened)
        return failed();
    // Flushed before the rename: a rename that reached the disk ahead of the data would leave a data
    // file of the right name and the wrong content after a crash.
    if (!next.Flush())
        return failed();
    if (StopAt(FileState::WorkFlushed))
        return BulkResult::Failed;
    // rename() replaces the data file in one step: there is no moment without a complete data file.
    if (!next.RenameTo(dataPath)) {
        next.Close();
        return failed();
    }
    FlushPath(FolderOf(dataPath), true);
    RecordFileOf(store).AdoptFile(next, store.Key(), walked);
    if (StopAt(FileState::Swapped))
        return BulkResult::Failed;
    return BulkResult::Done;
}
BulkResult ReplaceThroughWorkCopy(CDiaryStore& store,
                                  const std::function<BulkResult(CDiaryStore& work)>& intake)
{
    IStoreUi& ui = *store.Ui();
    return ReplaceDataFile(
        store, WithSuffix(store.Path(), QStringLiteral(".mtemp")), true,
        [&](const QString& workPath) -> BulkResult {
            CDiaryStore work(&ui);
            if (work.OpenBeside(store, workPath, false) != CDiaryStore::Opened || !work.Verify()) {
                ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
                return BulkResult::Failed;
            }
            const BulkResult result = intake(work);
            return result == BulkResult::Done && !RecordFileOf(work).Flush() ? BulkResult::Failed : result;
        });
}
} // namespace fileswap

bool ReopenStore(CDiaryStore& store)
{
    switch (store.Open()) {
    case CDiaryStore::Opened:
        return true;
    case CDiaryStore::InUse:
        store.Ui()->ShowMessage(Str::DataInUse, MsgIcon::Warning);
        return false;
    default:
        store.Ui()->ShowMessage(Str::DataInvalid, MsgIcon::Warning);
        return false;
    }
}
