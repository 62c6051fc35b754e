// The file-system side of attachments: the program temporary folder, file times and attributes, and
// turning a stored (untrusted) file name into a name that is safe to create inside a folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <unistd.h>

// Times and attribute byte of a file as the Attachment record keeps them.
struct FileStamp {
    int64_t creation = 0; // seconds since 1970-01-01 UTC
    int64_t lastWrite = 0;
    int64_t lastAccess = 0;
    uint8_t attributes = 0; // 0x01 read-only
};

// Reads the stamps of an open file. Creation time comes from statx where the file system keeps it,
// else it is the last-write time.
bool ReadFileStamp(int fd, FileStamp* out);

// The user's temporary folder followed by the program's name; created when missing. Empty when it
// cannot be created.
QString ProgramTempFolder();

// A file in the program temporary folder that is removed when this object goes. Prepare() makes an
// old file of the same name writable and deletes it first.
class CTempFile
{
public:
    explicit CTempFile(const QString& fileName);
    ~CTempFile();
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    const QString& Path() const { return m_path; }
    bool Prepare();

private:
    QString m_path;
    QString m_madeFolder; // the program's temporary folder when this file made it: removed with it
};

// Makes a stored file name safe to create in a folder: only the part after the last '/' or '\',
// without a drive prefix; control characters and lone surrogates become '_'; ".", ".." and empty
// names become "attachmentNNN"; the result fits the file system's 255-byte name limit (the stem is
// shortened, the extension kept). `copy` >= 2 adds "(copy)" before the extension.
QString SafeFileName(const QString& storedName, int number, int copy = 1);

// Splits "name.ext" into stem and ".ext" (a leading dot does not start an extension).
void SplitExtension(const QString& name, QString* stem, QString* extension);

// A file descriptor closed when it goes.
class CFd
{
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Reads the whole file behind `fd`; nullopt on a short read.
std::optional<QByteArray> ReadAll(int fd, qint64 size);
