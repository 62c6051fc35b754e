// The migration of the oldest versions' databases ("Marlune.mdb", "Marlune11.mdb", "Marlune14.mdb",
// "Marlune17.dat"): the converter MarluneConv reads the database into the intermediate file
// "conv21.tmp" in the default data folder, and the older-data intake takes that file into a work copy
// of the data file, which then replaces it. The diary program, the command-line tool and the tests
// drive it through the store's interfaces (messages, progress, password).
#pragma once

#include "store/WholeFileOps.h"

#include <QString>

class CDiaryStore;

struct OldDatabaseOptions {
    IPasswordPrompt* password = nullptr; // none: a protected database cannot be migrated
    OlderFileOptions intake;             // thumbnails of pictures taken in
    QString converterPath;               // empty: FindConverter()
    QString intermediatePath;            // empty: the default data folder + "conv21.tmp"
};

// Where MarluneConv is looked for, in this order: beside the running program; the folder it is
// installed to (CMAKE_INSTALL_PREFIX/bin); the build tree's program folder, for a program run from
// the build. Empty when none holds an executable one.
QString FindConverter();
QString DefaultIntermediatePath();

// Converts the old database at `oldPath` and takes it into the data file of `store`; the old file
// then carries its ".backup" name. True when the data file holds the old diary (and its attachments
// were compressed). The data file is replaced in one step: an interruption leaves the old diary and
// the old database, or the new diary.
bool MigrateOldDatabase(CDiaryStore& store, const QString& oldPath, const OldDatabaseOptions& options,
                        IProgress& progress);
// Runs the converter and takes its output into `work` (a work copy of the data file). 1 = taken in,
// 0 = failed (the user was told, or the converter was), 2 = cancelled during the intake.
BulkResult RunConverter(CDiaryStore& work, const QString& oldPath, const OldDatabaseOptions& options,
                        IProgress& progress);
