// Commands on the data file as a whole: compaction, backup, restore, copy, export, import, merge and
// the intake of older data files.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "migration/OldDatabaseMigration.h"
#include "res/MarluneStrings.h"
#include "store/WholeFileOps.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

namespace
{
// A bar on stderr when it is a terminal; nothing otherwise. The command line has no Cancel button:
// an interrupt ends the process, and the operations are safe against that at every step.
class CCliProgress : public IProgress
{
public:
    // Whether stderr is a terminal is settled once here and kept until End, so Step and End follow
    // the same answer. The title is held as UTF-8 bytes because each redraw hands it to fprintf as
    // a char pointer.
    void Begin(int titleId) override
    {
        m_shown = isatty(STDERR_FILENO);
        m_title = MarluneString(titleId).toUtf8();
        Draw(0);
    }
    bool Step(int percent) override
    {
        // Redraws in place and lets the operation go on: the result is true whatever the
        // percentage.
        Draw(percent);
        return true;
    }
    void End() override
    {
        // Draw only returns to the start of its line, so the newline is written here, and later
        // output does not land on the bar. Clearing the flag afterwards keeps a second End from
        // writing another one.
        if (m_shown)
            std::fputs("\n", stderr);
        m_shown = false;
    }

private:
    void Draw(int percent)
    {
        if (!m_shown)
            return;
        // The bar is 30 cells wide and the division rounds down: 50 percent gives 15 filled and 15
        // blank cells, 3 percent gives 90 / 100, which is 0. The arithmetic expects a percentage
        // from 0 to 100.
        const int filled = percent * 30 / 100;
        // The precision cuts the string of 30 marks to the filled part, and the empty string
        // padded to the remaining width supplies the blanks. The bar thus keeps its length, and
        // each redraw covers the one before.
        std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", m_title.constData(), filled,
                     "##############################", 30 - filled, "", percent);
        std::fflush(stderr);
    }
    bool m_shown = false;
    QByteArray m_title;
};

// Answers an operation's request for a password through the context's own reading of it. It keeps
// only a reference, so the context must outlive it.
class CCliPassword : public IPasswordPrompt
{
public:
    explicit CCliPassword(CCliContext& c) : m_context(c) {}
    std::optional<QString> AskPassword() override
    {
        const QString typed = m_context.ReadPassword(MarluneString(Str::CliPasswordPrompt));
        // An empty answer counts as no password given, not as a password of length zero.
        if (typed.isEmpty())
            return std::nullopt;
        return typed;
    }

private:
    CCliContext& m_context;
};

// The command line always uses the default backup settings, with the folder movable by --backup-dir.
BackupSettings Settings(QStringList& args)
{
    // Takes its option out of the caller's list, so it has to run before ExpectNoMore.
    BackupSettings s;
    const QString dir = TakeOption(args, QStringLiteral("--backup-dir"));
    // Null means the option was absent, and the default location stays in force.
    if (!dir.isNull()) {
        s.locationDefault = false;
        s.location = dir;
    }
    return s;
}

// Exit code for a bulk operation: 0 when done, 3 when cancelled, 1 for any other result.
int Code(BulkResult bulkResult)
{
    return bulkResult == BulkResult::Done ? 0 : bulkResult == BulkResult::Cancelled ? 3 : 1;
}

// Shift-JIS applies when the option is absent. The values are compared exactly, so "UTF16" ends in
// a usage error.
TextEncoding Encoding(QStringList& args)
{
    const QString e = TakeOption(args, QStringLiteral("--encoding"));
    if (e.isNull() || e == QStringLiteral("sjis"))
        return TextEncoding::ShiftJis;
    if (e == QStringLiteral("utf16"))
        return TextEncoding::Utf16;
    throw UsageError(e);
}

// The folder has to be the first argument, ahead of the options, because the handlers call this
// before they take any. A relative path is resolved against the current directory.
QString OneFolder(QStringList& args)
{
    if (args.isEmpty())
        throw UsageError(QStringLiteral("DIR"));
    const QString folder = QFileInfo(args.takeFirst()).absoluteFilePath();
    return folder;
}

int Compact(CCliContext& c, QStringList args)
{
    ExpectNoMore(args);
    CCliProgress progress;
    // The leading :: names the store operation and not this handler of the same name.
    const BulkResult r = ::Compact(c.OpenStore(), progress);
    c.ui.ShowMessage(r == BulkResult::Done ? Str::CompactDone : Str::CompactFailed, MsgIcon::Information);
    return Code(r);
}

int BackupCommand(CCliContext& c, QStringList args)
{
    const bool manual = TakeFlag(args, QStringLiteral("--manual"));
    const BackupSettings settings = Settings(args);
    ExpectNoMore(args);
    CCliProgress progress;
    // Only read: the file is checked as it opens (from the index cache when that stands for it), and a
    // step not yet carried out goes into the copy as it is, to be finished when the copy is opened.
    if (!Backup(c.OpenStore(true), manual, settings, QDateTime::currentDateTime(), progress))
        return 1;
    // Printed on success only, so a caller that reads the JSON never gets a path for a failed
    // backup.
    PrintJson({{QStringLiteral("backup"), BackupPath(c.DataPath(), settings, QDateTime::currentDateTime())}});
    return 0;
}

int Restore(CCliContext& c, QStringList args)
{
    const BackupSettings settings = Settings(args);
    ExpectNoMore(args);
    // The data file may be missing or damaged here: it is not opened first.
    CDiaryStore store(&c.ui);
    store.SetKey(DataFileKey());
    store.SetPath(c.DataPath());
    CCliProgress progress;
    return RestoreFromBackup(store, settings, progress) ? 0 : 1;
}

int Copy(CCliContext& c, QStringList args)
{
    const QString folder = OneFolder(args);
    ExpectNoMore(args);
    CCliProgress progress;
    return CopyDataFile(c.OpenStore(true), folder, progress) ? 0 : 1; // only read, as for a backup
}

int Export(CCliContext& c, QStringList args)
{
    const QString folder = OneFolder(args);
    ExportOptions o;
    // The switches are negative and the fields positive: without either switch, both entries and
    // attachments are exported.
    o.entries = !TakeFlag(args, QStringLiteral("--no-entries"));
    o.attachments = !TakeFlag(args, QStringLiteral("--no-attachments"));
    o.fromKey = ParseKey(TakeOption(args, QStringLiteral("--from")), false);
    o.toKey = ParseKey(TakeOption(args, QStringLiteral("--to")), true);
    o.encoding = Encoding(args);
    ExpectNoMore(args);
    // The target must already be a folder. This is tested before the store is opened, so a
    // mistyped path costs nothing.
    if (!QFileInfo(folder).isDir())
        throw UsageError(folder);
    CCliProgress progress;
    const BulkResult r = ExportText(c.OpenStore(true), folder, o, progress);
    if (r != BulkResult::Cancelled)
        c.ui.ShowMessage(r == BulkResult::Done ? Str::ExportDone : Str::ExportFailed, MsgIcon::Information);
    return Code(r);
}

int Import(CCliContext& c, QStringList args)
{
    const QString folder = OneFolder(args);
    const TextEncoding encoding = Encoding(args);
    ExpectNoMore(args);
    // Counted before the store is opened: with no texts and no files, the command ends with 1 and
    // leaves the data file alone.
    const auto [texts, files] = CountImportable(folder);
    if (texts + files == 0) {
        c.ui.ShowMessage(Str::NothingToImport, MsgIcon::Information);
        return 1;
    }
    CCliProgress progress;
    const BulkResult r = ImportText(c.OpenStore(), folder, encoding, progress);
    if (r == BulkResult::Done)
        c.ui.ShowMessage(Str::ImportDone, MsgIcon::Information);
    return Code(r);
}

int Merge(CCliContext& c, QStringList args)
{
    const QString folder = OneFolder(args);
    MergeOptions o;
    o.deleteFromSource = TakeFlag(args, QStringLiteral("--delete-source"));
    // Asking is the default, and --take-over turns it off.
    o.ask = !TakeFlag(args, QStringLiteral("--take-over"));
    // A sealed source's passphrase: the first line of this file, else asked on a terminal.
    c.ui.passphraseFile = TakeOption(args, QStringLiteral("--source-password-file"));
    ExpectNoMore(args);
    CCliPassword password(c);
    // The options hold a bare pointer to this local object, which therefore has to stay alive
    // until the merge returns.
    o.password = &password;
    CCliProgress progress;
    const bool merged = MergeDataFile(c.OpenStore(), folder, o, progress);
    c.ui.ShowMessage(merged ? Str::MergeDone : Str::MergeFailed, MsgIcon::Information);
    return merged ? 0 : 1;
}

// An old database ("Marlune.mdb" ... "Marlune17.dat", or any ".mdb") anywhere: MarluneConv reads it.
int MigrateDatabase(CCliContext& c, const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw CliError{Str::CliCannotRead, {}, 1, path};
    CCliPassword password(c);
    OldDatabaseOptions o;
    o.password = &password;
    CCliProgress progress;
    const bool migrated = MigrateOldDatabase(c.OpenStore(), path, o, progress);
    if (!migrated)
        c.ui.ShowMessage(Str::MigrationFailed, MsgIcon::Warning);
    // Replaces the last four characters, so "Old.mdb" gives "Old.backup". This relies on each name
    // sent here ending in a dot and three letters.
    const QString backup = path.left(path.size() - 4) + QStringLiteral(".backup");
    QJsonObject result{{QStringLiteral("migrated"), migrated}, {QStringLiteral("database"), path}};
    // The backup is reported only if it exists and the database itself is gone. A ".backup" lying
    // beside a database that is still in place is left out of the result.
    if (QFileInfo::exists(backup) && !QFileInfo::exists(path))
        result.insert(QStringLiteral("backup"), backup);
    PrintJson(result);
    return migrated ? 0 : 1;
}

// Chooses the intake by file name, ignoring case. The table's names below kFirstOlderDataFile and
// any other ".mdb" are databases, opened at the path given. The remaining names are older data
// files, passed on by index alone, so a folder typed before such a name has no effect.
int Migrate(CCliContext& c, QStringList args)
{
    if (args.isEmpty())
        throw UsageError(QStringLiteral("FILE"));
    const QString given = args.takeFirst();
    const QString name = QFileInfo(given).fileName();
    ExpectNoMore(args);
    for (int i = 0; i < kFirstOlderDataFile; ++i)
        if (OlderDataFileNames().at(i).compare(name, Qt::CaseInsensitive) == 0)
            return MigrateDatabase(c, QFileInfo(given).absoluteFilePath());
    if (name.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive))
        return MigrateDatabase(c, QFileInfo(given).absoluteFilePath());
    // Zero stands for "no match", which works only while kFirstOlderDataFile is above zero. The
    // loop stops at the first match.
    int index = 0;
    for (int i = kFirstOlderDataFile; i < OlderDataFileNames().size() && index == 0; ++i)
        if (OlderDataFileName(i).compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    if (index == 0)
        throw UsageError(given);
    CCliPassword password(c);
    OlderFileOptions o;
    o.password = &password;
    CCliProgress progress;
    if (MigrateOlderDataFile(c.OpenStore(), index, o, progress))
        return 0;
    c.ui.ShowMessage(Str::MigrationFailed, MsgIcon::Warning);
    return 1;
}

// Each constant ties a command word and its usage text to a handler, and does so by being
// constructed. A changed option has to be changed in the usage text too.
const RegisterCommand kCompact("compact", "compact", Compact);
const RegisterCommand kBackup("backup", "backup [--manual] [--backup-dir DIR]", BackupCommand);
const RegisterCommand kRestore("restore", "restore [--backup-dir DIR]", Restore);
const RegisterCommand kCopy("copy", "copy DIR", Copy);
const RegisterCommand kExport("export",
                              "export DIR [--no-entries] [--no-attachments] [--from DATE] [--to DATE] "
                              "[--encoding sjis|utf16]",
                              Export);
const RegisterCommand kImport("import", "import DIR [--encoding sjis|utf16]", Import);
const RegisterCommand
    kMerge("merge", "merge DIR [--delete-source] [--take-over] [--source-password-file FILE]", Merge);
const RegisterCommand kMigrate("migrate", "migrate FILE-IN-DATA-FOLDER | OLD-DATABASE", Migrate);
} // namespace
