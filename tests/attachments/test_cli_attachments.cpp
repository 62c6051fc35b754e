// marlune-cli's attachment commands end to end, on one data folder, step by step.
#include "tests/attachments/AttachmentTestUtil.h"

#include "tests/support/CliRunner.h"
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{
using testenv::Args;
using testenv::CliRun;

CliRun Cli(const QString& dataDir, QStringList args)
{
    return testenv::RunCli(dataDir, std::move(args));
}

// The two text fields are substrings to look for, not whole outputs. Qt finds a null QString in
// any text, so a step that passes S there checks nothing about that stream.
struct Step {
    QStringList args;
    int exitCode;
    QString outContains;
    QString errContains;
};

TEST(CliAttachments, ScriptedSession)
{
    const QString root = testenv::NewDir(QStringLiteral("cli"));
    const QString data = root + QStringLiteral("/data");
    // The thumbnail and extract steps write into this folder. The data folder is not made here;
    // the init step gets its path first.
    QDir(root).mkdir(QStringLiteral("out"));
    WriteFile(root + QStringLiteral("/memo.txt"), "memo text");
    WritePicture(root + QStringLiteral("/pic.png"), Picture(400, 100), "png");
    // The steps name their files relative to the root, so the working directory has to be set
    // before the first one runs. It is process-wide and is not put back.
    QDir::setCurrent(root);
    const QString S;
    // Order matters, as each step works on what the earlier ones left. The attach gives memo.txt
    // number 1 and pic.png number 2; 2 cannot move to 1, which is taken, but moves to 5, so the
    // later steps address the picture as 5. It is detached last, the second detach finds nothing,
    // and the count shows no thumbnail left behind. A new step has to use the names and numbers
    // valid at its place.
    const std::vector<Step> steps = {
        {Args("init"), 0, S, S},
        {Args("attach 2024-05-06 memo.txt pic.png"), 0,
         QStringLiteral("\"file\":\"memo.txt\",\"number\":1}\n{\"date\":\"2024-05-06\",\"file\":\"pic.png\","
                        "\"number\":2}\n"),
         S},
        {Args("attach 2024-05-06 missing.txt"), 1, S, QStringLiteral("missing.txt")},
        {Args("attachments 2024-05-06"), 0, QStringLiteral("\"has_thumbnail\":false,\"modified\":"), S},
        {Args("attachments 2024-05-06"), 0, QStringLiteral("\"name\":\"pic.png\",\"number\":2"), S},
        {Args("rename 2024-05-06 1 a/b.txt"), 1, S, MarluneString(Str::BadFileName)},
        {Args("rename 2024-05-06 1 メモ.txt"), 0, S, S},
        {Args("renumber 2024-05-06 2 1"), 1, S, MarluneString(Str::CliNumberInUse)},
        {Args("renumber 2024-05-06 2 5"), 0, S, S},
        {Args("all-attachments"), 0,
         QStringLiteral("\"date\":\"2024-05-06\",\"name\":\"pic.png\",\"number\":5"), S},
        {Args("all-attachments"), 0, QStringLiteral("{\"attachments\":2,\"compression_rate\":"), S},
        {Args("rotate 2024-05-06 5 1"), 0, S, S},
        {Args("attachments 2024-05-06"), 0, QStringLiteral("\"rotation\":1"), S},
        {Args("thumbnail 2024-05-06 5 out/t.bmp"), 0, S, S},
        {Args("thumbnail 2024-05-06 1 out/none.bmp"), 1, S, MarluneString(Str::CliNoAttachment)},
        {Args("extract 2024-05-06 1 out"), 0, S, S},
        {Args("extract 2024-05-06 5 out/copy.png"), 0, S, S},
        // "-" is standard output, not a file of that name.
        {Args("extract 2024-05-06 1 -"), 0, QStringLiteral("memo text"), S},
        {Args("detach 2024-05-06 5"), 0, S, S},
        {Args("detach 2024-05-06 5"), 1, S, MarluneString(Str::CliNoAttachment)},
        {Args("count"), 0, QStringLiteral("\"thumbnail\":0"), S},
    };
    // A failed check does not stop the loop, and later steps depend on earlier ones, so look at
    // the first failing step. Numbering starts at 0 with init.
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const CliRun r = Cli(data, s.args);
        const std::string what = "step " + std::to_string(i) + ": " +
                                 s.args.join(QLatin1Char(' ')).toStdString() +
                                 "\nout: " + r.out.toStdString() + "\nerr: " + r.err.toStdString();
        EXPECT_EQ(r.exitCode, s.exitCode) << what;
        EXPECT_TRUE(r.out.contains(s.outContains)) << what;
        EXPECT_TRUE(r.err.contains(s.errContains)) << what;
    }
    // The file is found under its new name because extraction into a folder uses the stored name,
    // which the rename step changed.
    QFile memo(root + QStringLiteral("/out/メモ.txt"));
    ASSERT_TRUE(memo.open(QIODevice::ReadOnly));
    EXPECT_EQ(memo.readAll(), QByteArray("memo text"));
    // 128 x 92 is the whole thumbnail canvas, margins included, so this size is the same for a
    // turned and an unturned picture.
    EXPECT_EQ(QImage(root + QStringLiteral("/out/t.bmp")).size(), QSize(128, 92));
    // The rotate step must not touch the stored picture itself: a quarter turn baked into it would
    // come out as 100 x 400.
    EXPECT_EQ(QImage(root + QStringLiteral("/out/copy.png")).size(), QSize(400, 100));
    // Had "-" been taken as a file name, the file would be here, in the working directory.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/-")));
}

// Stored names may come from anywhere (another PC, a merged file): whatever control characters they
// hold, nothing the command line prints passes them on to the terminal.
bool HasControl(const QString& text)
{
    // Newline is let through because it ends each printed line; tab and carriage return count as
    // control characters. The second range covers DEL and U+0080 to U+009F.
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\n')) || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            return true;
    return false;
}

class CliStoredNames : public ::testing::TestWithParam<const char16_t*>
{
};

TEST_P(CliStoredNames, ReachTheTerminalEscaped)
{
    const QString name = QString::fromUtf16(GetParam());
    const QString root = testenv::NewDir(QStringLiteral("cli-names"));
    const QString data = root + QStringLiteral("/data");
    ASSERT_EQ(Cli(data, {QStringLiteral("init")}).exitCode, 0);
    // The control characters are in a real file name on disk, so they reach the store by an
    // ordinary attach.
    const QString file = WriteFile(root + QLatin1Char('/') + name, "x");
    ASSERT_EQ(Cli(data, {QStringLiteral("attach"), QStringLiteral("2024-01-01"), file}).exitCode, 0);

    const CliRun listed = Cli(data, Args("attachments 2024-01-01"));
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_FALSE(HasControl(listed.out)) << listed.out.toStdString();
    // Parsing the line must give back the exact name. This catches output that merely drops the
    // control characters, which the check above would accept.
    EXPECT_EQ(QJsonDocument::fromJson(listed.out.trimmed().toUtf8()).object().value(QStringLiteral("name")),
              name);

    // A target path too long for extraction: the message names the stored name.
    const QString deep = root + QLatin1Char('/') + QString(240, QLatin1Char('d'));
    // 240 characters stay below the usual 255-byte limit for one path component, so the folder can
    // be created, while root, folder and file name together are too long to extract to.
    ASSERT_TRUE(QDir().mkpath(deep));
    const CliRun extracted =
        Cli(data, {QStringLiteral("extract"), QStringLiteral("2024-01-01"), QStringLiteral("1"), deep});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_TRUE(extracted.err.contains(QStringLiteral("パス名が長すぎます"))) << extracted.err.toStdString();
    EXPECT_FALSE(HasControl(extracted.err)) << extracted.err.toStdString();
    // Without this, a message that left the name out altogether would pass the check for control
    // characters.
    EXPECT_TRUE(extracted.err.contains(QStringLiteral("\\x"))) << extracted.err.toStdString();
}

// The first two names hold ESC sequences. The third uses U+009B, a single character that terminals
// may read like ESC [, and the last has a carriage return and DEL.
INSTANTIATE_TEST_SUITE_P(Names, CliStoredNames,
                         ::testing::Values(u"a\x1b]0;owned\x07b.txt", u"c\x1b[2Jd.txt", u"e\u009b31mf.txt",
                                           u"g\rh\x7f.txt"));

TEST(CliAttachments, AttachStopsAtFiftyPerDate)
{
    const QString root = testenv::NewDir(QStringLiteral("cli50"));
    const QString data = root + QStringLiteral("/data");
    ASSERT_EQ(Cli(data, {QStringLiteral("init")}).exitCode, 0);
    QStringList args = {QStringLiteral("attach"), QStringLiteral("2024-01-01")};
    // The files are f0 to f50, one more than fits, so f49 takes number 50 and f50 is refused.
    for (int i = 0; i < 51; ++i)
        args << WriteFile(root + QStringLiteral("/f%1.txt").arg(i), QByteArray::number(i));
    const CliRun r = Cli(data, args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(MarluneString(Str::TooManyAttachments))) << r.err.toStdString();
    // One line per attached file: the fifty that fitted are reported although the command as a
    // whole fails.
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 50);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("\"number\":50}\n"))) << r.out.toStdString();
}
} // namespace
