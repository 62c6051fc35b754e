// Text export: one text file per entry and one folder of attached files per date.
#include "BulkRecords.h"
#include "CDiaryStore.h"
#include "Codepage932.h"
#include "FileOpsStrings.h"
#include "WholeFileOps.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
enum class WriteResult { Ok, DiskFull, Failed };

// Creates (or replaces) `path` with `bytes`; a file that could not be written completely is removed.
WriteResult WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // A link planted in the target folder is replaced, never followed.
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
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
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return WriteResult::Ok;
    ::unlink(name.constData());
    return error == ENOSPC ? WriteResult::DiskFull : WriteResult::Failed;
}

QByteArray Utf16Bytes(const QString& text)
{
    QByteArray out = bulk::Utf16WithNul(text);
    out.chop(2);
    return out;
}

bool InRange(const DiaryDate& d, const QString& from, const QString& to)
{
    const QString key = d.Key();
    return key >= from && key <= to;
}

// Sets the stored times and the read-only attribute on an extracted file. The creation time has no
// settable counterpart here and is left to the file system.
void ApplyFacts(const QString& path, const uint8_t* head)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) {
        f.setFileTime(QDateTime::fromSecsSinceEpoch(int64_t(rec::Get64(head, attach::Written))),
                      QFileDevice::FileModificationTime);
        f.setFileTime(QDateTime::fromSecsSinceEpoch(int64_t(rec::Get64(head, attach::Accessed))),
                      QFileDevice::FileAccessTime);
    }
    if (head[attach::Attributes] & attach::kReadOnly)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

struct ExportRun {
    CDiaryStore& store;
    IStoreUi& ui;
    QString folder;
    ExportOptions options;
    QString from, to;
    CProgressCounter& counter;

    int Fail(int message)
    {
        if (message)
            ui.ShowMessage(message, MsgIcon::Warning);
        return BulkFailed;
    }

    int Entries();
    int Attachments();
    bool Extract(const IndexEntry& e, const QString& dateFolder, std::map<QString, int>* seen);
};

int ExportRun::Entries()
{
    const std::vector<IndexEntry> entries = store.Index().Entries();
    for (const IndexEntry& e : entries) {
        if (e.type != rec::EntryHead || e.hidden || !InRange(e.Date(), from, to))
            continue;
        const DiaryDate date = e.Date();
        QByteArray head;
        if (!bulk::ReadRecord(store, e, &head))
            head.fill('\0', 2 * rec::kUnit);
        const auto* h = reinterpret_cast<const uint8_t*>(head.constData());
        // The compact head of older files keeps a code page 932 title in unit 0.
        const QString title =
            e.length >= 2 ? bulk::Utf16Field(h + rec::kUnit, rec::head::TitleChars)
                          : FromCp932(QByteArray(reinterpret_cast<const char*>(h + rec::head::CompactTitle),
                                                 rec::head::CompactTitleSize));
        const QString weather = bulk::Utf16Field(h + rec::head::Weather, rec::head::WeatherChars);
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
                text += bulk::Utf16Field(reinterpret_cast<const uint8_t*>(body->constData()),
                                         int(body->size() / 2));
            bytes = ToCp932(text);
        }
        switch (WriteWholeFile(folder + QLatin1Char('/') + DateName(date) + QStringLiteral(".txt"), bytes)) {
        case WriteResult::Ok:
            break;
        case WriteResult::DiskFull:
            return Fail(FStr::CannotWriteMore);
        case WriteResult::Failed:
            return Fail(FStr::FileWriteFailed);
        }
        if (!counter.Advance())
            return BulkCancelled;
    }
    return BulkDone;
}

// Writes one attachment into its date folder under its stored name, made safe; the k-th file of a
// date with the same name becomes "stem(k).ext". False after a message when it cannot be written.
bool ExportRun::Extract(const IndexEntry& e, const QString& dateFolder, std::map<QString, int>* seen)
{
    QByteArray record;
    bool noMemory = false;
    if (!bulk::ReadRecord(store, e, &record, &noMemory)) {
        if (noMemory)
            ui.ShowMessage(FStr::NoMemory, MsgIcon::Warning);
        return false;
    }
    const auto* h = reinterpret_cast<const uint8_t*>(record.constData());
    QString name = attach::SafeFileName(attach::Name(h));
    const int k = ++(*seen)[name];
    if (k >= 2) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString ext = dot > 0 ? name.mid(dot) : QString();
        name = stem + QLatin1Char('(') + QString::number(k) + QLatin1Char(')') + ext;
    }
    const QString path = dateFolder + QLatin1Char('/') + name;
    if (path.size() >= 260) {
        ui.ShowMessage(FStr::ExtractPathTooLong, MsgIcon::Warning, {DateName(e.Date()), name});
        return false;
    }
    QByteArray bytes;
    switch (attach::ReadData(record, &bytes)) {
    case attach::Decode::Ok:
        break;
    case attach::Decode::NoMemory:
        ui.ShowMessage(FStr::NoMemory, MsgIcon::Warning);
        return false;
    case attach::Decode::Damaged:
        return false;
    }
    switch (WriteWholeFile(path, bytes)) {
    case WriteResult::Ok:
        ApplyFacts(path, h);
        return true;
    case WriteResult::DiskFull:
        ui.ShowMessage(FStr::CannotWriteMore, MsgIcon::Warning);
        return false;
    case WriteResult::Failed:
        ui.ShowMessage(FStr::FileWriteFailed, MsgIcon::Warning);
        return false;
    }
    return false;
}

int ExportRun::Attachments()
{
    // Attachments of a date in number order decide which of two equal names gets "(2)".
    std::vector<std::pair<IndexEntry, uint32_t>> list;
    for (const IndexEntry& e : store.Index().Entries()) {
        if (e.type != rec::Attachment || e.hidden || !InRange(e.Date(), from, to))
            continue;
        uint8_t unit0[rec::kUnit];
        list.push_back({e, store.ReadUnits(e.unit, 1, unit0) ? rec::Get32(unit0, attach::Number) : 0});
    }
    std::map<QString, std::vector<std::pair<uint32_t, Unit>>> byDate;
    for (const auto& [e, number] : list)
        byDate[e.Date().Key()].push_back({number, e.unit});
    for (auto& [key, items] : byDate)
        std::sort(items.begin(), items.end());

    for (const auto& [e, number] : list) {
        (void)number;
        const QString dateFolder = folder + QLatin1Char('/') + DateName(e.Date());
        if (!QFileInfo(dateFolder).isDir() && !QDir().mkdir(dateFolder))
            return BulkFailed;
        // The names of this date's attachments with smaller numbers are counted first.
        std::map<QString, int> seen;
        QByteArray probe(rec::kUnit * 5, '\0');
        for (const auto& [n, unit] : byDate[e.Date().Key()]) {
            if (unit == e.unit)
                break;
            if (store.ReadUnits(unit, 5, reinterpret_cast<uint8_t*>(probe.data())))
                ++seen[attach::SafeFileName(
                    attach::Name(reinterpret_cast<const uint8_t*>(probe.constData())))];
        }
        if (!Extract(e, dateFolder, &seen)) {
            const DiaryDate d = e.Date();
            if (!ui.AskYesNo(FStr::AskSkipDamaged, MsgIcon::Warning,
                             {QString::number(d.year), QString::number(d.month), QString::number(d.day)}))
                return BulkFailed;
        }
        if (!counter.Advance())
            return BulkCancelled;
    }
    return BulkDone;
}
} // namespace

QString DateName(const DiaryDate& d)
{
    const QString year = QStringLiteral("%1").arg(d.year, 4, 10, QLatin1Char('0'));
    if (d.month == 0 && d.day == 0)
        return year;
    const QString month = QStringLiteral("-%1").arg(d.month, 2, 10, QLatin1Char('0'));
    if (d.day == 0)
        return year + month;
    return year + month + QStringLiteral("-%1").arg(d.day, 2, 10, QLatin1Char('0'));
}

bool ParseDateName(const QString& name, DiaryDate* date)
{
    const qsizetype n = name.size();
    if (n != 4 && n != 7 && n != 10)
        return false;
    auto digits = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            if (name.at(i) < QLatin1Char('0') || name.at(i) > QLatin1Char('9'))
                return false;
        return true;
    };
    if (!digits(0, 4) || (n >= 7 && (name.at(4) != QLatin1Char('-') || !digits(5, 2))) ||
        (n == 10 && !digits(8, 2)))
        return false; // character 7 is not examined
    DiaryDate d{name.left(4).toInt(), n >= 7 ? name.mid(5, 2).toInt() : 0,
                n == 10 ? name.mid(8, 2).toInt() : 0};
    if (d.year < 1900 || (n >= 7 && (d.month < 1 || d.month > 12)) ||
        (n == 10 && !QDate(d.year, d.month, d.day).isValid()))
        return false;
    *date = d;
    return true;
}

int ExportText(CDiaryStore& store, const QString& folder, const ExportOptions& options, IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    std::array<uint64_t, 8> counts{};
    if (!store.CountRecords(options.fromKey, options.toKey, &counts)) {
        ui.ShowMessage(FStr::DataInvalid, MsgIcon::Warning);
        return BulkFailed;
    }
    const uint64_t total =
        (options.entries ? counts[rec::EntryHead] : 0) + (options.attachments ? counts[rec::Attachment] : 0);
    progress.Begin(FStr::Exporting);
    CProgressCounter counter(progress, total);
    ExportRun run{store,
                  ui,
                  folder,
                  options,
                  options.fromKey.isEmpty() ? QStringLiteral("00000000") : options.fromKey,
                  options.toKey.isEmpty() ? QStringLiteral("99999999") : options.toKey,
                  counter};
    int result = options.entries ? run.Entries() : BulkDone;
    if (result == BulkDone && options.attachments)
        result = run.Attachments();
    progress.End();
    if (result == BulkCancelled)
        ui.ShowMessage(FStr::Cancelled, MsgIcon::Information);
    return result;
}
