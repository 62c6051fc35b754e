// Text export: one text file per entry and one folder of attached files per date.
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Codepage932.h"
#include "store/WholeFileOps.h"
#include "store/internal/AttachmentFiles.h"
#include "store/internal/BulkRecords.h"
#include "store/internal/StoreAccess.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
enum class WriteResult { Ok, DiskFull, Failed };

// An open folder, closed when it goes out of scope.
class CDirFd
{
public:
    explicit CDirFd(int fd = -1) : m_fd(fd) {}
    ~CDirFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CDirFd(const CDirFd&) = delete;
    CDirFd& operator=(const CDirFd&) = delete;
    CDirFd(CDirFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Enters the folder `name` inside `parent`, creating it when missing. A link or anything else that is
// not a folder in its place is refused, never followed: whoever can write into the target folder
// must not be able to send the export elsewhere.
CDirFd EnterFolder(int parent, const QString& name)
{
    const QByteArray native = QFile::encodeName(name);
    if (::mkdirat(parent, native.constData(), 0755) != 0 && errno != EEXIST)
        return CDirFd();
    return CDirFd(::openat(parent, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Sets the stored times and the read-only attribute on an extracted file, through its descriptor so
// that nothing put in its place meanwhile is touched. The creation time has no settable counterpart
// here and is left to the file system.
void ApplyFacts(int fd, const uint8_t* head)
{
    const timespec times[2] = {{time_t(int64_t(rec::Get64(head, rec::att::LastAccess))), 0},
                               {time_t(int64_t(rec::Get64(head, rec::att::LastWrite))), 0}};
    ::futimens(fd, times);
    if (head[rec::att::Attributes] & rec::att::kReadOnly)
        ::fchmod(fd, 0444);
}

// Creates (or replaces) `name` inside the folder `dir` with `bytes`, and with `facts` (an attachment
// head) applied when given; a file that could not be written completely is removed.
WriteResult WriteWholeFile(int dir, const QString& name, const QByteArray& bytes,
                           const uint8_t* facts = nullptr)
{
    const QByteArray native = QFile::encodeName(name);
    // A link planted in the target folder is replaced, never followed.
    ::unlinkat(dir, native.constData(), 0);
    const int fd =
        ::openat(dir, native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == ENOSPC ? WriteResult::DiskFull : WriteResult::Failed;
    int error = 0;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    if (error == 0 && facts)
        ApplyFacts(fd, facts);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return WriteResult::Ok;
    ::unlinkat(dir, native.constData(), 0);
    return error == ENOSPC ? WriteResult::DiskFull : WriteResult::Failed;
}

QByteArray Utf16Bytes(const QString& text)
{
    QByteArray out = rec::Utf16WithNul(text);
    out.chop(2);
    return out;
}

bool InRange(const DiaryDate& d, const QString& from, const QString& to)
{
    const QString key = d.Key();
    return key >= from && key <= to;
}

// The name an attachment gets in its date folder. Unlike a single extraction, the export keeps the
// folder part of a stored name, each separator becoming '_', so that "a/memo.txt" and "b/memo.txt"
// from another PC stay told apart; SafeFileName does the rest (and `copy` >= 2 adds "(copy)").
QString ExportName(const QString& stored, int number, int copy)
{
    QString flat = stored;
    flat.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (flat.isEmpty() || flat == QLatin1String(".") || flat == QLatin1String(".."))
        flat.prepend(QLatin1Char('_'));
    return SafeFileName(flat, number, copy);
}

struct Listed {
    Unit unit;
    int number;
    QString name; // the stored name
};

// What became of one attachment: a damaged one may be skipped (the user is asked), a file that
// cannot be written ends the export.
enum class Extracted { Ok, Damaged, WriteFailed };

struct ExportRun {
    CDiaryStore& store;
    IStoreUi& ui;
    QString folder;
    int folderFd; // the target folder, opened once; every file and date folder is made inside it
    ExportOptions options;
    QString from, to;
    CProgressCounter& counter;
    int written = 0; // files written so far: a failure leaves them, and says so

    BulkResult Fail(int message)
    {
        if (message)
            ui.ShowMessage(message, MsgIcon::Warning);
        return BulkResult::Failed;
    }

    BulkResult Entries();
    BulkResult Attachments();
    Extracted Extract(const Listed& a, const DiaryDate& date, int dateFolderFd, int copy);
};

BulkResult ExportRun::Entries()
{
    const std::vector<IndexEntry> entries = RecordFileOf(store).Index().Entries();
    for (const IndexEntry& e : entries) {
        if (e.type != rec::EntryHead || e.hidden || !InRange(e.Date(), from, to))
            continue;
        const DiaryDate date = e.Date();
        QByteArray head;
        if (!bulk::ReadRecord(store, e, &head))
            head.fill('\0', 2 * rec::kUnit);
        const auto* h = rec::Bytes(head);
        const EntryHeadFields fields = rec::DecodeEntryHead(h, e.length >= 2 ? h + rec::kUnit : nullptr);
        const QString& title = fields.title;
        const QString& weather = fields.weather;
        const std::optional<QByteArray> body = store.ReadPlainBody(date);
        const bool day = date.day != 0;

        QByteArray bytes;
        if (options.encoding == TextEncoding::Utf16) {
            if (day)
                bytes = Utf16Bytes(QStringLiteral("TITLE:") + title + QStringLiteral("\r\nWEATHER:") +
                                   weather + QStringLiteral("\r\n\r\n"));
            if (body)
                bytes += *body; // as stored, with its NUL
        } else {
            QString text;
            if (day)
                text = QStringLiteral("TITLE:") + title + QStringLiteral("\r\nWEATHER:") + weather +
                       QStringLiteral("\r\n\r\n");
            if (body)
                text += rec::TextFromUtf16Bytes(*body);
            bytes = ToCp932(text);
        }
        switch (WriteWholeFile(folderFd, date.DashText() + QStringLiteral(".txt"), bytes)) {
        case WriteResult::Ok:
            ++written;
            break;
        case WriteResult::DiskFull:
            return Fail(Str::CannotWriteMore);
        case WriteResult::Failed:
            return Fail(Str::FileWriteFailed);
        }
        if (!counter.Advance())
            return BulkResult::Cancelled;
    }
    return BulkResult::Done;
}

// Writes one attachment into its date folder; `copy` is 1 plus the number of attachments of the
// date with smaller numbers and the same exported name. Tells the user why when it was not written.
Extracted ExportRun::Extract(const Listed& a, const DiaryDate& date, int dateFolderFd, int copy)
{
    uint8_t head[rec::kUnit];
    if (!RecordFileOf(store).ReadUnits(a.unit, 1, head))
        return Extracted::Damaged;
    const QString name = ExportName(a.name, a.number, copy);
    const QString path = folder + QLatin1Char('/') + date.DashText() + QLatin1Char('/') + name;
    if (path.size() >= 260) {
        ui.ShowMessage(Str::ExtractPathTooLong, MsgIcon::Warning, {date.DashText(), name});
        return Extracted::Damaged;
    }
    QByteArray bytes;
    if (!store.ReadAttachmentData(RecordId{a.unit}, &bytes)) // 122 or 196 shown
        return Extracted::Damaged;
    switch (WriteWholeFile(dateFolderFd, name, bytes, head)) {
    case WriteResult::Ok:
        ++written;
        return Extracted::Ok;
    case WriteResult::DiskFull:
        ui.ShowMessage(Str::CannotWriteMore, MsgIcon::Warning);
        return Extracted::WriteFailed;
    case WriteResult::Failed:
        ui.ShowMessage(Str::FileWriteFailed, MsgIcon::Warning);
        return Extracted::WriteFailed;
    }
    return Extracted::WriteFailed;
}

BulkResult ExportRun::Attachments()
{
    // Written in file order; within a date, attachments with smaller numbers decide which of two
    // equal names gets "(2)".
    std::vector<std::pair<DiaryDate, Listed>> list;
    std::map<QString, std::vector<Listed>> byDate;
    uint8_t name512[rec::att::NameBytes];
    for (const IndexEntry& e : RecordFileOf(store).Index().Entries()) {
        if (e.type != rec::Attachment || e.hidden || !InRange(e.Date(), from, to))
            continue;
        uint8_t head[rec::kUnit];
        Listed a{e.unit, 0, QString()};
        if (e.length >= uint32_t(rec::att::HeadUnits) && RecordFileOf(store).ReadUnits(e.unit, 1, head) &&
            RecordFileOf(store).ReadUnits(e.unit + 1, 4, name512)) {
            a.number = int(rec::Get32(head, rec::att::Number));
            a.name = rec::Utf16Field(name512, rec::att::NameChars);
        }
        list.push_back({e.Date(), a});
        byDate[e.Date().Key()].push_back(a);
    }

    for (const auto& [date, a] : list) {
        const CDirFd dateFolder = EnterFolder(folderFd, date.DashText());
        if (dateFolder.Get() < 0)
            return BulkResult::Failed;
        int copy = 1;
        const QString name = ExportName(a.name, a.number, 1);
        for (const Listed& other : byDate[date.Key()])
            if (other.number < a.number && ExportName(other.name, other.number, 1) == name)
                ++copy;
        const Extracted extracted = Extract(a, date, dateFolder.Get(), copy);
        if (extracted == Extracted::WriteFailed)
            return BulkResult::Failed;
        if (extracted == Extracted::Damaged) {
            if (!ui.AskYesNo(
                    Str::AskSkipDamaged, MsgIcon::Warning,
                    {QString::number(date.year), QString::number(date.month), QString::number(date.day)}))
                return BulkResult::Failed;
        }
        if (!counter.Advance())
            return BulkResult::Cancelled;
    }
    return BulkResult::Done;
}
} // namespace

bool ParseDateName(const QString& name, DiaryDate* date)
{
    // The eighth character of a day's name is not examined: "2024-01x05" names the 5th of January.
    QString form = name;
    if (form.size() == 10)
        form[7] = QLatin1Char('-');
    DiaryDate d;
    if (!DiaryDate::FromDashText(form, &d) || !d.IsValid())
        return false;
    *date = d;
    return true;
}

BulkResult ExportText(CDiaryStore& store, const QString& folder, const ExportOptions& options,
                      IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    // The text files are the diary in clear: the user of a sealed diary is told before they exist.
    if (store.IsSealed() && !ui.AskYesNo(Str::ExportNotEncrypted, MsgIcon::Warning))
        return BulkResult::Cancelled;
    RecordCounts counts;
    if (!store.CountRecords(options.fromKey, options.toKey, &counts)) {
        ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
        return BulkResult::Failed;
    }
    const uint64_t total = (options.entries ? counts.Of(RecordKind::EntryHead) : 0) +
                           (options.attachments ? counts.Of(RecordKind::Attachment) : 0);
    progress.Begin(Str::Exporting);
    CProgressCounter counter(progress, total);
    // The chosen folder itself may be a link the user picked; only what lies below it is guarded.
    const CDirFd folderFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ExportRun run{store,
                  ui,
                  folder,
                  folderFd.Get(),
                  options,
                  options.fromKey.isEmpty() ? QStringLiteral("00000000") : options.fromKey,
                  options.toKey.isEmpty() ? QStringLiteral("99999999") : options.toKey,
                  counter};
    BulkResult result = options.entries ? run.Entries() : BulkResult::Done;
    if (result == BulkResult::Done && options.attachments)
        result = run.Attachments();
    progress.End();
    if (result == BulkResult::Cancelled)
        ui.ShowMessage(Str::Cancelled, MsgIcon::Information);
    // The files written before the failure are whole and stay (removing them could take what an
    // earlier export put there under the same names); the user is told where they are.
    if (result == BulkResult::Failed && run.written > 0)
        ui.ShowMessage(Str::ExportFailedFilesLeft, MsgIcon::Warning, {QDir::toNativeSeparators(folder)});
    return result;
}
