// The commands that work on the data file as a whole: backup, copy, compaction and the intake of
// older data files. Each closes the
// store around the operation and opens it again; the entries are closed by the caller first.
#pragma once

#include "store/Progress.h"

#include <QString>

class CMarluneApp;

// The password of another or older data file, asked with the program's password dialog.
class CDialogPassword : public IPasswordPrompt
{
public:
    explicit CDialogPassword(CMarluneApp& app) : m_app(app) {}
    std::optional<QString> AskPassword() override;

private:
    CMarluneApp& m_app;
};

// The automatic backup at start-up (the store is closed by the caller); false when it failed.
bool RunAutomaticBackup(CMarluneApp& app);
// The newest existing backup of the data file, offered for restore at start-up; empty when none.
QString NewestBackupPath(CMarluneApp& app);
void BackupCommand(CMarluneApp& app);
void CopyDataCommand(CMarluneApp& app);
void CompactCommand(CMarluneApp& app);
// Seals the data file under a new passphrase (typed twice after the warning) and shows the recovery
// key once; unseals it after a question; changes the passphrase of the sealed file.
void SealCommand(CMarluneApp& app);
void UnsealCommand(CMarluneApp& app);
void ChangePassphraseCommand(CMarluneApp& app);
// Takes the older data file of `versionIndex` (4-10, "Marlune20.dat" ... "Marlune40.dat") in the
// data folder into the data file, with the progress window and a password dialog for a protected
// file; false when it was not taken in.
bool MigrateOlderData(CMarluneApp& app, int versionIndex);
// The same for an older data file in another folder (the manual migration's folder).
bool MigrateOlderDataAt(CMarluneApp& app, int versionIndex, const QString& path);
// Converts the old database at `path` ("Marlune.mdb" ... "Marlune17.dat") with MarluneConv and takes
// it into the data file; false when it was not taken in.
bool MigrateOldDatabaseFile(CMarluneApp& app, const QString& path);
