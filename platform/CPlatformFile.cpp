/*
 * Wraps one POSIX descriptor of a regular file that is held under an exclusive flock for as long
 * as it is open. The four ways of opening differ just in their flags and meet in OpenFd, which
 * opens, checks the file type, takes the lock and only then fills the members. Read and WriteRaw
 * work at m_position with pread and pwrite, so the kernel's own file offset plays no part. Failing
 * opens, reads, writes and copies leave a category and an errno value behind for LastError and
 * LastErrorText, while Map and the const queries tell of failure by their return value alone.
 */
#include "platform/CPlatformFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

CPlatformFile::~CPlatformFile()
{
    Close();
}

CPlatformFile::OpenResult CPlatformFile::Open(const QString& path, bool readOnly)
{
    return OpenFd(path, readOnly ? O_RDONLY : O_RDWR);
}

CPlatformFile::OpenResult CPlatformFile::CreateNew(const QString& path)
{
    // O_EXCL makes the existence check and the creation one atomic step, so of two callers racing
    // for the same path only one succeeds.
    return OpenFd(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
}

CPlatformFile::OpenResult CPlatformFile::OpenNoFollow(const QString& path)
{
    // O_NOFOLLOW covers the last path component only; links among the parent folders are still
    // followed.
    return OpenFd(path, O_RDWR | O_NOFOLLOW);
}

CPlatformFile::OpenResult CPlatformFile::Create(const QString& path)
{
    // Truncate only once the lock is ours, so that creating over a file in use never destroys it.
    const OpenResult r = OpenFd(path, O_RDWR | O_CREAT);
    if (r != OpenResult::Opened)
        return r;
    if (::ftruncate(m_fd, 0) != 0) {
        // The error is recorded before Close, since closing may change errno; Close leaves the
        // recorded error as it is.
        SetErrorFromErrno(errno);
        Close();
        return OpenResult::Failed;
    }
    return r;
}

CPlatformFile::OpenResult CPlatformFile::OpenFd(const QString& path, int flags)
{
    // The old descriptor must go first: flock conflicts between separate opens even within one
    // process, so reopening the same path would otherwise meet this object's own lock.
    Close();
    m_error = Error::None;
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started by exec; an inherited copy would
        // hold the lock after this object has closed its own.
        fd = ::open(native.constData(), flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetErrorFromErrno(errno);
        return OpenResult::Failed;
    }
    struct stat st {
    };
    // A directory opens without error under O_RDONLY, so the type has to be checked on the
    // descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(Error::Other, errno ? errno : EISDIR);
        ::close(fd);
        return OpenResult::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved because close may overwrite errno before it is examined.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            SetError(Error::InUse, e);
            return OpenResult::InUse;
        }
        SetErrorFromErrno(e);
        return OpenResult::Failed;
    }
    m_fd = fd;
    // O_RDONLY is zero on Linux and cannot be tested as a bit, so the access mode is masked out
    // and compared: O_RDWR | O_CREAT masks to O_RDWR, giving false.
    m_readOnly = (flags & O_ACCMODE) == O_RDONLY;
    m_position = 0;
    m_path = path;
    return OpenResult::Opened;
}

bool CPlatformFile::RenameTo(const QString& path)
{
    if (m_fd < 0)
        return false;
    // The lock belongs to the open file, not to its name, so it survives the rename. Rename works
    // within one file system only; across two it fails and m_path keeps the old name.
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(path).constData()) != 0) {
        SetErrorFromErrno(errno);
        return false;
    }
    m_path = path;
    return true;
}

void CPlatformFile::TakeOver(CPlatformFile& other)
{
    Close();
    m_fd = other.m_fd;
    m_readOnly = other.m_readOnly;
    // The position is not carried over: the next Read or Write starts at offset 0 unless Seek is
    // called first.
    m_position = 0;
    m_path = other.m_path;
    m_error = Error::None;
    // Cleared without closing, so that the descriptor, and the lock with it, has exactly one
    // owner.
    other.m_fd = -1;
}

CPlatformFile::CView::~CView()
{
    // A view that was moved from has a null pointer here, so each mapping is unmapped once.
    if (m_data)
        ::munmap(const_cast<uint8_t*>(m_data), m_size);
}

// The length is not checked against the file: touching a page wholly beyond its end raises SIGBUS,
// so callers must keep within Length(). The mapping stays valid after the descriptor is closed.
CPlatformFile::CView CPlatformFile::Map(uint64_t length) const
{
    if (m_fd < 0 || length == 0 || length > uint64_t(SIZE_MAX))
        return {};
    void* p = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED)
        return {};
    // The walk reads ahead in file order.
    ::madvise(p, size_t(length), MADV_SEQUENTIAL);
    return CView(p, size_t(length));
}

// Works at explicit offsets and leaves m_position alone. After a failure, the pieces already
// copied remain in the target.
bool CPlatformFile::CopyRangeTo(int target, uint64_t from, uint64_t to, uint64_t bytes)
{
    if (m_fd < 0 || target < 0) {
        SetError(Error::Other, EBADF);
        return false;
    }
    bool kernel = true;
    std::unique_ptr<char[]> buffer;
    constexpr size_t kPiece = size_t(1) << 20;
    while (bytes > 0) {
        const size_t want = size_t(std::min<uint64_t>(bytes, uint64_t(1) << 30));
        ssize_t n = -1;
#if defined(__linux__)
        if (kernel) {
            // The call advances these copies, while from and to move only at the end of a round. A
            // refused kernel copy therefore falls through to the buffer at the same offsets, and
            // later rounds stay with the buffer: 3 MiB then takes three rounds of 1 MiB when the
            // reads come back full.
            loff_t in = loff_t(from), out = loff_t(to);
            n = ::copy_file_range(m_fd, &in, target, &out, want, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                kernel = false;
        }
#else
        kernel = false;
#endif
        if (!kernel) {
            if (!buffer)
                buffer = std::make_unique<char[]>(kPiece);
            n = ::pread(m_fd, buffer.get(), std::min(want, kPiece), off_t(from));
            // pwrite may take only part of the piece, so the rest is offered again from w on; a
            // failed or empty read skips this loop and is handled below.
            for (ssize_t w = 0; n > 0 && w < n;) {
                const ssize_t k = ::pwrite(target, buffer.get() + w, size_t(n - w), off_t(to + uint64_t(w)));
                if (k < 0 && errno == EINTR)
                    continue;
                if (k <= 0) {
                    SetErrorFromErrno(k < 0 ? errno : ENOSPC);
                    return false;
                }
                w += k;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetErrorFromErrno(errno);
            return false;
        }
        if (n == 0) {
            SetError(Error::Other, EIO); // the file ends before the range does
            return false;
        }
        from += uint64_t(n);
        to += uint64_t(n);
        bytes -= uint64_t(n);
    }
    return true;
}

bool CPlatformFile::StillAtPath() const
{
    struct stat open {
    }, named{};
    if (m_fd < 0 || ::fstat(m_fd, &open) != 0 || open.st_nlink == 0)
        return false;
    // An inode number is unique only within its device, so both must match.
    return ::stat(QFile::encodeName(m_path).constData(), &named) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

void CPlatformFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the descriptor also releases the lock
        m_fd = -1;
    }
    m_position = 0;
}

void CPlatformFile::CloseInBackground() noexcept
{
    // The lock lasts until the other thread has closed the descriptor, so opening the same file
    // again straight away can still give InUse. This object is free for reuse at once, as the
    // thread gets the number by value.
    if (m_fd >= 0)
        CloseInBackground(m_fd);
    m_fd = -1;
    m_position = 0;
}

void CPlatformFile::CloseInBackground(int fd) noexcept
{
    if (fd < 0)
        return;
    // A thread that cannot be started (no memory, a process limit) must not take the caller, a
    // swap halfway through, down with it: the descriptor is then closed here, only more slowly.
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (...) {
        ::close(fd);
    }
}

// A short count means the end of the file or an error, and only an error is recorded. With 10
// bytes left and 20 asked for, the first pread gives 10, the next gives 0, and 10 is returned.
int64_t CPlatformFile::Read(void* buffer, int64_t count)
{
    if (m_fd < 0 || count < 0) {
        SetError(Error::Other, EBADF);
        return 0;
    }
    auto* p = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, p + done, size_t(count - done), off_t(m_position + uint64_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetErrorFromErrno(errno);
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    m_position += uint64_t(done);
    return done;
}

bool CPlatformFile::Write(const void* buffer, int64_t count)
{
    return WriteRaw(buffer, count);
}

bool CPlatformFile::WriteRaw(const void* buffer, int64_t count)
{
    if (m_fd < 0 || count < 0) {
        SetError(Error::Other, EBADF);
        return false;
    }
    if (m_readOnly) {
        SetError(Error::ReadOnly, EBADF);
        return false;
    }
    const auto* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(m_fd, p + done, size_t(count - done), off_t(m_position + uint64_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetErrorFromErrno(errno);
            // The position moves past what did reach the file, so after a failure it shows how far
            // the write got.
            m_position += uint64_t(done);
            return false;
        }
        done += n;
    }
    m_position += uint64_t(done);
    return true;
}

bool CPlatformFile::SetLength(uint64_t length)
{
    if (m_fd < 0) {
        SetError(Error::Other, EBADF);
        return false;
    }
    if (m_readOnly) {
        SetError(Error::ReadOnly, EBADF);
        return false;
    }
    const uint64_t current = Length();
    // Growing from 4096 to 10000 reserves 5904 bytes from offset 4096 on, which also extends the
    // file. posix_fallocate returns its error code instead of setting errno. Where the file system
    // does not support it, ftruncate below sets the length without reserving space.
    if (length > current) {
        // ftruncate alone would make a sparse file and the full disk would only show at a later write.
        const int rc = ::posix_fallocate(m_fd, off_t(current), off_t(length - current));
        if (rc == 0)
            return true;
        if (rc != EOPNOTSUPP && rc != EINVAL) {
            SetErrorFromErrno(rc);
            return false;
        }
    }
    if (::ftruncate(m_fd, off_t(length)) != 0) {
        SetErrorFromErrno(errno);
        return false;
    }
    return true;
}

CPlatformFile::Identity CPlatformFile::FileIdentity() const
{
    struct stat st {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
    // Seconds are widened to 64 bits before multiplying: 2 s and 5 ns become 2000000005.
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

int64_t CPlatformFile::StatusChangedNs() const
{
    struct stat st {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

uint64_t CPlatformFile::Length() const
{
    struct stat st {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}

bool CPlatformFile::Flush()
{
    if (m_fd < 0)
        return false;
    // A read-only file has nothing of ours to force out, so this counts as success.
    if (m_readOnly)
        return true;
    if (::fdatasync(m_fd) != 0) {
        SetErrorFromErrno(errno);
        return false;
    }
    return true;
}

QString CPlatformFile::LastErrorText() const
{
    return QString::fromLocal8Bit(std::strerror(m_errno));
}

bool CPlatformFile::IsReadOnlyFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {
    };
    // A path that cannot be examined, such as a missing file, is reported as not read-only.
    if (::stat(native.constData(), &st) != 0)
        return false;
    // Root may write anywhere, so the permission bits are what count as the read-only attribute.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // Catches what the mode bits do not show, such as a 0644 file of another user or a read-only
    // mount.
    return ::access(native.constData(), W_OK) != 0;
}

void CPlatformFile::SetErrorFromErrno(int e)
{
    // Permission errors count as ReadOnly whatever the operation was, so a file that may not even
    // be read is reported that way too.
    switch (e) {
    case ENOSPC:
    case EDQUOT:
        SetError(Error::DiskFull, e);
        break;
    case EWOULDBLOCK:
        SetError(Error::InUse, e);
        break;
    case EROFS:
    case EACCES:
    case EPERM:
        SetError(Error::ReadOnly, e);
        break;
    case ENOENT:
        SetError(Error::NotFound, e);
        break;
    default:
        SetError(Error::Other, e);
        break;
    }
}
