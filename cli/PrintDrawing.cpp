// marlune-cli print: an entry's body on the pages the window program prints, written to a PDF.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "cli/DrawingCommands.h"
#include "platform/JapaneseFaces.h"
#include "print/BodyPrinter.h"
#include "res/MarluneStrings.h"
#include "rtf/RtfReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QPdfWriter>
#include <QSettings>
#include <QTextDocument>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Only a regular file (or a link, which is replaced, never written through) may stand at the
// target: a FIFO would block the command and a device would take the pages.
bool TargetTakesAFile(const QString& path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

// Writes `bytes` to a new file beside `path`, checking every write, the flush to the disk and the
// close, then renames it over `path`: the target is the whole PDF or stays as it was.
bool ReplaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    QByteArray temp =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // created exclusively: nothing planted is followed
    if (fd < 0)
        return false;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

int Print(CCliContext& c, QStringList args)
{
    if (args.isEmpty())
        throw UsageError(QStringLiteral("DATE"));
    const DiaryDate date = ParseDate(args.takeFirst());
    const QString pdf = TakeOption(args, QStringLiteral("--pdf"));
    ExpectNoMore(args);
    if (pdf.isEmpty())
        throw UsageError(QStringLiteral("--pdf"));
    if (!TargetTakesAFile(pdf))
        throw CliError{Str::CliNotAFileTarget, {}, 1, pdf};
    CDiaryStore& s = c.OpenStore(true);
    if (!s.HasEntryHead(date))
        throw CliError{Str::CliNoEntry, {}, 1, date.DashText()};

    InstallJapaneseFaceSubstitutes();
    QTextDocument body;
    body.setDefaultFont(BodyFont());
    const std::optional<QByteArray> rich = s.GetPlainTextMode() ? std::nullopt : s.ReadRichBody(date);
    if (!rich || !rtf::readRtf(*rich, &body))
        body.setPlainText(s.ReadPlainBodyText(date).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    int pages = 0;
    if (!body.isEmpty()) {
        // The pages are made in memory and written in one checked piece.
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&bytes);
            writer.setTitle(QStringLiteral("No Title"));
            writer.setCreator(MarluneString(Str::MainTitle));
            writer.setPageSize(QPageSize(QPageSize::A4));
            pages = print::PrintBody(body, writer);
        }
        if (pages == print::kTooLarge)
            throw CliError{Str::CliPdfTooLarge, {}, 1, pdf};
        if (pages < 0 || !ReplaceFile(pdf, bytes.data()))
            throw CliError{Str::CliCannotWritePdf, {pdf}};
    }
    QJsonObject o;
    o[QStringLiteral("date")] = date.DashText();
    o[QStringLiteral("pdf")] = pages > 0 ? pdf : QString();
    o[QStringLiteral("pages")] = pages;
    PrintJson(o);
    return 0;
}

const ProvideDrawingCommand kPrint("print", Print); // its usage: DrawingCommands.cpp
} // namespace
