/*
 * Works out where the data file lives, copies files without putting the target at risk, and runs
 * the start-up dialogue that ends in an opened store, a retry or the end of the program.
 * OpenDataFileAtStartup hands the path to the store, then either opens and verifies the file found
 * there or creates a new one. On both ways it may offer the backup through OfferBackup, which
 * copies with CopyFileSafely. StartupRetry means the file or its location has changed, so the
 * caller must run the check again from the beginning.
 */
#include "store/DataFolder.h"
#include "platform/CPlatformFile.h"

#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString DefaultDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           MarluneString(Str::ProgramName);
}

QString DataFilePath(const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kDataFileName);
}

bool EnsureDataFolder(const QString& folder, IStoreUi& ui)
{
    const QFileInfo info(folder);
    // Tested before mkpath, which would also fail on a file of that name but lead to the other
    // message.
    if (info.exists() && !info.isDir()) {
        ui.ShowMessage(Str::DataFolderInvalid, MsgIcon::Warning);
        return false;
    }
    if (!info.exists() && !QDir().mkpath(folder)) {
        ui.ShowMessage(Str::DataFolderNotFound, MsgIcon::Warning);
        return false;
    }
    return true;
}

bool CopyFileSafely(const QString& source, const QString& target, QString* errorText)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = in.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = out.errorString();
        return false;
    }
    QByteArray chunk;
    // Copies at most 1 MiB (1 << 20 = 1048576 bytes) at a time, so memory use does not grow with
    // the file. An empty chunk ends the loop both at the end of the source and on a read error.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            if (errorText)
                *errorText = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    // Tells the two endings of the loop apart; without it a half-read source would be committed
    // over the target as if complete.
    if (in.error() != QFileDevice::NoError) {
        if (errorText)
            *errorText = in.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        if (errorText)
            *errorText = out.errorString();
        return false;
    }
    return true;
}

namespace
{
// Callers act only on Restored; the other three let them go on with their own next question.
enum class Offer { NoBackup, Restored, Declined, Failed };

Offer OfferBackup(const StartupCheck& check, const QString& dataPath, IStoreUi& ui)
{
    if (check.backupPath.isEmpty() || !QFileInfo::exists(check.backupPath))
        return Offer::NoBackup;
    if (!ui.AskYesNo(Str::BackupFound, MsgIcon::Warning))
        return Offer::Declined;
    QString error;
    if (CopyFileSafely(check.backupPath, dataPath, &error))
        return Offer::Restored;
    ui.ShowText(error, MsgIcon::Warning);
    ui.ShowMessage(Str::RestoreFailed, MsgIcon::Warning);
    return Offer::Failed;
}

int AskChangeLocation(IStoreUi& ui)
{
    if (ui.AskYesNo(Str::ChangeDataLocation, MsgIcon::Warning) && ui.ChooseDataLocation())
        return StartupRetry;
    return StartupEnd;
}
} // namespace

int OpenDataFileAtStartup(CDiaryStore& store, const StartupCheck& check, IStoreUi& ui)
{
    const QString path = DataFilePath(check.folder);
    store.SetPath(path);
    if (QFileInfo::exists(path)) {
        // One open serves both questions, whether another program holds the file and whether it is
        // valid, and a valid file stays open for the run: walking its chain again would double the
        // time before the first paint.
        int opened = store.Open(false);
        // A sealed file opens with its passphrase (or recovery code), asked until it is right; a
        // cancel ends the program, as the password dialog's does.
        while (opened == CDiaryStore::Locked &&
               (store.GetSealState() == CDiaryStore::SealState::NeedPassphrase ||
                store.GetSealState() == CDiaryStore::SealState::WrongPassphrase)) {
            // The first prompt comes without a warning, since the state is then NeedPassphrase;
            // each wrong attempt warns before asking again.
            if (store.GetSealState() == CDiaryStore::SealState::WrongPassphrase)
                ui.ShowMessage(Str::WrongPassphrase, MsgIcon::Warning);
            const std::optional<QString> secret = ui.AskPassphrase(Str::AskDataPassphrase);
            if (!secret)
                return StartupEnd;
            store.SetPassphrase(*secret);
            opened = store.Open(false);
        }
        if (opened == CDiaryStore::Locked && store.GetSealState() == CDiaryStore::SealState::KeyBlockDamaged)
            ui.ShowMessage(Str::KeyBlockDamaged, MsgIcon::Warning);
        const bool valid = opened == CDiaryStore::Opened && store.Verify();
        // Closed before any dialogue below, so the store does not hold the file while a backup is
        // copied over it or the location changes.
        if (!valid)
            store.Close();
        // A file held elsewhere is not treated as damaged: no backup is offered, only another
        // location.
        if (opened == CDiaryStore::InUse) {
            if (ui.AskYesNo(Str::InUseChangeLocation, MsgIcon::Warning) && ui.ChooseDataLocation())
                return StartupRetry;
            return StartupEnd;
        }
        if (!valid) {
            ui.ShowMessage(Str::DataInvalid, MsgIcon::Warning);
            if (OfferBackup(check, path, ui) == Offer::Restored)
                return StartupRetry;
            return AskChangeLocation(ui);
        }
    } else {
        bool create = true;
        // Only a folder the user picked and that holds no older data needs the question; otherwise
        // a new file is made without asking.
        if (check.folderChosenByUser && !check.folderHoldsOlderData)
            create =
                ui.AskYesNo(Str::DataFileMissingCreate, MsgIcon::Warning, {QLatin1String(kDataFileName)});
        // Offered even after a "no" to creating the file: a restored backup gives a retry, while a
        // declined one leads on to the question about another location.
        if (OfferBackup(check, path, ui) == Offer::Restored)
            return StartupRetry;
        if (!create)
            return AskChangeLocation(ui);
        if (!store.Create(path)) {
            ui.ShowMessage(Str::CreateFailed, MsgIcon::Warning);
            return AskChangeLocation(ui);
        }
    }
    // Records of a sealed file that failed their check read as absent; the user hears of them once.
    if (store.IsOpen() && store.DamagedRecords() > 0)
        ui.ShowMessage(Str::DamagedRecordsFound, MsgIcon::Warning, {QString::number(store.DamagedRecords())});
    if (CPlatformFile::IsReadOnlyFile(path))
        ui.ShowMessage(Str::ReadOnly, MsgIcon::Information);
    return StartupOpened;
}
