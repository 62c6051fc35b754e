// Where a book is written: a new file or folder beside the target, renamed into place only once it
// is whole. A link at the target is replaced, never followed; a failure or a cancel leaves nothing.
#pragma once

#include <QFile>
#include <QString>
#include <memory>

namespace book
{
// Something the book may replace stands at `path` (or nothing does): for a file, a regular file or
// a link; for a folder, a link, an empty folder or a folder an earlier book made.
bool FileTargetFree(const QString& path);
bool FolderTargetFree(const QString& path);

// A new file beside the target, created exclusively (nothing planted there is followed).
class CTempFile
{
public:
    explicit CTempFile(const QString& target);
    ~CTempFile(); // removes the file unless committed
    bool IsOpen() const { return m_file && m_file->isOpen(); }
    QFile& File() { return *m_file; }
    // Checks every write, flushes to the disk and renames over the target.
    bool Commit();

private:
    QString m_target;
    QByteArray m_path;
    std::unique_ptr<QFile> m_file;
    int m_fd = -1;
    bool m_done = false;
};

// A new folder beside the target, marked as a book's.
class CTempFolder
{
public:
    explicit CTempFolder(const QString& target);
    ~CTempFolder(); // removes the folder unless committed
    bool IsOpen() const { return !m_path.isEmpty(); }
    const QString& Path() const { return m_path; }
    // Swaps the folder into place and removes whatever stood there (the link itself, or the earlier
    // book); false, with the target as it was, when that is not possible.
    bool Commit();

private:
    QString m_target;
    QString m_path;
    bool m_done = false;
};

// The file an HTML book leaves in its folder so that a later book may replace the folder.
inline QString BookMarkerName()
{
    return QStringLiteral(".marlune-book");
}
} // namespace book
