/*
 * Runs the commands that work on the data file as a whole: backup, copy, compaction, sealing and
 * the take-over of older data. A command typically asks the user first, sets up a guard that
 * reopens the store, runs the store's operation with a progress adapter and reports the result.
 * The guard is created before the store is closed and acts when the function returns, so early
 * returns are covered too.
 */
#include "app/WholeFileCommands.h"

#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/CPasswordDlg.h"
#include "app/CProgressWnd.h"
#include "app/CSealDialogs.h"
#include "migration/OldDatabaseMigration.h"
#include "res/MarluneStrings.h"
#include "store/WholeFileOps.h"

#include <QApplication>

namespace
{
// The store's progress reports shown in the program's one progress window.
class CWindowProgress : public IProgress
{
public:
    explicit CWindowProgress(CProgressWnd& window) : m_window(window) {}
    void Begin(int titleId) override { m_window.Open(MarluneString(titleId)); }
    // Any answer of the window other than Continue reaches the operation as false.
    bool Step(int percent) override { return m_window.SetPos(percent) == CProgressWnd::Continue; }
    void End() override { m_window.Close(); }

private:
    CProgressWnd& m_window;
};

// The settings keep flags as integers; any value but zero counts as on.
BackupSettings BackupSettingsOf(const CAppSettings& s)
{
    BackupSettings b;
    b.autoBackup = s.backupAuto != 0;
    b.onceDay = s.backupOnceDay != 0;
    b.weekday = s.backupWeekday != 0;
    b.locationDefault = s.backupLocationDefault != 0;
    b.location = s.backupLocation;
    return b;
}

// The store is closed around every whole-file operation and open again afterwards, whatever the
// operation did with it.
class ReopenAfter
{
public:
    // Create it before closing the store, so that every return after the close passes through the
    // destructor.
    explicit ReopenAfter(CDiaryStore& store) : m_store(store) {}
    ~ReopenAfter()
    {
        // An operation that left the store open needs nothing more.
        if (!m_store.IsOpen())
            (void)ReopenStore(m_store); // the user was told; every later command says it again
    }
    ReopenAfter(const ReopenAfter&) = delete;
    ReopenAfter& operator=(const ReopenAfter&) = delete;

private:
    CDiaryStore& m_store;
};
} // namespace

// A cancelled dialog gives no value at all, which the caller can tell from a password that is
// empty.
std::optional<QString> CDialogPassword::AskPassword()
{
    CPasswordDlg dialog(m_app.Frame());
    if (m_app.Prompts().Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.Result();
}

// Unlike BackupCommand it asks nothing, does not close the store here and shows no message of its
// own for the result; the caller gets it instead.
bool RunAutomaticBackup(CMarluneApp& app)
{
    CWindowProgress progress(app.Progress());
    return Backup(app.Store(), false, BackupSettingsOf(app.Settings()), app.Clock().Now(), progress);
}

QString NewestBackupPath(CMarluneApp& app)
{
    // Uses the same conversion of the settings as the backups, so the search works from the
    // location they were given.
    return NewestBackup(app.DataFilePath(), BackupSettingsOf(app.Settings()));
}

void BackupCommand(CMarluneApp& app)
{
    // Asked before anything is touched: any answer but Yes leaves the store open.
    if (app.Prompts().Ask(Str::AskBackup, MsgIcon::Warning) != Answer::Yes)
        return;
    CDiaryStore& store = app.Store();
    ReopenAfter reopen(store);
    store.Close();
    CWindowProgress progress(app.Progress());
    // The store is still closed while this message is up; the guard reopens it on return.
    if (Backup(store, true, BackupSettingsOf(app.Settings()), app.Clock().Now(), progress))
        app.Prompts().Message(Str::BackupDone, MsgIcon::Information);
}

void CopyDataCommand(CMarluneApp& app)
{
    CDiaryStore& store = app.Store();
    ReopenAfter reopen(store);
    store.Close();
    const QString folder = app.Prompts().ChooseFolder(MarluneString(Str::SelectCopyTarget), QString());
    // The store is already closed when the folder is chosen, so a cancelled choice relies on the
    // guard to open it again.
    if (folder.isEmpty())
        return;
    CWindowProgress progress(app.Progress());
    static_cast<void>(CopyDataFile(store, folder, progress)); // tells the user its own result
}

void CompactCommand(CMarluneApp& app)
{
    if (app.Prompts().Ask(Str::AskCompact, MsgIcon::Warning) != Answer::Yes)
        return;
    CDiaryStore& store = app.Store();
    ReopenAfter reopen(store);
    store.Close();
    CWindowProgress progress(app.Progress());
    // Override cursors stack, so each set needs exactly one restore, done before any message so
    // that the user does not answer it under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BulkResult result = Compact(store, progress);
    QApplication::restoreOverrideCursor();
    // A result other than Done or Failed ends without a message from here.
    if (result == BulkResult::Done)
        app.Prompts().Message(Str::CompactDone, MsgIcon::Information);
    else if (result == BulkResult::Failed)
        app.Prompts().Message(Str::CompactFailed, MsgIcon::Warning);
}

// The passphrase is asked for first, so cancelling leaves the file alone. The store is handed over
// as it is, without a Close here; the guard acts only if sealing leaves it closed.
void SealCommand(CMarluneApp& app)
{
    CNewPassphraseDlg dialog(app.Prompts(), CNewPassphraseDlg::Purpose::Seal, app.Frame());
    if (app.Prompts().Run(dialog) != QDialog::Accepted)
        return;
    CDiaryStore& store = app.Store();
    ReopenAfter reopen(store);
    CWindowProgress progress(app.Progress());
    QString recovery;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BulkResult result = SealDataFile(store, dialog.Passphrase(), &recovery, progress);
    QApplication::restoreOverrideCursor();
    if (result != BulkResult::Done)
        return;
    // The recovery key lives in a local variable that is gone on return, so it is shown here,
    // before the closing message, and only after a successful seal.
    CRecoveryKeyDlg shown(recovery, app.Frame());
    app.Prompts().Run(shown);
    app.Prompts().Message(Str::SealDone, MsgIcon::Information);
}

// The same course as SealCommand, with a question in place of the passphrase dialog. Only success
// is reported from here.
void UnsealCommand(CMarluneApp& app)
{
    if (app.Prompts().Ask(Str::AskUnseal, MsgIcon::Warning) != Answer::Yes)
        return;
    CDiaryStore& store = app.Store();
    ReopenAfter reopen(store);
    CWindowProgress progress(app.Progress());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BulkResult result = UnsealDataFile(store, progress);
    QApplication::restoreOverrideCursor();
    if (result == BulkResult::Done)
        app.Prompts().Message(Str::UnsealDone, MsgIcon::Information);
}

// Works directly on the app's store, with neither the reopening guard nor a progress window; a
// false result brings no message from here.
void ChangePassphraseCommand(CMarluneApp& app)
{
    CNewPassphraseDlg dialog(app.Prompts(), CNewPassphraseDlg::Purpose::Change, app.Frame());
    if (app.Prompts().Run(dialog) != QDialog::Accepted)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool changed = ChangePassphrase(app.Store(), dialog.Passphrase());
    QApplication::restoreOverrideCursor();
    if (changed)
        app.Prompts().Message(Str::PassphraseChanged, MsgIcon::Information);
}

bool MigrateOlderData(CMarluneApp& app, int versionIndex)
{
    // The options hold only a pointer to this object, so it must live until the migration returns.
    // Its dialog appears when the migration calls AskPassword.
    CDialogPassword password(app);
    OlderFileOptions options;
    options.password = &password;
    CWindowProgress progress(app.Progress());
    return MigrateOlderDataFile(app.Store(), versionIndex, options, progress);
}

// Differs from MigrateOlderData in that the caller names the file; password and progress are set
// up alike.
bool MigrateOlderDataAt(CMarluneApp& app, int versionIndex, const QString& path)
{
    CDialogPassword password(app);
    OlderFileOptions options;
    options.password = &password;
    CWindowProgress progress(app.Progress());
    return MigrateOlderDataFileAt(app.Store(), versionIndex, path, options, progress);
}

bool MigrateOldDatabaseFile(CMarluneApp& app, const QString& path)
{
    // Declared ahead of the options that point to it, so it is also destroyed after them.
    CDialogPassword password(app);
    OldDatabaseOptions options;
    options.password = &password;
    CWindowProgress progress(app.Progress());
    // No wait cursor: the password dialog and the converter's messages come up during the run.
    return MigrateOldDatabase(app.Store(), path, options, progress);
}
