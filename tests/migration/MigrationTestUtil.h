// Shared pieces of the old-database tests: a data folder with a fixture database copied in, the
// expectations of the fixture's .expect.json, and a look for the converter process.
#pragma once

#include "migration/OldDatabaseMigration.h"
#include "platform/CConvertChannel.h"
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/FileKey.h"
#include "tests/fileops/FileOpsTestUtil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <unistd.h>

// A fresh data folder with an empty data file and the fixture copied in (writable).
struct OldDbSetup {
    explicit OldDbSetup(const QString& fixture, const QString& asName = QString())
    {
        folder = testenv::NewDir(QStringLiteral("olddb"));
        dataPath = QDir(folder).filePath(QStringLiteral("Marlune42.dat"));
        store.SetKey(FileKey(BuiltInKeyPhrase()));
        EXPECT_TRUE(store.Create(dataPath));
        store.SetPath(dataPath);
        EXPECT_EQ(store.Open(), CDiaryStore::Opened);
        oldPath = QDir(folder).filePath(asName.isEmpty() ? fixture : asName);
        EXPECT_TRUE(QFile::copy(testenv::Fixture(QStringLiteral("olddb/") + fixture), oldPath));
        QFile::setPermissions(oldPath, QFile::ReadOwner | QFile::WriteOwner);
        options.converterPath = QStringLiteral(MARLUNE_CONVERTER);
        options.intermediatePath = DefaultIntermediatePath();
        options.intake.makeThumbnail = nullptr;
    }
    bool Migrate(IProgress& progress) { return MigrateOldDatabase(store, oldPath, options, progress); }
    QString BackupPath() const { return oldPath.left(oldPath.size() - 4) + QStringLiteral(".backup"); }
    // Nothing of a run is left: no intermediate file, no work copy, no shared objects.
    void ExpectNothingLeft() const
    {
        EXPECT_FALSE(QFile::exists(options.intermediatePath));
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("Marlune42.mtemp"))));
        EXPECT_FALSE(CConvertChannel::AnyExists(options.intermediatePath));
    }

    QString folder, dataPath, oldPath;
    RecordingUi ui;
    CDiaryStore store{&ui};
    OldDatabaseOptions options;
};

inline QJsonObject Expectations(const QString& fixture)
{
    QFile f(testenv::Fixture(QStringLiteral("olddb/") + fixture + QStringLiteral(".expect.json")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The pids of the running converters started by this process.
inline QList<pid_t> ConverterChildren()
{
    QList<pid_t> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!ok || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(MarluneConv)") && fields.size() > 1 && fields[1].toInt() == getpid())
            pids.append(pid);
    }
    return pids;
}
