// Compaction, the compression pass, backup and copy give byte for byte the files the record-by-record
// rewrite and the plain copy gave on the same small diary (fixtures/): holes left by deleted entries
// and attachments, raw and compressed attachments, notes, a weather list, a password, and a save
// cut off after its commit (which a rewrite shows as done).
#include "tests/fileops/FileOpsTestUtil.h"

namespace
{
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Fixture(const char* name)
{
    return QStringLiteral(MARLUNE_FILEOPS_FIXTURES "/") + QLatin1String(name);
}

struct ReferenceCase {
    const char* name;
    const char* source;
    const char* expected; // the source itself for backup and copy
    std::function<bool(CDiaryStore& store, const QString& dir)> run;
    const char* output; // the file written, in the test folder; empty: the data file
};

class ReferenceOutput : public StoreFixture, public ::testing::WithParamInterface<ReferenceCase>
{
};

TEST_P(ReferenceOutput, IsByteIdentical)
{
    const ReferenceCase& c = GetParam();
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "store open" : "store closed");
        store.Close();
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(Fixture(c.source), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (open) {
            ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        }
        ASSERT_TRUE(c.run(store, dir));
        EXPECT_EQ(store.IsOpen(), open);
        store.Close();
        const QString output = *c.output ? dir + QLatin1Char('/') + QLatin1String(c.output) : path;
        EXPECT_EQ(FileBytes(output), FileBytes(Fixture(c.expected)));
        if (*c.output) { // the data file itself is left as it was
            EXPECT_EQ(FileBytes(path), FileBytes(Fixture(c.source)));
        }
        QFile::remove(dir + QStringLiteral("/copy/Marlune42.dat"));
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/marlune.tmp")));
    }
}

bool RunCompact(CDiaryStore& store, const QString&)
{
    CNoProgress none;
    return Compact(store, none) == BulkResult::Done;
}

bool RunCompress(CDiaryStore& store, const QString&)
{
    CNoProgress none;
    return CompressAttachmentsPass(store, none) == BulkResult::Done;
}

bool RunBackup(CDiaryStore& store, const QString& dir)
{
    BackupSettings settings;
    settings.locationDefault = false;
    settings.weekday = false;
    settings.location = dir;
    CNoProgress none;
    return Backup(store, true, settings, QDateTime::currentDateTime(), none);
}

bool RunCopy(CDiaryStore& store, const QString& dir)
{
    QDir().mkpath(dir + QStringLiteral("/copy"));
    CNoProgress none;
    return CopyDataFile(store, dir + QStringLiteral("/copy"), none);
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, ReferenceOutput,
    ::testing::Values(
        ReferenceCase{"CompactHoles", "holes.dat", "holes-compacted.dat", RunCompact, ""},
        ReferenceCase{"CompressHoles", "holes.dat", "holes-compressed.dat", RunCompress, ""},
        ReferenceCase{"CompactCommittedStep", "committed.dat", "committed-compacted.dat", RunCompact, ""},
        ReferenceCase{"BackupHoles", "holes.dat", "holes.dat", RunBackup, "Marlune42.backup"},
        ReferenceCase{"BackupCommittedStep", "committed.dat", "committed.dat", RunBackup, "Marlune42.backup"},
        ReferenceCase{"CopyHoles", "holes.dat", "holes.dat", RunCopy, "copy/Marlune42.dat"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
