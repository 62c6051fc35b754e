/*
 * Supports moving attachments between disk and diary: reading a file's times and bytes through a
 * descriptor, turning stored names into usable file names, and looking after temporary files.
 * CTempFile takes its folder from ProgramTempFolder and its name from SafeFileName; Prepare clears
 * away what already stands at that path, and the destructor deletes the file. When no folder can
 * be made the path stays empty, and Prepare then returns false.
 */
#include "store/internal/AttachmentFiles.h"

#include "res/MarluneStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
constexpr int kNameMaxBytes = 255; // NAME_MAX of the file systems we run on, in UTF-8 bytes

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Replaces what no file name may hold; keeps well-formed surrogate pairs.
QString CleanCharacters(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // Whole pairs are taken first, so a surrogate that reaches the next branch is a lone half
        // and becomes an underscore.
        if (IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name.at(i + 1).unicode())) {
            out.append(name.at(i));
            out.append(name.at(++i));
        } else if (c < 0x20 || c == 0x7F || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            out.append(QLatin1Char('_'));
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

// Cuts `text` to at most `bytes` UTF-8 bytes without splitting a surrogate pair.
QString CutToBytes(const QString& text, qsizetype bytes)
{
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const QString piece = pair ? text.mid(i, 2) : text.mid(i, 1);
        const qsizetype n = piece.toUtf8().size();
        // Stops at the first piece that does not fit, so the result is always a prefix of the
        // text.
        if (used + n > bytes)
            break;
        out += piece;
        used += n;
        if (pair)
            ++i;
    }
    return out;
}
} // namespace

bool ReadFileStamp(int fd, FileStamp* out)
{
    struct statx sx {
    };
    struct stat st {
    };
    int64_t created = 0;
    bool haveCreation = false;
    // An empty path with AT_EMPTY_PATH asks about fd itself. Failure here is not fatal: without a
    // creation time the last write time stands in below.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        haveCreation = (sx.stx_mask & STATX_BTIME) != 0;
        created = sx.stx_btime.tv_sec;
    }
    if (::fstat(fd, &st) != 0)
        return false;
    out->lastWrite = st.st_mtim.tv_sec;
    out->lastAccess = st.st_atim.tv_sec;
    out->creation = haveCreation ? created : out->lastWrite;
    // Read-only in the Windows sense: nobody may write it.
    out->attributes = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? 0x01 : 0x00;
    return true;
}

QString ProgramTempFolder()
{
    const QString folder = QDir::tempPath() + QLatin1Char('/') + MarluneString(Str::ProgramName);
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}

CTempFile::CTempFile(const QString& fileName)
{
    // Must be asked before ProgramTempFolder, which makes the folder; afterwards a folder made
    // here would look like an old one.
    const bool existed =
        QFileInfo(QDir::tempPath() + QLatin1Char('/') + MarluneString(Str::ProgramName)).isDir();
    const QString folder = ProgramTempFolder();
    if (folder.isEmpty())
        return;
    m_path = folder + QLatin1Char('/') + SafeFileName(fileName, 0);
    if (!existed)
        m_madeFolder = folder;
}

CTempFile::~CTempFile()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    // A folder this file made goes with it (when nothing else was put there meanwhile), so that a
    // command that attached a picture leaves no empty folder behind.
    if (!m_madeFolder.isEmpty())
        QDir().rmdir(m_madeFolder);
}

bool CTempFile::Prepare()
{
    if (m_path.isEmpty())
        return false;
    const QFileInfo info(m_path);
    // exists() follows links and is false for one whose target is gone, so links are tested
    // separately.
    if (info.exists() || info.isSymLink()) {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        if (!QFile::remove(m_path))
            return false;
    }
    return true;
}

void SplitExtension(const QString& name, QString* stem, QString* extension)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not start an extension: .profile is all stem, while a.tar.gz
    // splits into a.tar and .gz.
    if (dot <= 0) {
        *stem = name;
        extension->clear();
    } else {
        *stem = name.left(dot);
        *extension = name.mid(dot);
    }
}

QString SafeFileName(const QString& storedName, int number, int copy)
{
    QString name = storedName;
    // Both separators count on every platform: C:\pics\a.png and pics/a.png both become a.png.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    // "C:name" is a drive-relative path on Windows: drop the drive.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 0x80 &&
        name.at(0).isLetter())
        name = name.mid(2);
    name = CleanCharacters(name);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("attachment%1").arg(number, 3, 10, QLatin1Char('0'));

    QString stem, extension;
    SplitExtension(name, &stem, &extension);
    // Copy 2 of photo.png becomes photo(2).png; lower numbers add nothing.
    const QString suffix = copy >= 2 ? QStringLiteral("(%1)").arg(copy) : QString();
    if (extension.toUtf8().size() > 32) { // an overlong "extension" is part of the name
        stem += extension;
        extension.clear();
    }
    // Suffix and extension are reserved first and only the stem is cut: with (2) and .png it may
    // take 255 - 3 - 4 = 248 bytes.
    const qsizetype room = kNameMaxBytes - suffix.toUtf8().size() - extension.toUtf8().size();
    if (stem.toUtf8().size() > room)
        stem = CutToBytes(stem, room);
    if (stem.isEmpty() && extension.isEmpty())
        stem = QStringLiteral("attachment%1").arg(number, 3, 10, QLatin1Char('0'));
    return stem + suffix + extension;
}

std::optional<QByteArray> ReadAll(int fd, qint64 size)
{
    // Left uninitialised because the array is returned only once the loop has filled all size
    // bytes.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the data ended before size bytes were read: the caller gets nullopt, not a
        // partly filled array.
        if (n <= 0)
            return std::nullopt;
        done += n;
    }
    return bytes;
}
