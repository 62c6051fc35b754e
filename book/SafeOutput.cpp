#include "book/SafeOutput.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace book
{
namespace
{
QByteArray TempTemplate(const QString& target)
{
    const QFileInfo t(target);
    return QFile::encodeName(t.absolutePath() + QStringLiteral("/.") + t.fileName()) + ".XXXXXX";
}

int LinkStat(const QString& path, struct stat* st)
{
    return ::lstat(QFile::encodeName(path).constData(), st);
}
} // namespace

bool FileTargetFree(const QString& path)
{
    struct stat st {
    };
    if (LinkStat(path, &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

bool FolderTargetFree(const QString& path)
{
    struct stat st {
    };
    if (LinkStat(path, &st) != 0)
        return errno == ENOENT;
    if (S_ISLNK(st.st_mode))
        return true;
    if (!S_ISDIR(st.st_mode))
        return false;
    const QDir dir(path);
    return dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) ||
           QFileInfo(dir.filePath(BookMarkerName())).isFile();
}

CTempFile::CTempFile(const QString& target) : m_target(target), m_path(TempTemplate(target))
{
    m_fd = ::mkstemp(m_path.data());
    if (m_fd < 0) {
        m_path.clear();
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
    m_file = std::make_unique<QFile>();
    if (!m_file->open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        m_file.reset();
}

CTempFile::~CTempFile()
{
    if (m_file)
        m_file->close();
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_done && !m_path.isEmpty())
        ::unlink(m_path.constData());
}

bool CTempFile::Commit()
{
    if (!m_file)
        return false;
    bool ok = m_file->flush() && m_file->error() == QFileDevice::NoError;
    m_file->close();
    m_file.reset();
    ok = ok && ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    // rename() replaces a link at the target by the file; the link's own target is never touched.
    ok = ok && FileTargetFree(m_target) &&
         ::rename(m_path.constData(), QFile::encodeName(m_target).constData()) == 0;
    m_done = ok;
    return ok;
}

CTempFolder::CTempFolder(const QString& target) : m_target(target)
{
    QByteArray path = TempTemplate(target);
    if (!::mkdtemp(path.data()))
        return;
    m_path = QFile::decodeName(path);
    QFile marker(m_path + QLatin1Char('/') + BookMarkerName());
    if (!marker.open(QIODevice::WriteOnly)) {
        QDir(m_path).removeRecursively();
        m_path.clear();
    }
}

CTempFolder::~CTempFolder()
{
    if (!m_done && !m_path.isEmpty())
        QDir(m_path).removeRecursively(); // our own folder: it holds no link we did not write
}

bool CTempFolder::Commit()
{
    if (m_path.isEmpty() || !FolderTargetFree(m_target))
        return false;
    ::chmod(
        QFile::encodeName(m_path).constData(), 0777 & ~[] {
            const mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }());
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(m_target);
    if (::rename(from.constData(), to.constData()) == 0) { // nothing, or an empty folder, was there
        m_done = true;
        return true;
    }
    // A link or an earlier book: swap the two names in one step, then remove what now stands at
    // ours: the link itself (never what it points to), or the earlier book's folder.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0)
        return false;
    m_done = true;
    struct stat st {
    };
    if (::lstat(from.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        QDir(m_path).removeRecursively();
    else
        ::unlink(from.constData());
    return true;
}
} // namespace book
