// Backups of the data file, restoring from them, and copying the data file to another folder.
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "store/WholeFileOps.h"
#include "store/internal/FileSwap.h"

#include <QDir>
#include <QFileInfo>

namespace
{
// Sunday first, as the weekday of a date is counted in the backup names.
const char16_t* const kWeekdays[7] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};

// Exactly four characters are cut, so the name must end in a dot and a three-letter extension.
// BackupPath and NewestBackup both start from this result, which keeps the names written and the
// names looked for the same.
QString BaseName(const QString& dataFilePath)
{
    const QString name = QFileInfo(dataFilePath).fileName();
    return name.left(name.size() - 4); // "Marlune42.dat" -> "Marlune42"
}

// Tells the outcome of a copy the way backup, restore and copy all do; true when it was made.
bool Report(fileswap::Outcome outcome, const QString& error, IStoreUi& ui)
{
    switch (outcome) {
    case fileswap::Outcome::Done:
        return true;
    case fileswap::Outcome::Cancelled:
        ui.ShowMessage(Str::CopyStopped, MsgIcon::Information);
        return false;
    case fileswap::Outcome::Failed:
        ui.ShowText(error, MsgIcon::Warning);
        return false;
    // Stopped shows nothing here, whereas Failed shows the text the copy left in error.
    case fileswap::Outcome::Stopped:
        return false;
    }
    return false;
}

// End is called before the outcome is returned, so the progress is finished by the time the caller
// hands the outcome to Report, which may show a message.
fileswap::Outcome CopyWithWindow(const QString& source, const QString& target, int titleId,
                                 IProgress& progress, QString* error, const QDateTime* stamp = nullptr)
{
    progress.Begin(titleId);
    const fileswap::Outcome outcome = fileswap::CopyFile(source, target, &progress, error, stamp);
    progress.End();
    return outcome;
}
} // namespace

// An empty result means no usable folder, and callers test for it before building a path. The
// default folder is created when needed; one from the settings must already exist.
QString BackupFolder(const BackupSettings& settings)
{
    if (settings.locationDefault) {
        const QString folder = DefaultDataFolder();
        return QDir().mkpath(folder) ? folder : QString();
    }
    QString folder = settings.location;
    // Callers add their own separator, so "D:/Save//" is cut to "D:/Save". Stopping at one
    // character keeps "/" from becoming empty.
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString BackupPath(const QString& dataFilePath, const BackupSettings& settings, const QDateTime& now)
{
    const QString folder = BackupFolder(settings);
    if (folder.isEmpty())
        return QString();
    QString name = BaseName(dataFilePath);
    if (settings.weekday) {
        const QDate today = now.date();
        // dayOfWeek gives 1 for Monday to 7 for Sunday; the remainder by 7 moves Sunday to index 0
        // and leaves the others, so Wednesday, 3, takes 水.
        const QString day =
            today.isValid() ? QString::fromUtf16(kWeekdays[today.dayOfWeek() % 7]) : QString();
        name += QLatin1Char('(') + day + QLatin1Char(')');
    }
    return folder + QLatin1Char('/') + name + QStringLiteral(".backup");
}

// True can also mean that today's backup was there already and nothing was copied.
bool Backup(CDiaryStore& store, bool manual, const BackupSettings& settings, const QDateTime& now,
            IProgress& progress)
{
    const QString target = BackupPath(store.Path(), settings, now);
    if (target.isEmpty())
        return false;
    const QFileInfo existing(target);
    // Both times become local before their dates are compared, so the day turns at local midnight:
    // at UTC+9, 14:30 and 15:30 UTC are different days. With weekday names the target may be last
    // week's file, whose date differs, so it is replaced.
    if (!manual && settings.onceDay && existing.exists() &&
        existing.lastModified().toLocalTime().date() == now.toLocalTime().date())
        return true;
    // The store keeps the file locked while it is read, so no writer changes it half-way.
    fileswap::CHold hold(store, false);
    if (!hold.Held())
        return false;
    QString error;
    // The backup carries the time it was made, which is what ONCE_DAY and the restore offer go by.
    return Report(CopyWithWindow(store.Path(), target, Str::BackingUp, progress, &error, &now), error,
                  *store.Ui());
}

// Tries the plain name and all seven weekday names whatever settings.weekday says now, so backups
// made before that setting changed are still found.
QString NewestBackup(const QString& dataFilePath, const BackupSettings& settings)
{
    const QString folder = BackupFolder(settings);
    if (folder.isEmpty())
        return QString();
    const QString base = folder + QLatin1Char('/') + BaseName(dataFilePath);
    QStringList candidates{base + QStringLiteral(".backup")};
    for (const char16_t* day : kWeekdays)
        candidates << base + QLatin1Char('(') + QString::fromUtf16(day) + QStringLiteral(").backup");
    QString newest;
    QDateTime newestTime;
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        // The first file found enters without a time comparison, as newestTime is not set yet. On
        // equal times the earlier candidate stays, the plain name before the weekdays.
        if (info.isFile() && (newest.isEmpty() || info.lastModified() > newestTime)) {
            newest = path;
            newestTime = info.lastModified();
        }
    }
    return newest;
}

bool RestoreFromBackup(CDiaryStore& store, const BackupSettings& settings, IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    const QString backup = NewestBackup(store.Path(), settings);
    // The question comes before the hold; without a backup nothing is asked.
    if (backup.isEmpty() || !ui.AskYesNo(Str::BackupFound, MsgIcon::Warning))
        return false;
    fileswap::CHold hold(store, true);
    if (!hold.Held())
        return false;
    bool copyFailed = false;
    const BulkResult result =
        fileswap::ReplaceDataFile(store, fileswap::WithSuffix(store.Path(), QStringLiteral(".rtemp")), false,
                                  [&](const QString& work) -> BulkResult {
                                      QString error;
                                      progress.Begin(Str::Copying);
                                      const fileswap::Outcome outcome =
                                          fileswap::CopyFile(backup, work, &progress, &error, nullptr, false);
                                      progress.End();
                                      // Report stands first so that it runs for every outcome.
                                      // copyFailed is set for Failed alone: a cancelled copy has
                                      // had its message, and Stopped stays silent although
                                      // ReplaceDataFile is told Failed for it.
                                      copyFailed =
                                          !Report(outcome, error, ui) && outcome == fileswap::Outcome::Failed;
                                      return outcome == fileswap::Outcome::Done        ? BulkResult::Done
                                             : outcome == fileswap::Outcome::Cancelled ? BulkResult::Cancelled
                                                                                       : BulkResult::Failed;
                                  });
    if (copyFailed)
        ui.ShowMessage(Str::RestoreFailed, MsgIcon::Warning);
    return result == BulkResult::Done;
}

bool CopyDataFile(CDiaryStore& store, const QString& folder, IProgress& progress)
{
    IStoreUi& ui = *store.Ui();
    const QString target = folder + QLatin1Char('/') + QFileInfo(store.Path()).fileName();
    const QFileInfo targetInfo(target);
    // Canonical paths resolve links and dots, so the same file is recognised through another
    // spelling of its folder. They are empty for a missing file, hence the test for existence
    // first.
    if (targetInfo.exists()) {
        // Copying the data file onto itself would only replace it with a copy of nothing new.
        if (targetInfo.canonicalFilePath() == QFileInfo(store.Path()).canonicalFilePath()) {
            ui.ShowMessage(Str::CopyFailed, MsgIcon::Warning);
            return false;
        }
        if (!ui.AskYesNo(Str::AskOverwriteCopy, MsgIcon::Warning))
            return false;
    }
    fileswap::CHold hold(store, false);
    if (!hold.Held())
        return false;
    QString error;
    const auto outcome = CopyWithWindow(store.Path(), target, Str::Copying, progress, &error);
    const bool copied = Report(outcome, error, ui);
    if (copied)
        ui.ShowMessage(Str::CopyDone, MsgIcon::Information);
    else if (outcome != fileswap::Outcome::Stopped)
        ui.ShowMessage(Str::CopyFailed, MsgIcon::Warning);
    return copied;
}
