// A file on its way in as an attachment: what is stored of it, under which name and stamps. Nothing
// here touches the data file.
#include "store/CDiaryStore.h"

#include "res/MarluneStrings.h"
#include "store/AttachmentTypes.h"
#include "store/Pictures.h"
#include "store/internal/AttachmentFiles.h"
#include "store/internal/RecordLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <fcntl.h>
#include <new>
#include <sys/stat.h>

namespace
{
constexpr qint64 kRefusedSize = 20'000'000; // attachments must be smaller than this
} // namespace

std::optional<PreparedAttachment> CDiaryStore::PrepareAttachmentSource(const QString& sourcePath,
                                                                       bool convertPictures)
{
    const QStringList pathArg{sourcePath};
    struct stat st {
    };
    if (::stat(QFile::encodeName(sourcePath).constData(), &st) != 0) {
        m_ui->ShowMessage(Str::SourceUnreadable, MsgIcon::Warning, pathArg);
        return std::nullopt;
    }
    // Folders, devices, pipes and sockets are not files one can attach (reading a pipe could block).
    if (!S_ISREG(st.st_mode)) {
        m_ui->ShowMessage(Str::NotAFile, MsgIcon::Warning, pathArg);
        return std::nullopt;
    }
    QString storedName = QFileInfo(sourcePath).fileName();
    QString stem, extension;
    SplitExtension(storedName, &stem, &extension);
    const bool picture = IsPictureName(storedName);
    QString source = sourcePath;

    // WebP goes in as PNG or JPEG, whichever encodes smaller.
    std::optional<CTempFile> webpPng, webpJpeg;
    if (extension.compare(QLatin1String(".webp"), Qt::CaseInsensitive) == 0) {
        QFile in(sourcePath);
        if (!in.open(QIODevice::ReadOnly)) {
            m_ui->ShowMessage(Str::SourceUnreadable, MsgIcon::Warning, pathArg);
            return std::nullopt;
        }
        QImage decoded;
        try {
            decoded = DecodeWebP(in.readAll());
        } catch (const std::bad_alloc&) {
            Message(Str::NoMemory);
            return std::nullopt;
        }
        webpPng.emplace(stem + QStringLiteral("$$$.png"));
        webpJpeg.emplace(stem + QStringLiteral("$$$.jpg"));
        if (decoded.isNull() || !webpPng->Prepare() || !webpJpeg->Prepare() ||
            !WritePng(decoded, webpPng->Path()) || !WriteJpeg(decoded, webpJpeg->Path(), 80)) {
            Message(Str::PictureLoadFailed);
            return std::nullopt;
        }
        const bool jpegSmaller = QFileInfo(webpJpeg->Path()).size() < QFileInfo(webpPng->Path()).size();
        source = jpegSmaller ? webpJpeg->Path() : webpPng->Path();
        storedName = stem + (jpegSmaller ? QStringLiteral(".jpg") : QStringLiteral(".png"));
        if (!QImageReader(source).canRead()) {
            Message(Str::PictureLoadFailed);
            return std::nullopt;
        }
    }

    // Large JPEG and PNG pictures are shrunk to the maximum picture size; one that cannot be shrunk
    // goes in as it is.
    std::optional<CTempFile> shrunk;
    if (picture && convertPictures && GetAutoResize() && IsShrinkableName(storedName)) {
        const uint32_t maxSize = GetMaxPictureSize() ? GetMaxPictureSize() : 1280;
        shrunk.emplace(storedName);
        const bool asJpeg = !storedName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
        if (shrunk->Prepare() &&
            ShrinkPicture(source, shrunk->Path(), maxSize, asJpeg) == ShrinkResult::Shrunk)
            source = shrunk->Path();
    }

    if (storedName.size() > rec::att::NameChars) {
        Message(Str::AttachNameTooLong);
        return std::nullopt;
    }
    CFd fd(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat opened {
    };
    if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0) {
        m_ui->ShowMessage(Str::SourceUnreadable, MsgIcon::Warning, pathArg);
        return std::nullopt;
    }
    if (opened.st_size <= 0) {
        Message(Str::AttachEmpty);
        return std::nullopt;
    }
    if (opened.st_size >= kRefusedSize) {
        Message(Str::AttachTooLarge);
        return std::nullopt;
    }
    // Times and attributes are the user's file's, also when a converted copy is what goes in.
    FileStamp stamp;
    {
        CFd original(::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC));
        if (original.Get() < 0 || !ReadFileStamp(original.Get(), &stamp))
            ReadFileStamp(fd.Get(), &stamp);
    }
    PreparedAttachment out;
    out.info.name = storedName;
    out.info.created = stamp.creation;
    out.info.written = stamp.lastWrite;
    out.info.accessed = stamp.lastAccess;
    out.info.attributes = stamp.attributes;
    out.picture = picture;
    try {
        auto read = ReadAll(fd.Get(), opened.st_size);
        if (!read) {
            Message(Str::AttachReadFailed);
            return std::nullopt;
        }
        out.bytes = std::move(*read);
    } catch (const std::bad_alloc&) {
        Message(Str::NoMemory);
        return std::nullopt;
    }
    return out;
}
