// marlune-cli's whole-file commands end to end: each step runs the built tool on one data folder.
#include "res/MarluneStrings.h"
#include "store/Codepage932.h"
#include "tests/fileops/FileOpsTestUtil.h"

#include "tests/support/CliRunner.h"

namespace
{
using testenv::Args;
using testenv::CliRun;

CliRun Cli(const QString& dataDir, QStringList args)
{
    return testenv::RunCli(dataDir, std::move(args));
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so a path such as in/2024-06-01/note.txt needs no setup of
    // its own.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One command line with the exit code and the pieces of text its two output streams must contain.
struct Step {
    QStringList args;
    int exitCode;
    QString outContains;
    QString errContains;
};

TEST(CliFileCommands, ScriptedSession)
{
    const QString root = testenv::NewDir(QStringLiteral("cli-fileops"));
    const QString data = root + QStringLiteral("/data");
    // "missing" is left out on purpose of the backup step that must fail, and "src" stays empty so
    // that merging from it finds no data file.
    for (const char* sub : {"out", "bk", "copy", "src"})
        QDir(root).mkdir(QLatin1String(sub));
    WriteFile(root + QStringLiteral("/memo.txt"), "memo text");
    // An import file as the tool reads it: code page 932, CRLF line ends, header lines, a blank
    // line, then the body. The folder of the same date beside it holds the attachment.
    WriteFile(root + QStringLiteral("/in/2024-06-01.txt"),
              ToCp932(QStringLiteral("TITLE:取り込み\r\nWEATHER:雨\r\n\r\n本文")));
    WriteFile(root + QStringLiteral("/in/2024-06-01/note.txt"), "note");
    // A folder where the attachment's file goes: the export cannot write it, whatever is answered.
    WriteFile(root + QStringLiteral("/blocked/2024-05-01/memo.txt/inside"), "x");
    const QString before = QDir::currentPath();
    // The steps name their folders relative to the root, so the current directory is moved there
    // and put back after the loop.
    QDir::setCurrent(root);
    // An empty text is contained in every output, so where S stands only the exit code, or the
    // other stream, is checked.
    const QString S;
    // The order matters, as each step builds on the data left by those before. The backup is taken
    // before the import, so 2024-06-01 is found after importing and gone again after the restore.
    // A bad argument such as latin1 exits with 2, a command that fails or is refused with 1.
    const std::vector<Step> steps = {
        {Args("init"), 0, S, S},
        {Args("put 2024-05-01 --title 五月 --weather 晴れ"), 0, S, S},
        {Args("attach 2024-05-01 memo.txt"), 0, S, S},
        {Args("export out"), 0, S, MarluneString(Str::ExportDone)},
        {Args("export out --encoding latin1"), 2, S, S},
        {Args("--yes export blocked"), 1, S, MarluneString(Str::ExportFailed)},
        {Args("backup --manual --backup-dir bk"), 0, QStringLiteral(").backup"), S},
        {Args("backup --backup-dir missing"), 1, S, S},
        {Args("compact"), 0, S, MarluneString(Str::CompactDone)},
        {Args("copy copy"), 0, S, MarluneString(Str::CopyDone)},
        {Args("--no copy copy"), 1, S, S},
        {Args("copy copy"), 1, S, MarluneString(Str::CliAnsweredNo)}, // nobody at a terminal to ask
        {Args("import in"), 0, S, MarluneString(Str::ImportDone)},
        {Args("import out/2024-05-01"), 1, S, MarluneString(Str::NothingToImport)},
        {Args("get 2024-06-01"), 0, QStringLiteral("\"title\":\"取り込み\""), S},
        {Args("merge copy"), 1, S, MarluneString(Str::MergeFailed)}, // the question is answered No
        {Args("--yes merge copy"), 0, S, MarluneString(Str::MergeDone)},
        {Args("--yes merge src"), 1, S, MarluneString(Str::MergeSourceMissing)},
        {Args("--yes restore --backup-dir bk"), 0, S, S},
        {Args("get 2024-06-01"), 1, S, S}, // the backup was made before the import
        {Args("migrate Marlune99.dat"), 2, S, S},
        {Args("migrate Marlune21.dat"), 1, S, MarluneString(Str::MigrationFailed)},
        {Args("verify"), 0, QStringLiteral("ok"), S},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const CliRun r = Cli(data, s.args);
        const std::string what = "step " + std::to_string(i) + ": " +
                                 s.args.join(QLatin1Char(' ')).toStdString() +
                                 "\nout: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
        // EXPECT lets the later steps run after a mismatch; since they depend on each other, the
        // first step reported is the one to look at.
        EXPECT_EQ(r.exitCode, s.exitCode) << what;
        EXPECT_TRUE(r.out.contains(s.outContains)) << what;
        EXPECT_TRUE(r.err.contains(s.errContains)) << what;
    }
    QDir::setCurrent(before);
    QStringList exported = FilesBelow(root + QStringLiteral("/out"));
    // The directory's listing order is not relied on. Sorted, the .txt file comes before the
    // folder's content because '.' is lower than '/'.
    exported.sort();
    // Only the May entry is there, since the export ran before the import.
    EXPECT_EQ(exported, (QStringList{QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01.txt"),
                                     QStringLiteral("2024-05-01/memo.txt")}));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/copy/Marlune42.dat")));
}
} // namespace
