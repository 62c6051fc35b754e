// marlune-cli starts with no Qt library at all and its body with QtCore alone: their needed
// libraries, what the usage and a reading command load, and the drawing part loaded only for a
// picture, with a clear failure when the part or the body is not there.
#include "res/MarluneStrings.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{
const QString kCli = QStringLiteral(MARLUNE_CLI);
const QString kPart = QStringLiteral(MARLUNE_CLI_GUI);
const QString kCore = QStringLiteral(MARLUNE_CLI_CORE);
const QString kHelp = QStringLiteral(MARLUNE_CLI_HELP);

// The libraries a reading command has no use for, as they appear in library names.
const char* const kNotAtStart[] = {"Qt6Gui", "Qt6Widgets", "libX11",   "libxcb",   "libEGL",
                                   "libGL",  "fontconfig", "freetype", "harfbuzz", "dbus",
                                   "libpng", "webp",       "exiv2"};

QString Needed(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QStringList needed;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("(NEEDED)")))
            needed << line.section(QLatin1Char('['), 1).section(QLatin1Char(']'), 0, 0);
    return needed.join(QLatin1Char(' '));
}

TEST(CliStart, FrontNeedsNoQtAndBodyNoDrawingLibrary)
{
    const QString front = Needed(kCli);
    EXPECT_TRUE(front.contains(QStringLiteral("libc"))) << front.toStdString();
    EXPECT_FALSE(front.contains(QStringLiteral("Qt6"))) << front.toStdString();
    const QString core = Needed(kCore);
    EXPECT_TRUE(core.contains(QStringLiteral("libQt6Core"))) << core.toStdString();
    for (const char* library : kNotAtStart)
        EXPECT_FALSE(core.contains(QLatin1String(library))) << library << " in " << core.toStdString();
    // The part is where the drawing went.
    EXPECT_TRUE(Needed(kPart).contains(QStringLiteral("libQt6Gui")));
}

// What the dynamic loader reports loading, by name, for one run.
QString LoadedBy(const QString& dataDir, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    p.setProcessEnvironment(env);
    p.start(kCli, dataDir.isNull() ? args : QStringList{QStringLiteral("--data-dir"), dataDir} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << args.join(QLatin1Char(' ')).toStdString();
    QStringList loaded;
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("calling init:")))
            loaded << line.section(QLatin1Char(':'), -1).trimmed();
    return loaded.join(QLatin1Char(' '));
}

TEST(CliStart, ReadingCommandsLoadNoDrawingLibrary)
{
    const QString dir = testenv::NewDir(QStringLiteral("clistart")) + QStringLiteral("/data");
    ASSERT_EQ(testenv::RunCli(dir, {QStringLiteral("init")}).exitCode, 0);
    ASSERT_EQ(testenv::RunCli(dir, testenv::Args("put 2024-05-01 --title 五月")).exitCode, 0);
    // Asked for the usage alone, nothing of Qt is loaded.
    const QString usage = LoadedBy(QString(), {QStringLiteral("--help")});
    ASSERT_TRUE(usage.contains(QStringLiteral("libc"))) << usage.toStdString(); // LD_DEBUG did report
    EXPECT_FALSE(usage.contains(QStringLiteral("Qt6"))) << usage.toStdString();
    for (const char* command : {"get 2024-05-01", "list --from 2024 --to 2024", "verify"}) {
        const QString loaded = LoadedBy(dir, testenv::Args(command));
        ASSERT_TRUE(loaded.contains(QStringLiteral("libQt6Core"))) << command; // LD_DEBUG did report
        for (const char* library : kNotAtStart)
            EXPECT_FALSE(loaded.contains(QLatin1String(library))) << command << " loaded " << library;
        EXPECT_FALSE(loaded.contains(QStringLiteral("marlune-cli-gui"))) << command;
    }
}

// A picture goes in through the part, with its thumbnail; the same tool without the part beside
// it says so in Japanese and fails, leaving the data file as it was, and still reads.
TEST(CliStart, PicturesGoThroughTheDrawingPartAndItsAbsenceFailsCleanly)
{
    const QString root = testenv::NewDir(QStringLiteral("clipart"));
    const QString dir = root + QStringLiteral("/data");
    const QString picture = root + QStringLiteral("/p.png");
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    ASSERT_EQ(testenv::RunCli(dir, {QStringLiteral("init")}).exitCode, 0);
    ASSERT_EQ(testenv::RunCli(dir, testenv::Args("put 2024-05-01 --title 五月")).exitCode, 0);
    const testenv::CliRun attached =
        testenv::RunCli(dir, {QStringLiteral("attach"), QStringLiteral("2024-05-01"), picture});
    ASSERT_EQ(attached.exitCode, 0) << attached.err.toStdString();
    EXPECT_TRUE(testenv::RunCli(dir, testenv::Args("attachments 2024-05-01"))
                    .out.contains(QStringLiteral("\"has_thumbnail\":true")));

    // The program and its body in bin/ and lib/marlune/, without the drawing part beside them.
    const QString bin = root + QStringLiteral("/alone/bin"),
                  lib = root + QStringLiteral("/alone/lib/marlune");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(lib));
    const QString alone = bin + QStringLiteral("/marlune-cli");
    ASSERT_TRUE(QFile::copy(kCli, alone));
    ASSERT_TRUE(QFile::copy(kCore, lib + QStringLiteral("/marlune-cli-core.so")));
    QFile data(dir + QStringLiteral("/Marlune42.dat"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QByteArray before = data.readAll();
    data.close();
    const QString missing = MarluneString(Str::CliDrawingPartMissing).section(QLatin1Char('\n'), 0, 0);
    const QStringList picturesAndDrawing[] = {
        {QStringLiteral("attach"), QStringLiteral("2024-05-01"), picture},
        testenv::Args("rotate 2024-05-01 1 1"),
        {QStringLiteral("print"), QStringLiteral("2024-05-01"), QStringLiteral("--pdf"),
         root + QStringLiteral("/x.pdf")},
    };
    for (const QStringList& args : picturesAndDrawing) {
        QProcess p;
        p.start(alone, QStringList{QStringLiteral("--data-dir"), dir} + args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << args.first().toStdString();
        EXPECT_EQ(p.exitCode(), 1) << args.first().toStdString();
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(missing))
            << args.first().toStdString();
    }
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/x.pdf")));
    QProcess get;
    get.start(alone, QStringList{QStringLiteral("--data-dir"), dir} + testenv::Args("get 2024-05-01"));
    ASSERT_TRUE(get.waitForFinished(60000));
    EXPECT_EQ(get.exitCode(), 0);
}

// The usage the program prints by itself is the body's own; without its body the program says so in
// Japanese and fails, for the usage as for a command.
TEST(CliStart, UsageIsTheBodysAndAMissingBodyFailsCleanly)
{
    QProcess help, body;
    help.start(kCli, {QStringLiteral("--help")});
    body.start(kCli, {QStringLiteral("help")}); // a command: the body answers it
    ASSERT_TRUE(help.waitForFinished(60000) && body.waitForFinished(60000));
    EXPECT_EQ(help.exitCode(), 0);
    const QByteArray usage = help.readAllStandardOutput();
    EXPECT_TRUE(usage.startsWith(MarluneString(Str::CliUsage).toUtf8())) << usage.toStdString();
    EXPECT_EQ(usage, body.readAllStandardOutput());
    QFile text(kHelp);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), usage);

    const QString bin = testenv::NewDir(QStringLiteral("clifront")) + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString alone = bin + QStringLiteral("/marlune-cli");
    ASSERT_TRUE(QFile::copy(kCli, alone));
    const QString missing = MarluneString(Str::CliCoreMissing).section(QLatin1Char('\n'), 0, 0);
    for (const QStringList& args : {QStringList{QStringLiteral("--help")}, testenv::Args("get 2024-05-01")}) {
        QProcess p;
        p.start(alone, args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1) << args.join(QLatin1Char(' ')).toStdString();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(missing)) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("marlune-cli-core.so"))) << err.toStdString();
    }
}
} // namespace
