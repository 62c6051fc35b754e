// A file opened with exclusive sharing: the file services the data file class builds on.
// Every opener of ours takes an exclusive, non-blocking lock on the file, so a second opener (another
// process, or a second store in this one) is refused with "in use" instead of sharing the file.
#pragma once

#include <QString>
#include <cstdint>

class CPlatformFile
{
public:
    enum class OpenResult { Opened, InUse, Failed };
    enum class Error { None, InUse, DiskFull, ReadOnly, NotFound, Other };

    CPlatformFile() = default;
    CPlatformFile(const CPlatformFile&) = delete;
    CPlatformFile& operator=(const CPlatformFile&) = delete;
    virtual ~CPlatformFile();

    // Opens an existing file, read-only or for reading and writing, with exclusive sharing.
    OpenResult Open(const QString& path, bool readOnly);
    // Creates the file (truncating an existing one) for reading and writing, with exclusive sharing.
    OpenResult Create(const QString& path);
    // Creates a file that must not exist yet, never through a link: for the work files the program
    // makes in a folder others may write into. Fails when anything is at `path`.
    OpenResult CreateNew(const QString& path);
    // Opens an existing regular file for reading and writing; a link at `path` is refused.
    OpenResult OpenNoFollow(const QString& path);
    void Close();
    // Closes on another thread. The last descriptor of a large file that was replaced frees the
    // file's blocks when it closes, which can take a good part of a second. Never throws: without
    // a thread the descriptor is closed on this one.
    void CloseInBackground() noexcept;
    static void CloseInBackground(int fd) noexcept;
    bool IsOpen() const { return m_fd >= 0; }
    // Renames the open file to `path`, replacing what is there, and keeps it open and locked: the
    // file under the new name is ours from the first moment any other opener can see it.
    bool RenameTo(const QString& path);
    // Takes over the open file (and its lock) of `other`, closing this one's first; `other` is closed.
    void TakeOver(CPlatformFile& other);
    // False when the open file is no longer the one at its path (deleted, or renamed over by another
    // process): writing to it then would write into a file nobody will read again.
    bool StillAtPath() const;
    bool IsReadOnly() const { return m_readOnly; }
    const QString& Path() const { return m_path; }

    void Seek(uint64_t position) { m_position = position; }
    uint64_t Position() const { return m_position; }
    // Reads up to `count` bytes at the current position; returns the number read (short at the end).
    int64_t Read(void* buffer, int64_t count);
    // Writes all `count` bytes at the current position; false on any failure (see LastError()).
    virtual bool Write(const void* buffer, int64_t count);
    // Sets the file length; growth reserves the disk space so that a full disk is told at once.
    bool SetLength(uint64_t length);
    uint64_t Length() const;
    // Which file is open and how it stands (device, inode, size, last write): two equal identities
    // taken at two moments mean the same file, unwritten in between as far as the system can tell
    // (a rename keeps it).
    struct Identity {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t writtenNs = 0;
        bool operator==(const Identity&) const = default;
    };
    // The open file's identity; all zero when none is open.
    Identity FileIdentity() const;
    // When the file's inode last changed (st_ctime, in ns): any write, rename or change of its times
    // moves it, and no program can set it back; 0 when none is open.
    int64_t StatusChangedNs() const;
    // Forces written data to the disk (fdatasync).
    bool Flush();

    // A read-only map of the file's first `length` bytes, for walking many small pieces without a
    // system call each; unmapped when it goes. Empty (data() null) when the file cannot be mapped.
    class CView
    {
    public:
        CView() = default;
        CView(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
        ~CView();
        CView(CView&& other) noexcept : m_data(other.m_data), m_size(other.m_size) { other.m_data = nullptr; }
        CView(const CView&) = delete;
        CView& operator=(const CView&) = delete;
        CView& operator=(CView&&) = delete;
        const uint8_t* data() const { return m_data; }
        size_t size() const { return m_size; }

    private:
        const uint8_t* m_data = nullptr;
        size_t m_size = 0;
    };
    CView Map(uint64_t length) const;

    // Copies `bytes` bytes of this file from offset `from` into the open descriptor `target` at offset
    // `to`, inside the kernel where it can (the file system may then share the blocks instead of
    // writing them), else through a buffer. False on any failure or when this file is shorter.
    bool CopyRangeTo(int target, uint64_t from, uint64_t to, uint64_t bytes);

    Error LastError() const { return m_error; }
    QString LastErrorText() const;

    // True when the file carries no write permission (our stand-in for the read-only attribute).
    static bool IsReadOnlyFile(const QString& path);

protected:
    void SetError(Error error, int errnoValue = 0)
    {
        m_error = error;
        m_errno = errnoValue;
    }
    bool WriteRaw(const void* buffer, int64_t count);

private:
    OpenResult OpenFd(const QString& path, int flags);
    void SetErrorFromErrno(int e);

    int m_fd = -1;
    bool m_readOnly = false;
    uint64_t m_position = 0;
    QString m_path;
    Error m_error = Error::None;
    int m_errno = 0;
};
