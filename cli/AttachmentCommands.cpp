// Commands on the attached files and pictures of a date.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "cli/DrawingPart.h"
#include "res/MarluneStrings.h"
#include "store/AttachmentTable.h"
#include "store/CDiaryStore.h"
#include "store/PictureCodec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <tuple>

namespace
{
// The text is in UTC and ISO 8601 form, so it doesn't depend on the time zone of the machine: 0
// gives 1970-01-01T00:00:00Z.
QString IsoTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

// The attachment, or a CliError when the date has no attachment of that number.
AttachmentInfo Require(CDiaryStore& s, const DiaryDate& d, int number)
{
    // Commands that change an attachment call this before they write, so a number that isn't there
    // is reported as such and not as a failed disk write.
    const auto found = s.FindAttachment(d, number);
    if (!found)
        throw CliError{
            Str::CliNoAttachment, {}, 1, d.DashText() + QLatin1Char(' ') + QString::number(number)};
    return *found;
}

// Numbers as the diary window gives them: highest + 1, at most 50 attachments per date.
int Attach(CCliContext& c, QStringList args)
{
    // The flag has to be taken out before the count, so that the check and the loop below see only
    // the date and the file paths.
    const bool keep = TakeFlag(args, QStringLiteral("--no-convert"));
    if (args.size() < 2)
        throw UsageError(args.isEmpty() ? QStringLiteral("DATE") : QStringLiteral("FILE"));
    // Taking the date off the list leaves only files in args for the loop.
    const DiaryDate d = ParseDate(args.takeFirst());
    CDiaryStore& s = c.OpenStore();
    int failed = 0;
    for (const QString& file : args) {
        // The limit is tested again for each file, not once for the whole call. With 48
        // attachments and three files that attach well, the first two are stored and reported, and
        // the third ends the command with the error.
        if (s.CountAttachments(d) >= kMaxAttachmentsPerDate)
            throw CliError{Str::TooManyAttachments};
        // Read afresh in each round because the file before may have raised it. Gaps are not
        // filled: after 1, 2 and 5 the next number is 6.
        const int number = s.HighestAttachmentNumber(d) + 1;
        if (Drawing().codec->AttachFile(s, file, d, number, !keep)) // pictures are converted there
            PrintJson({{QStringLiteral("date"), d.DashText()},
                       {QStringLiteral("number"), number},
                       {QStringLiteral("file"), file}});
        else
            ++failed;
    }
    // A file that could not be attached doesn't stop the ones after it; one failure is enough for
    // exit status 1.
    return failed ? 1 : 0;
}

int List(CCliContext& c, QStringList args)
{
    // The error names the first surplus argument if there is one; with no arguments at all,
    // value() falls back to DATE. The other commands do the same with the index that equals their
    // argument count.
    if (args.size() != 1)
        throw UsageError(args.value(1, QStringLiteral("DATE")));
    const DiaryDate d = ParseDate(args.first());
    // The commands that only read pass true here; those that change the store leave the argument
    // out.
    CDiaryStore& s = c.OpenStore(true);
    for (const AttachmentInfo& f : s.ListAttachments(d)) {
        QJsonObject o;
        o[QStringLiteral("number")] = f.number;
        o[QStringLiteral("name")] = f.name;
        o[QStringLiteral("size")] = qint64(f.fileSize);
        o[QStringLiteral("stored_size")] = qint64(f.storedSize);
        o[QStringLiteral("compressed")] = f.compressed;
        o[QStringLiteral("rotation")] = f.rotation;
        o[QStringLiteral("created")] = IsoTime(f.created);
        o[QStringLiteral("modified")] = IsoTime(f.written);
        o[QStringLiteral("accessed")] = IsoTime(f.accessed);
        o[QStringLiteral("read_only")] = f.ReadOnly();
        // Thumbnails are looked up separately, under the same date and number as their attachment.
        o[QStringLiteral("has_thumbnail")] = s.FindThumbnail(d, f.number).has_value();
        PrintJson(o);
    }
    return 0;
}

// A folder target gets the stored name (made safe); anything else is the file to write.
int Extract(CCliContext& c, QStringList args)
{
    const bool readOnly = TakeFlag(args, QStringLiteral("--read-only"));
    if (args.size() != 3)
        throw UsageError(args.value(3, QStringLiteral("…")));
    const DiaryDate d = ParseDate(args[0]);
    const int number = ParseNumber(args[1], 1, INT_MAX);
    CDiaryStore& s = c.OpenStore(true);
    const AttachmentInfo attachment = Require(s, d, number);
    if (args[2] == QStringLiteral("-")) {
        // "-" is standard output, as for every tool that writes a file.
        QByteArray bytes;
        // The whole attachment is in memory before the first byte goes out, so a failed read
        // leaves standard output empty.
        if (!s.ReadAttachmentData(attachment.record, &bytes))
            return 1;
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        // The flush pushes out what stdio still buffers, and ferror() also reports an earlier
        // short write; without both, a full disk could end in exit status 0.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // isDir() is false for a path that doesn't exist yet, so a new name is taken as the file to
    // write.
    const bool folder = QFileInfo(args[2]).isDir();
    return s.ExtractAttachment(d, number, args[2], !folder, readOnly) ? 0 : 1;
}

int Rename(CCliContext& c, QStringList args)
{
    if (args.size() != 3)
        throw UsageError(args.value(3, QStringLiteral("…")));
    const DiaryDate d = ParseDate(args[0]);
    const int number = ParseNumber(args[1], 1, INT_MAX);
    // Zero means the name is accepted; any other value is the id of the message to show. The test
    // comes before the store is opened.
    if (const int refused = CDiaryStore::CheckAttachmentName(args[2]))
        throw CliError{refused};
    CDiaryStore& s = c.OpenStore();
    Require(s, d, number);
    if (!s.RenameAttachment(d, number, args[2]))
        throw CliError{Str::DiskWriteFailed};
    return 0;
}

int Renumber(CCliContext& c, QStringList args)
{
    if (args.size() != 3)
        throw UsageError(args.value(3, QStringLiteral("…")));
    const DiaryDate d = ParseDate(args[0]);
    const int from = ParseNumber(args[1], 1, INT_MAX);
    const int to = ParseNumber(args[2], 1, INT_MAX);
    CDiaryStore& s = c.OpenStore();
    Require(s, d, from);
    // This stands after Require, so an unknown number is still an error when both numbers are
    // equal, and before the next check, which would find the attachment itself and call its number
    // taken.
    if (from == to)
        return 0;
    if (s.FindAttachment(d, to))
        throw CliError{Str::CliNumberInUse};
    // The attachment and its thumbnail in one step.
    if (!s.RenumberAttachments(d, {{from, to}}))
        throw CliError{Str::DiskWriteFailed};
    return 0;
}

// Every attachment of the data file as the attached-file manager lists it, then the totals.
int ListAll(CCliContext& c, QStringList args)
{
    ExpectNoMore(args);
    CDiaryStore& s = c.OpenStore(true);
    std::vector<DatedAttachment> all;
    if (auto read = s.AllAttachments())
        all = std::move(*read);
    std::vector<ManagedRow> rows;
    for (const DatedAttachment& a : all)
        rows.push_back(RowOf(a));
    // tie() compares year, month, day and number in that order, so number 2 of 2024-01-31 comes
    // before number 1 of 2024-02-01.
    std::stable_sort(rows.begin(), rows.end(), [](const ManagedRow& a, const ManagedRow& b) {
        return std::tie(a.date.year, a.date.month, a.date.day, a.number) <
               std::tie(b.date.year, b.date.month, b.date.day, b.number);
    });
    for (const ManagedRow& r : rows) {
        QJsonObject o;
        o[QStringLiteral("date")] = r.date.DashText();
        o[QStringLiteral("number")] = r.number;
        o[QStringLiteral("name")] = r.name;
        o[QStringLiteral("size")] = qint64(r.size);
        o[QStringLiteral("stored_size")] = qint64(r.stored);
        PrintJson(o);
    }
    // The totals are built from the rows just printed, so both agree. This last object is printed
    // even when there are no rows, with a count of 0.
    const AttachmentTotals t = TotalsOf(rows, {});
    QJsonObject o;
    o[QStringLiteral("attachments")] = qint64(rows.size());
    o[QStringLiteral("size_total")] = qint64(t.size);
    o[QStringLiteral("stored_total")] = qint64(t.stored);
    o[QStringLiteral("compression_rate")] = t.RateText();
    PrintJson(o);
    return 0;
}

int Rotate(CCliContext& c, QStringList args)
{
    if (args.size() != 3)
        throw UsageError(args.value(3, QStringLiteral("…")));
    const DiaryDate d = ParseDate(args[0]);
    const int number = ParseNumber(args[1], 1, INT_MAX);
    // Zero is within the range and is passed on like any other value.
    const int quarters = ParseNumber(args[2], -3, 3);
    CDiaryStore& s = c.OpenStore();
    Require(s, d, number);
    if (!s.TurnAttachment(d, number, quarters))
        throw CliError{Str::DiskWriteFailed};
    return 0;
}

int Detach(CCliContext& c, QStringList args)
{
    if (args.size() != 2)
        throw UsageError(args.value(2, QStringLiteral("…")));
    const DiaryDate d = ParseDate(args[0]);
    const int number = ParseNumber(args[1], 1, INT_MAX);
    CDiaryStore& s = c.OpenStore();
    // Without this check a missing number could not be told apart from a failed delete.
    Require(s, d, number);
    if (!s.DeleteAttachment(d, number))
        throw CliError{Str::DiskWriteFailed};
    return 0;
}

int Thumbnail(CCliContext& c, QStringList args)
{
    if (args.size() != 3)
        throw UsageError(args.value(3, QStringLiteral("…")));
    const DiaryDate d = ParseDate(args[0]);
    const int number = ParseNumber(args[1], 1, INT_MAX);
    CDiaryStore& s = c.OpenStore(true);
    // The search is for the thumbnail, not the attachment, so an attachment that has none ends in
    // this same error.
    const auto thumbnail = s.FindThumbnail(d, number);
    if (!thumbnail)
        throw CliError{
            Str::CliNoAttachment, {}, 1, d.DashText() + QLatin1Char(' ') + QString::number(number)};
    QByteArray bmp;
    // Read before the output is opened, because Truncate would already have emptied an existing
    // file when the read failed.
    if (!s.ReadThumbnailData(thumbnail->record, &bmp))
        return 1;
    QFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bmp) != bmp.size()) {
        out.remove();
        throw CliError{Str::FileWriteFailed, {}, 1, args[2]};
    }
    return 0;
}

// The functions above are local to this file and are reached only through these objects, whose
// constructors run during static initialisation. A new command needs its own line here.
const RegisterCommand kAttach("attach", "attach DATE FILE... [--no-convert]", Attach);
const RegisterCommand kList("attachments", "attachments DATE", List);
const RegisterCommand kExtract("extract", "extract DATE N PATH|DIR|- [--read-only]", Extract);
const RegisterCommand kRename("rename", "rename DATE N NAME", Rename);
const RegisterCommand kListAll("all-attachments", "all-attachments", ListAll);
const RegisterCommand kRenumber("renumber", "renumber DATE OLD NEW", Renumber);
// The range in this text is written by hand and must be kept equal to the limits that Rotate gives
// to ParseNumber.
const RegisterCommand kRotate("rotate", "rotate DATE N QUARTERS(-3..3)", Rotate);
const RegisterCommand kDetach("detach", "detach DATE N", Detach);
const RegisterCommand kThumbnail("thumbnail", "thumbnail DATE N OUT.bmp", Thumbnail);
} // namespace
