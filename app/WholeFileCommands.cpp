#include "WholeFileCommands.h"

#include "CMarluneApp.h"

// The whole-file operations of the store are not part of this build yet: backups are neither made
// nor offered, and the commands do nothing. Every call site goes through this file, so wiring them
// to the store is a change here only.

bool RunAutomaticBackup(CMarluneApp&)
{
    return true;
}

QString NewestBackupPath(CMarluneApp&)
{
    return QString();
}

void BackupCommand(CMarluneApp&) {}

void CopyDataCommand(CMarluneApp&) {}

void CompactCommand(CMarluneApp&) {}
