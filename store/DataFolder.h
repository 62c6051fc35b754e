// Where the data file lives, and the check of the data file at start-up.
#pragma once

#include <QString>

class CDiaryStore;
class IStoreUi;

inline constexpr const char* kDataFileName = "Marlune42.dat";

// The default data folder: the user's data folder (e.g. ~/.local/share) followed by "マルーン".
QString DefaultDataFolder();
QString DataFilePath(const QString& folder);
// Creates the folder when missing; string 197 when that fails, 254 when a file stands in its place.
bool EnsureDataFolder(const QString& folder, IStoreUi& ui);

// Replaces `target` with a copy of `source`: the copy goes to a temporary name beside the target and
// is renamed over it only when complete, so a failed copy never destroys the target.
bool CopyFileSafely(const QString& source, const QString& target, QString* errorText);

struct StartupCheck {
    QString folder; // the data folder in use
    bool folderChosenByUser = false;
    bool folderHoldsOlderData = false;
    QString backupPath; // the backup of the data file; empty when there is none
};

enum StartupResult { StartupEnd = 0, StartupOpened = 1, StartupRetry = 2 };

// Checks, creates or restores the data file before the run opens it. Returns 1 = opened,
// 2 = try again (the location changed or a backup was restored), 0 = end the program. An existing
// valid file is left open in `store` (for writing unless the file is read-only); a file created here
// and every other outcome leave the store closed.
int OpenDataFileAtStartup(CDiaryStore& store, const StartupCheck& check, IStoreUi& ui);
