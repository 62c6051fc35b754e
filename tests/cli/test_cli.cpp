// marlune-cli end to end: each step runs the built tool on one data folder, in order.
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnvironment.h"

#include "tests/support/CliRunner.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

namespace
{
using testenv::CliRun;

// Runs the built command-line tool on data folders made for each test and checks its exit code,
// its output, its messages and the state of the file afterwards. Two tests walk through tables of
// Step, where one data folder carries the result of a step on to the next, so the order of the
// rows matters. Others prepare a file with CDiaryStore, to give it a password, hold it open or
// leave a save cut off, and then let the tool meet it. The tool and a store in the test share the
// data file, so the store must be gone before a command is expected to succeed.
CliRun Cli(const QString& dataDir, QStringList args, const QByteArray& input = {})
{
    return testenv::RunCli(dataDir, std::move(args), input);
}

// One call of the tool with its standard input, the exit code it must give and a piece of text to
// be found in each of its two outputs.
struct Step {
    QStringList args;
    QByteArray input;
    // 0 is success. 1 means that the command was understood but could not be carried out or found
    // nothing, and 2 that the arguments themselves were wrong, such as the date 2024-02-30.
    int exitCode;
    QString outContains;
    QString errContains;
};

TEST(Cli, ScriptedSessionOnOneDataFolder)
{
    // The folder data does not exist yet. The first step relies on that: a get before init has to
    // fail with a message and exit code 1.
    const QString dir = testenv::NewDir(QStringLiteral("cli")) + QStringLiteral("/data");
    const QString S = QStringLiteral("");
    // A put changes just the fields it names: after the one with only a weather, the title and the
    // title colour 0x0000FF, printed as 255, must still be there. A month note sorts before the
    // days of its month, so both next from 2024-04-30 and prev from 2024-05-01 give 2024-05. The
    // count of 3 is the day, the month note and the year note. A delete leaves the day's sticky
    // note in place until a second one with --sticky, so moving or adding a row can change what
    // later rows find.
    const std::vector<Step> steps = {
        {{QStringLiteral("get"), QStringLiteral("2024-05-01")}, {}, 1, S, QStringLiteral("見つかりません")},
        {{QStringLiteral("init")}, {}, 0, S, S},
        {{QStringLiteral("init")}, {}, 0, S, S},
        {{QStringLiteral("verify")}, {}, 0, QStringLiteral("ok"), S},
        {{QStringLiteral("put"), QStringLiteral("2024-05-01"), QStringLiteral("--title"),
          QStringLiteral("五月"), QStringLiteral("--weather"), QStringLiteral("晴れ"),
          QStringLiteral("--body-file"), QStringLiteral("-"), QStringLiteral("--colours"),
          QStringLiteral("0x0000FF,1,0xFFFFFF,2,1")},
         QByteArray("今日は良い天気。\n二行目"),
         0,
         S,
         S},
        {{QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("\"body\":\"今日は良い天気。\\r\\n二行目\""), // stored with CR LF
         S},
        {{QStringLiteral("put"), QStringLiteral("2024-05-01"), QStringLiteral("--weather"),
          QStringLiteral("雨")},
         {},
         0,
         S,
         S},
        {{QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("\"title\":\"五月\""),
         S},
        {{QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("\"weather\":\"雨\""),
         S},
        {{QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("\"title_colour\":255"),
         S},
        {{QStringLiteral("put"), QStringLiteral("2024-05"), QStringLiteral("--title"),
          QStringLiteral("月ノート")},
         {},
         0,
         S,
         S},
        {{QStringLiteral("put"), QStringLiteral("2024"), QStringLiteral("--title"),
          QStringLiteral("年ノート")},
         {},
         0,
         S,
         S},
        {{QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2024-05")},
         {},
         0,
         QStringLiteral("\"date\":\"2024-05\""),
         S},
        {{QStringLiteral("next"), QStringLiteral("2024-04-30")},
         {},
         0,
         QStringLiteral("{\"date\":\"2024-05\"}\n"),
         S},
        {{QStringLiteral("prev"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("{\"date\":\"2024-05\"}\n"),
         S},
        {{QStringLiteral("count"), QStringLiteral("--from"), QStringLiteral("2024"), QStringLiteral("--to"),
          QStringLiteral("2024")},
         {},
         0,
         QStringLiteral("\"entries\":3"),
         S},
        {{QStringLiteral("weather"), QStringLiteral("--set"), QStringLiteral("晴れ,霧")},
         {},
         0,
         QStringLiteral("[\"晴れ\",\"霧\",\"\""),
         S},
        {{QStringLiteral("note"), QStringLiteral("put"), QStringLiteral("2024-05-01"),
          QStringLiteral("--text"), QStringLiteral("付箋です"), QStringLiteral("--right")},
         {},
         0,
         S,
         S},
        {{QStringLiteral("note"), QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("\"text\":\"付箋です\""),
         S},
        // A new note takes the defaults of a note made in the window (TAGFONT).
        {{QStringLiteral("note"), QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("\"font\":\"Meiryo\",\"font_height\":12"),
         S},
        {{QStringLiteral("list"), QStringLiteral("2015")},
         {},
         2,
         S,
         QStringLiteral("引数が正しくありません")},
        {{QStringLiteral("put"), QStringLiteral("--help")}, {}, 0, QStringLiteral("put DATE"), S},
        {{QStringLiteral("note"), QStringLiteral("put"), QStringLiteral("2024-05-01"),
          QStringLiteral("--text"), S},
         {},
         1,
         S,
         QStringLiteral("付箋上の文字を入力してください。")},
        {{QStringLiteral("delete"), QStringLiteral("2024-05-01")}, {}, 0, S, S},
        {{QStringLiteral("get"), QStringLiteral("2024-05-01")}, {}, 1, S, QStringLiteral("日記はありません")},
        {{QStringLiteral("note"), QStringLiteral("get"), QStringLiteral("2024-05-01")}, {}, 0, S, S},
        {{QStringLiteral("delete"), QStringLiteral("2024-05-01"), QStringLiteral("--sticky")}, {}, 0, S, S},
        {{QStringLiteral("note"), QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         1,
         S,
         QStringLiteral("付箋はありません")},
        {{QStringLiteral("get"), QStringLiteral("2024-02-30")},
         {},
         2,
         S,
         QStringLiteral("日付が正しくありません")},
        {{QStringLiteral("get"), QStringLiteral("2024-13")},
         {},
         2,
         S,
         QStringLiteral("日付が正しくありません")},
        {{QStringLiteral("frobnicate")}, {}, 2, S, QStringLiteral("不明なコマンド")},
        {{QStringLiteral("holidays"), QStringLiteral("2024")},
         {},
         0,
         QStringLiteral("{\"date\":\"2024-02-12\",\"name\":\"振替休日\"}\n"),
         S},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        // The checks in this loop do not stop the test, so later steps still run after a failure.
        // When several fail, look at the first one: the others may just follow from it.
        const Step& s = steps[i];
        const CliRun r = Cli(dir, s.args, s.input);
        // Number and command line go into each message, since the source line of a failure is the
        // same for all the steps.
        const std::string what =
            "step " + std::to_string(i) + ": " + s.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.exitCode, s.exitCode) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(s.outContains)) << what << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(s.errContains)) << what << "\n" << r.err.toStdString();
        // A command that fails has to say something on standard error, whatever text the step
        // itself looks for.
        if (s.exitCode != 0) {
            EXPECT_FALSE(r.err.trimmed().isEmpty()) << what;
        }
    }
}

// Without --colours a new entry gets the colours a new window gives it: a white background (still
// off), so that switching the background on later does not paint the day black.
TEST(Cli, PutWithoutColoursGivesTheWindowDefaults)
{
    const QString dir = testenv::NewDir(QStringLiteral("cli-colours")) + QStringLiteral("/data");
    ASSERT_EQ(Cli(dir, {QStringLiteral("init")}).exitCode, 0);
    // The put names a title and nothing else, so the colours read back below are the ones the tool
    // filled in by itself.
    ASSERT_EQ(Cli(dir, {QStringLiteral("put"), QStringLiteral("2024-05-02"), QStringLiteral("--title"),
                        QStringLiteral("色なし")})
                  .exitCode,
              0);
    const CliRun r = Cli(dir, {QStringLiteral("get"), QStringLiteral("2024-05-02")});
    ASSERT_EQ(r.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("title_colour")).toInteger(), 0);
    EXPECT_FALSE(o.value(QStringLiteral("background_set")).toBool());
    // White has 0xFF in all three parts, so it reads the same whether red or blue comes first. The
    // colour is stored although background_set is false.
    EXPECT_EQ(o.value(QStringLiteral("background_colour")).toInteger(), 0xFFFFFF);
    EXPECT_EQ(o.value(QStringLiteral("blink")).toInt(), 0);
    EXPECT_FALSE(o.value(QStringLiteral("colours_set")).toBool());
}

// A command that only reads keeps the file's index in the cache folder once the file has settled; the
// next one answers the same from it, and a change or a damaged cache is seen at once.
TEST(Cli, ReadingCommandsKeepTheIndexAndSeeEveryChange)
{
    // The test goes through the states of the kept index in turn: none yet, fresh, out of date
    // after a put, and damaged. Each relies on the one before.
    const QString dir = testenv::NewDir(QStringLiteral("cli-index-cache")) + QStringLiteral("/data");
    auto run = [&](const char* args) { return Cli(dir, testenv::Args(args)); };
    // Reads the title through a new run of the tool, so the answer comes from the files and not
    // from something remembered in this process.
    auto title = [&](const char* date) {
        const CliRun r = Cli(dir, {QStringLiteral("get"), QString::fromLatin1(date)});
        return QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("title")).toString();
    };
    ASSERT_EQ(run("init").exitCode, 0);
    ASSERT_EQ(run("put 2024-05-01 --title one").exitCode, 0);
    ASSERT_EQ(run("put 2024-05-03 --title three").exitCode, 0);
    QThread::msleep(2100); // a file changed within the last two seconds is walked and not kept
    const CliRun walked = run("list --from 2024");
    ASSERT_EQ(walked.exitCode, 0);
    // The tool is expected to use the cache folder named by the same environment variable that the
    // test reads here.
    const QDir cache(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/marlune"));
    const QStringList kept = cache.entryList({QStringLiteral("heads-*")}, QDir::Files);
    // One data file was read, so there must be one index. This also guards kept.first() below.
    ASSERT_EQ(kept.size(), 1);
    // The answer given with the index in place must equal the one from the walk, character for
    // character.
    EXPECT_EQ(run("list --from 2024").out, walked.out);
    EXPECT_EQ(title("2024-05-03"), QStringLiteral("three"));

    // The put alters the data file while the index from before is still in the cache folder, so a
    // get that trusted the old index would print "three".
    ASSERT_EQ(run("put 2024-05-03 --title changed").exitCode, 0);
    EXPECT_EQ(title("2024-05-03"), QStringLiteral("changed"));
    // Cuts the index down to 10 bytes. The get after it must notice the damage and answer from the
    // data file, without a failure or an old title.
    ASSERT_TRUE(QFile::resize(cache.filePath(kept.first()), 10));
    EXPECT_EQ(title("2024-05-03"), QStringLiteral("changed"));
    // The games with the cache must not have harmed the data file itself.
    EXPECT_EQ(run("verify").exitCode, 0);
}

TEST(Cli, PasswordProtectedFileNeedsThePassword)
{
    const QString dir = testenv::NewDir(QStringLiteral("cli-pw"));
    {
        // The block ends the life of the store before the tool runs. While a store holds the file
        // open, the tool reports it as in use, and the password would not be what is tested.
        CDiaryStore store;
        store.SetPath(DataFilePath(dir));
        ASSERT_TRUE(store.Create(DataFilePath(dir)));
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        store.SetPassword(QStringLiteral("secret"));
    }
    // The same file is emptied and written again at each call, so it holds the password of the
    // latest call. The text gets there when f is destroyed on return, before the tool starts.
    auto passwordFile = [&](const QByteArray& text) {
        QFile f(dir + QStringLiteral("/pw.txt"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return f.fileName();
    };
    // Without a password option the tool must fail like it does for a wrong password and not wait
    // for input.
    CliRun r = Cli(dir, {QStringLiteral("info")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("パスワードが違います。")));
    r = Cli(dir, {QStringLiteral("--password-file"), passwordFile("wrong\n"), QStringLiteral("info")});
    EXPECT_EQ(r.exitCode, 1);
    // A file without line breaks is not read to its end (this one has none).
    r = Cli(dir, {QStringLiteral("--password-file"), QStringLiteral("/dev/zero"), QStringLiteral("info")});
    // /dev/zero has no end and no line break. Coming back with the usual message shows that the
    // reading stopped at some length.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("パスワードが違います。"))) << r.err.toStdString();
    // The file holds "secret" and a line end; the line end must not count as part of the password.
    r = Cli(dir, {QStringLiteral("--password-file"), passwordFile("secret\n"), QStringLiteral("info")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The output tells that a password is set but must not give the password itself.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"password_set\":true")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("secret")));
}

TEST(Cli, FileInUseIsToldAndNothingIsWritten)
{
    const QString dir = testenv::NewDir(QStringLiteral("cli-busy"));
    CDiaryStore store;
    store.SetPath(DataFilePath(dir));
    ASSERT_TRUE(store.Create(DataFilePath(dir)));
    // The store stays open until the test ends, which is what makes the file in use for the tool's
    // process.
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    const CliRun r = Cli(dir, {QStringLiteral("put"), QStringLiteral("2024-01-01"), QStringLiteral("--title"),
                               QStringLiteral("x")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("使用中")));
    // The exit code alone would not show a save made before the refusal, so the store is asked for
    // the day as well.
    EXPECT_FALSE(store.HasEntryHead({2024, 1, 1}));
}
} // namespace

namespace
{
// The whole file, for comparing it byte for byte before and after a command. A file that cannot be
// opened gives an empty array.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A data file with the password "pw" whose last save of 2024-05-01 was cut off after its commit:
// the step shows as done, and is carried out by the next writer once the password is accepted.
void MakeFileWithCommittedStep(const QString& path)
{
    // Two versions of the same day, told apart by their titles: reading "old" would mean that the
    // committed save was lost.
    auto entry = [](const QString& title) {
        EntryData e;
        e.date = {2024, 5, 1};
        e.title = title;
        e.body = title + QStringLiteral(" body");
        return e;
    };
    CDiaryStore store;
    store.SetPath(path);
    ASSERT_TRUE(store.Create(path));
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    // Set before the save is cut off, so the unfinished step lies in a file that already asks for
    // a password.
    store.SetPassword(QStringLiteral("pw"));
    ASSERT_TRUE(SaveCutAfterCommit(store, entry(QStringLiteral("old")), entry(QStringLiteral("new"))));
}

TEST(Cli, OnlyAWriterWithThePasswordFinishesACutOffCommand)
{
    // The password files and the export folder stand beside the data folder, not in it, so that
    // the test itself puts nothing near the data file.
    const QString root = testenv::NewDir(QStringLiteral("cli-step"));
    const QString dir = root + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = DataFilePath(dir);
    MakeFileWithCommittedStep(path);
    const QString good = root + QStringLiteral("/good"), bad = root + QStringLiteral("/bad");
    for (const auto& [file, text] : {std::pair{good, "pw\n"}, std::pair{bad, "wrong\n"}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/export")));
    // Taken after the cut-off save, so it is the state with the step still waiting. The commands
    // in the first table must leave the file equal to it.
    const QByteArray committed = Bytes(path);

    const QString pw = QStringLiteral("--password-file");
    // Readers with the right password and writers with a wrong one. An expected code of -1 means
    // that some failure is required but its number is left open.
    const std::vector<std::pair<QStringList, int>> untouched = {
        {{pw, good, QStringLiteral("verify")}, 0},
        {{pw, good, QStringLiteral("list")}, 0},
        {{pw, good, QStringLiteral("get"), QStringLiteral("2024-05-01")}, 0},
        {{pw, good, QStringLiteral("export"), root + QStringLiteral("/export")}, 0},
        {{pw, bad, QStringLiteral("put"), QStringLiteral("2024-06-01"), QStringLiteral("--title"),
          QStringLiteral("x")},
         -1},
        {{pw, bad, QStringLiteral("delete"), QStringLiteral("2024-05-01")}, -1},
    };
    for (const auto& [args, exitCode] : untouched) {
        const CliRun r = Cli(dir, args);
        if (exitCode >= 0) {
            EXPECT_EQ(r.exitCode, exitCode)
                << args.join(QLatin1Char(' ')).toStdString() << r.err.toStdString();
        } else {
            EXPECT_NE(r.exitCode, 0) << args.join(QLatin1Char(' ')).toStdString();
        }
        // Comparing the bytes shows a finished step even where the entries read the same before
        // and after it, which a look at the output could not.
        EXPECT_EQ(Bytes(path), committed) << args.join(QLatin1Char(' ')).toStdString();
    }
    // A reader has to show the committed save, title "new", although it leaves the step in the
    // file as it is.
    EXPECT_TRUE(Cli(dir, {pw, good, QStringLiteral("get"), QStringLiteral("2024-05-01")})
                    .out.contains(QStringLiteral("\"title\":\"new\"")));

    // The put is for another day, 2024-06-01, so what happens to 2024-05-01 comes from finishing
    // the waiting step and not from the new save.
    const CliRun put = Cli(dir, {pw, good, QStringLiteral("put"), QStringLiteral("2024-06-01"),
                                 QStringLiteral("--title"), QStringLiteral("x")});
    EXPECT_EQ(put.exitCode, 0) << put.err.toStdString();
    CDiaryStore store;
    store.SetPath(path);
    ASSERT_EQ(store.Open(true), CDiaryStore::Opened);
    // Asked directly after the put, with no other writer in between, so it was the put that
    // finished the step.
    EXPECT_FALSE(store.HasUnfinishedStep());
    QString title;
    // The step has to be carried out and not dropped: the day must have the new title in the file
    // now.
    ASSERT_TRUE(store.ReadEntryHead({2024, 5, 1}, &title, nullptr, nullptr));
    EXPECT_EQ(title, QStringLiteral("new"));
}
} // namespace

namespace
{
using testenv::CliRun;

// Output that is not a JSON object gives an empty object, whose values are empty too, so a
// comparison with expected text fails instead of crashing.
QJsonObject Json(const CliRun& r)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// Usage, versions and the one JSON object of every command that prints.
TEST(CliConventions, HelpVersionAndJsonResults)
{
    const QString dir = testenv::NewDir(QStringLiteral("cli-conv")) + QStringLiteral("/data");
    const QString S;
    // The first two rows run before init, so --version and -h must work without a data file.
    // Colours are given as 0xBBGGRR and printed again as #RRGGBB: 0x0000FF becomes #FF0000, and
    // 0x20C0FF, with blue 20, green C0 and red FF, becomes #FFC020. The date 20240501 means the
    // same as 2024-05-01, while 20241399 is refused for its month 13. The last two rows belong
    // together: the get with exit code 1 proves that the refused put stored nothing.
    const std::vector<Step> steps = {
        {{QStringLiteral("--version")}, {}, 0, QStringLiteral("marlune-cli 4."), S},
        {{QStringLiteral("-h")}, {}, 0, QStringLiteral("get DATE"), S},
        {{QStringLiteral("init")}, {}, 0, QStringLiteral("\"created\":true"), S},
        {{QStringLiteral("init")}, {}, 0, QStringLiteral("\"created\":false"), S},
        {{QStringLiteral("verify")}, {}, 0, QStringLiteral("\"ok\":true"), S},
        {{QStringLiteral("put"), QStringLiteral("2024-05-01"), QStringLiteral("--title"), QStringLiteral("t"),
          QStringLiteral("--colours"), QStringLiteral("0x0000FF,1,0x20C0FF,0,1")},
         {},
         0,
         QStringLiteral("{\"date\":\"2024-05-01\",\"saved\":true}"),
         S},
        {{QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("\"title_colour_rgb\":\"#FF0000\""),
         S},
        {{QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("\"background_colour_rgb\":\"#FFC020\""),
         S},
        {{QStringLiteral("note"), QStringLiteral("put"), QStringLiteral("2024-05-01"),
          QStringLiteral("--text"), QStringLiteral("n")},
         {},
         0,
         QStringLiteral("{\"date\":\"2024-05-01\",\"saved\":true}"),
         S},
        {{QStringLiteral("note"), QStringLiteral("get"), QStringLiteral("2024-05-01")},
         {},
         0,
         QStringLiteral("\"text_colour_rgb\":\"#"),
         S},
        // One grammar of dates for every command: the eight digits of the range options too.
        {{QStringLiteral("get"), QStringLiteral("20240501")}, {}, 0, QStringLiteral("\"title\":\"t\""), S},
        {{QStringLiteral("next"), QStringLiteral("20240430")},
         {},
         0,
         QStringLiteral("{\"date\":\"2024-05-01\"}"),
         S},
        {{QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("20241399")},
         {},
         2,
         S,
         QStringLiteral("20241399")},
        // Errors name what was wrong.
        {{QStringLiteral("get"), QStringLiteral("2024-13-01")}, {}, 2, S, QStringLiteral("2024-13-01")},
        {{QStringLiteral("list"), QStringLiteral("--from")}, {}, 2, S, QStringLiteral("--from")},
        {{QStringLiteral("list"), QStringLiteral("--fromm"), QStringLiteral("2024")},
         {},
         2,
         S,
         QStringLiteral("--fromm")},
        {{QStringLiteral("frobnicate")}, {}, 2, S, QStringLiteral("frobnicate")},
        {{QStringLiteral("put"), QStringLiteral("2024-05-02"), QStringLiteral("--body-file"),
          QStringLiteral("/no/such/body.txt")},
         {},
         1,
         S,
         QStringLiteral("/no/such/body.txt")},
        // A put that names no field is a usage error and stores nothing.
        {{QStringLiteral("put"), QStringLiteral("2024-05-03")}, {}, 2, S, QStringLiteral("--title")},
        {{QStringLiteral("get"), QStringLiteral("2024-05-03")}, {}, 1, S, S},
    };
    // The rows build on each other here too, so a failed init or put can bring down the rows that
    // read its result.
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const CliRun r = Cli(dir, s.args, s.input);
        const std::string what =
            "step " + std::to_string(i) + ": " + s.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.exitCode, s.exitCode) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(s.outContains)) << what << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(s.errContains)) << what << "\n" << r.err.toStdString();
    }
}

// "COMMAND --help" and "help COMMAND" give that command's usage alone; the list is in one language.
TEST(CliConventions, CommandHelpIsTheCommandsOwnUsage)
{
    // No init is run in this folder: asking for help must work where there is no diary.
    const QString dir = testenv::NewDir(QStringLiteral("cli-help"));
    // Three ways to ask for the same help, held to the same result.
    for (const QStringList& args : {QStringList{QStringLiteral("put"), QStringLiteral("--help")},
                                    QStringList{QStringLiteral("help"), QStringLiteral("put")},
                                    QStringList{QStringLiteral("put"), QStringLiteral("-h")}}) {
        const CliRun r = Cli(dir, args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("put DATE"))) << r.out.toStdString();
        // One line end in the whole output means that the usage of no other command follows.
        EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1) << r.out.toStdString();
    }
    const CliRun all = Cli(dir, {QStringLiteral("--help")});
    EXPECT_TRUE(all.out.contains(QStringLiteral("put DATE")));
    // Samples of English sentences; finding one would mean that the list mixes a second language
    // into its descriptions.
    for (const char* prose : {"every attachment", "clockwise", "then the totals"})
        EXPECT_FALSE(all.out.contains(QLatin1String(prose))) << prose;
}

TEST(CliConventions, InitMakesParentFoldersOnlyWhenAsked)
{
    const QString root = testenv::NewDir(QStringLiteral("cli-parents"));
    // Three levels are missing below the new folder: a, b and data.
    const QString dir = root + QStringLiteral("/a/b/data");
    const CliRun refused = Cli(dir, {QStringLiteral("init")});
    EXPECT_EQ(refused.exitCode, 1);
    // The message must name the parent that is missing, a/b, and not just the data folder that was
    // asked for.
    EXPECT_TRUE(refused.err.contains(root + QStringLiteral("/a/b"))) << refused.err.toStdString();
    // Looking for the topmost level is enough: if a was not made, nothing below it was.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a")));
    EXPECT_EQ(Cli(dir, {QStringLiteral("init"), QStringLiteral("--parents")}).exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(DataFilePath(dir)));
}

// RTF carries a picture as hexadecimal digits, so the PNG is returned in that form. Its 2 by 2
// pixels agree with \picw2\pich2 in the text around it.
QByteArray PngHex()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data().toHex();
}

// The plain body of a rich put is the rich text's own: search, export and the day list read it.
// A picture stands in it as a space.
TEST(CliConventions, RichPutWritesThePlainBodyFromTheRichText)
{
    const QString dir = testenv::NewDir(QStringLiteral("cli-rtf")) + QStringLiteral("/data");
    ASSERT_EQ(Cli(dir, {QStringLiteral("init")}).exitCode, 0);
    // A plain body is stored first, so the check below shows that the rich put replaced it and did
    // not merely fill an empty field.
    ASSERT_EQ(Cli(dir,
                  {QStringLiteral("put"), QStringLiteral("2024-05-01"), QStringLiteral("--body-file"),
                   QStringLiteral("-")},
                  "old body")
                  .exitCode,
              0);
    // The four escaped bytes are 日記 in code page 932: 93 FA and 8B 4C. Of the two spaces after \b0
    // the first ends the control word and the second is text, \par becomes CR LF and the picture
    // one space. The plain body is therefore "日記 one", a line end and "two three".
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}"
                           "\\f0 \\b \\'93\\'fa\\'8b\\'4c\\b0  one\\par two{\\pict\\pngblip\\picw2\\pich2 " +
                           PngHex() + "}three}";
    const CliRun put = Cli(dir,
                           {QStringLiteral("put"), QStringLiteral("2024-05-01"), QStringLiteral("--rtf-file"),
                            QStringLiteral("-")},
                           rtf);
    ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();
    const CliRun got = Cli(dir, {QStringLiteral("get"), QStringLiteral("2024-05-01")});
    const QJsonObject o = Json(got);
    EXPECT_TRUE(o.value(QStringLiteral("has_rich")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("body")).toString(), QStringLiteral("日記 one\r\ntwo three"));
    // Input that is not RTF must be refused as a whole: the get after it has to show the body of
    // the earlier put, with neither the words "plain words" nor an empty text in its place.
    const CliRun notRtf = Cli(dir,
                              {QStringLiteral("put"), QStringLiteral("2024-05-01"),
                               QStringLiteral("--rtf-file"), QStringLiteral("-")},
                              "plain words");
    EXPECT_EQ(notRtf.exitCode, 1);
    EXPECT_EQ(
        Json(Cli(dir, {QStringLiteral("get"), QStringLiteral("2024-05-01")})).value(QStringLiteral("body")),
        QStringLiteral("日記 one\r\ntwo three"));
}
} // namespace
