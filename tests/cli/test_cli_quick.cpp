// `get` and `list` answered by the front from the index cache: the same bytes and exit code as the
// body's answer, and no answer at all where the cache does not stand for the file. A copy of the front
// in a folder without the body shows which commands it answered: there it can answer nothing else.
#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

namespace
{
struct Answer {
    int exitCode;
    QByteArray out, err;
};

enum class Front { Whole, Alone, BodyOnly };

// The front with its body; the front alone (a copy with no body beside it); the body's own answer.
// A null `dataDir` leaves the default data folder.
Answer RunCli(const QString& program, const QString& dataDir, const QString& args, Front how,
              bool smallMemory = false)
{
    QProcess p;
    if (smallMemory) // 256 MB of address space: a front that asks for more fails
        p.setChildProcessModifier([] {
            const rlimit limit{rlim_t(256) << 20, rlim_t(256) << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (how == Front::BodyOnly)
        env.insert(QStringLiteral("MARLUNE_CLI_QUICK"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.setProgram(how == Front::Alone ? program : QStringLiteral(MARLUNE_CLI));
    const QStringList given = args.split(QLatin1Char(' '));
    p.setArguments(dataDir.isNull() ? given : QStringList{QStringLiteral("--data-dir"), dataDir} + given);
    p.start();
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QString AloneFront()
{
    const QString folder = testenv::NewDir(QStringLiteral("front-alone")) + QStringLiteral("/bin");
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/marlune-cli");
    EXPECT_TRUE(QFile::copy(QStringLiteral(MARLUNE_CLI), copy));
    return copy;
}

EntryData Entry(const char* date, const QString& title, const QString& weather, const QString& body)
{
    EntryData e;
    DiaryDate::FromDashText(QString::fromLatin1(date), &e.date);
    e.title = title;
    e.weather = weather;
    e.body = body;
    return e;
}

// A new data file at `path` holding `entries`; `then` looks at it while it is still open.
void MakeDiary(const QString& path, const std::vector<EntryData>& entries, bool plainText = true,
               const std::function<void(CDiaryStore&)>& then = {})
{
    CDiaryStore store;
    store.SetPath(path);
    ASSERT_TRUE(store.Create(path));
    ASSERT_EQ(store.Open(), CDiaryStore::Opened);
    if (!plainText)
        store.SetPlainTextMode(false);
    for (const EntryData& e : entries)
        ASSERT_TRUE(store.SaveEntry(e)) << e.date.DashText().toStdString();
    if (then)
        then(store);
}

// Waits until the file may be cached and lets one walk keep its index.
void Settle(const QString& dir)
{
    QThread::msleep(2100);
    ASSERT_EQ(RunCli({}, dir, QStringLiteral("list"), Front::BodyOnly).exitCode, 0);
}
} // namespace

TEST(CliQuick, AnswersGetAndListByteForByteAsTheBody)
{
    const QString dir = testenv::NewDir(QStringLiteral("cli-quick"));
    const QString path = DataFilePath(dir);
    const QString c0 = QString(QChar(0x01)) + QChar(0x1B) + QChar(0x7F) + QChar(0x85) + QChar(0x9B);
    EntryData coloured = Entry("2024-05-01", QStringLiteral("五月 \"引用\" \\ 終わり"),
                               QStringLiteral("晴れ"), QStringLiteral("一行目\r\n二行目\tタブ"));
    coloured.colours = EntryColours{0x0000FF, true, 0xFFFFFF, 2, true};
    EntryData rich = Entry("2024-05-02", QStringLiteral("装飾"), QString(), QStringLiteral("太字"));
    rich.rtf = QByteArray("{\\rtf1 {\\b 太字}}");
    const std::vector<EntryData> entries = {
        coloured,
        rich,
        Entry("2024-05-03", QStringLiteral("制御") + c0, QStringLiteral("雨") + c0,
              QStringLiteral("本文") + c0),
        Entry("2024-05-04", QStringLiteral("絵文字 😀 𠮷"), QStringLiteral("☀"), QStringLiteral("😀\r\n")),
        Entry("2024-05-05", QString(), QString(), QString()),
        Entry("2026-02-02", QStringLiteral("半分") + QChar(0xD83D), QString(), QStringLiteral("lone")),
        Entry("2024-05", QStringLiteral("月ノート"), QString(), QStringLiteral("五月のまとめ")),
        Entry("2024", QStringLiteral("年ノート"), QString(), QStringLiteral("二〇二四年")),
        Entry("2023-12-31", QStringLiteral("大晦日"), QStringLiteral("雪"), QString(3000, QChar(u'長'))),
        Entry("2025-01-01", QStringLiteral("元日"), QString(), QStringLiteral("新年")),
    };
    ASSERT_NO_FATAL_FAILURE(MakeDiary(path, entries, false));
    Settle(dir);
    const QString alone = AloneFront();
    struct Case {
        const char* args;
        bool answered; // by the front alone
    };
    const Case cases[] = {
        {"get 2024-05-01", true},
        {"get 20240501", true},
        {"get 2024-05-02", true},
        {"get 2024-05-03", true},
        {"get 2024-05-04", true},
        {"get 2024-05", true},
        {"get 2024", true},
        {"get 2023-12-31", true},
        {"list --to 2025-12-31", true},
        {"list --from 2024 --to 2024", true},
        {"list --from 2024-05 --to 2024-05", true},
        {"list --to 2024-05-03 --from 2024-05-02", true},
        {"list --from 2025 --to 2025", true},
        {"list --from 2030", true},
        // The body's own: a lone surrogate, no entry, a bad date, usage errors, other options.
        {"get 2026-02-02", false},
        {"list", false},
        {"get 2024-05-05", false},
        {"get 2024-06-01", false},
        {"get 2024-02-30", false},
        {"get", false},
        {"get 2024-05-01 2024-05-02", false},
        {"list --from", false},
        {"list --from 2024 --from 2025", false},
        {"--yes get 2024-05-01", false},
        {"list --help", false},
    };
    for (const Case& c : cases) {
        const QString args = QString::fromLatin1(c.args);
        const Answer body = RunCli({}, dir, args, Front::BodyOnly);
        const Answer whole = RunCli({}, dir, args, Front::Whole);
        EXPECT_EQ(whole.out, body.out) << c.args;
        EXPECT_EQ(whole.err, body.err) << c.args;
        EXPECT_EQ(whole.exitCode, body.exitCode) << c.args;
        const Answer quick = RunCli(alone, dir, args, Front::Alone);
        if (c.answered) {
            EXPECT_EQ(quick.out, body.out) << c.args;
            EXPECT_EQ(quick.exitCode, body.exitCode) << c.args;
            EXPECT_TRUE(quick.err.isEmpty()) << c.args;
        } else {
            EXPECT_NE(quick.exitCode, 0) << c.args;
            EXPECT_TRUE(quick.out.isEmpty()) << c.args;
            EXPECT_TRUE(quick.err.contains("marlune-cli-core")) << c.args << quick.err.toStdString();
        }
    }

    // The default data folder of a child process (this test process runs Qt's test paths); the body's
    // own answer there says that it is the body's default too.
    const QString folder =
        qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/') + MarluneString(Str::ProgramName);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(path, DataFilePath(folder)));
    Settle(folder);
    const Answer byDefault = RunCli(alone, QString(), QStringLiteral("get 2024-05-01"), Front::Alone);
    EXPECT_EQ(byDefault.exitCode, 0) << byDefault.err.toStdString();
    EXPECT_EQ(byDefault.out, RunCli({}, QString(), QStringLiteral("get 2024-05-01"), Front::BodyOnly).out);
    EXPECT_FALSE(byDefault.out.isEmpty());
}

// The front takes the cache only when it stands for the file: another writer that keeps the file's
// size and modification time, a damaged cache, a password or a file held by another program leave
// the command to the body.
TEST(CliQuick, LeavesTheCommandToTheBodyWhereTheCacheDoesNotStand)
{
    const QString dir = testenv::NewDir(QStringLiteral("cli-quick-stale"));
    const QString path = DataFilePath(dir);
    Unit head = 0;
    ASSERT_NO_FATAL_FAILURE(
        MakeDiary(path,
                  {Entry("2024-05-01", QStringLiteral("one"), QString(), QStringLiteral("a")),
                   Entry("2024-05-02", QStringLiteral("two"), QString(), QStringLiteral("b"))},
                  true, [&](CDiaryStore& store) {
                      head = StoreInternals::EntryHead(store, DiaryDate{2024, 5, 2});
                  }));
    ASSERT_NE(head, 0u);
    Settle(dir);
    const QString alone = AloneFront();
    const QString get = QStringLiteral("get 2024-05-02");
    ASSERT_EQ(RunCli(alone, dir, get, Front::Alone).exitCode, 0);

    // Another writer moves the day and sets the modification time back: the status-change time moves.
    struct stat before {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    PatchUnit(path, head, [](uint8_t* h) { h[5] = 9; });
    const utimbuf times{before.st_atime, before.st_mtime};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    EXPECT_NE(RunCli(alone, dir, get, Front::Alone).exitCode, 0);
    EXPECT_FALSE(RunCli({}, dir, get, Front::Whole).out.contains("\"title\":\"two\"")); // its body stays
    EXPECT_TRUE(
        RunCli({}, dir, QStringLiteral("get 2024-05-09"), Front::Whole).out.contains("\"title\":\"two\""));

    // A damaged cache.
    Settle(dir);
    ASSERT_EQ(RunCli(alone, dir, QStringLiteral("get 2024-05-09"), Front::Alone).exitCode, 0);
    const QDir cache(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/marlune"));
    for (const QString& name : cache.entryList({QStringLiteral("heads-*")}, QDir::Files)) {
        QFile f(cache.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(200);
        f.write("\x7f");
    }
    EXPECT_NE(RunCli(alone, dir, QStringLiteral("get 2024-05-09"), Front::Alone).exitCode, 0);

    // Held by another program.
    Settle(dir);
    ASSERT_EQ(RunCli(alone, dir, QStringLiteral("get 2024-05-09"), Front::Alone).exitCode, 0);
    {
        CDiaryStore holder;
        holder.SetPath(path);
        ASSERT_EQ(holder.Open(true), CDiaryStore::Opened);
        EXPECT_NE(RunCli(alone, dir, QStringLiteral("get 2024-05-09"), Front::Alone).exitCode, 0);
        const Answer held = RunCli({}, dir, QStringLiteral("get 2024-05-09"), Front::Whole);
        EXPECT_EQ(held.exitCode, 1);
        EXPECT_FALSE(held.err.isEmpty());
    }

    // A password.
    {
        CDiaryStore store;
        store.SetPath(path);
        ASSERT_EQ(store.Open(), CDiaryStore::Opened);
        store.SetPassword(QStringLiteral("secret"));
    }
    // The body keeps the index as it opens the file, before it asks for the password.
    QThread::msleep(2100);
    EXPECT_EQ(RunCli({}, dir, QStringLiteral("list"), Front::BodyOnly).exitCode, 1);
    EXPECT_NE(RunCli(alone, dir, QStringLiteral("get 2024-05-09"), Front::Alone).exitCode, 0);
}

// A plain body whose head declares far more text than its stream gives reads as the store reads it
// (the text the stream gives), without asking for memory the stream could never fill.
TEST(CliQuick, ADamagedTextSizeAsksNoMoreThanTheStreamGives)
{
    const QString dir = testenv::NewDir(QStringLiteral("cli-quick-size"));
    const QString path = DataFilePath(dir);
    uint64_t total = 0;
    ASSERT_NO_FATAL_FAILURE(
        MakeDiary(path, {Entry("2024-05-01", QStringLiteral("one"), QString(), QStringLiteral("本文"))}, true,
                  [&](CDiaryStore& store) { total = store.TotalUnits(); }));
    // The chain of heads leads to the body.
    uint64_t body = 0;
    for (uint64_t unit = 1; unit < total && body == 0;) {
        const QByteArray head = PlainUnit(path, unit);
        ASSERT_EQ(head.size(), int(rec::kUnit));
        const auto* h = reinterpret_cast<const uint8_t*>(head.constData());
        if (h[0] == rec::PlainBody)
            body = unit;
        unit += rec::Get32(h, rec::kLength);
    }
    ASSERT_NE(body, 0u);
    PatchUnit(path, body, [](uint8_t* h) { rec::Put32(h, rec::plain::RawSize, 0xFFFFFFF0u); });
    Settle(dir);
    const QString get = QStringLiteral("get 2024-05-01");
    const Answer fromBody = RunCli({}, dir, get, Front::BodyOnly);
    ASSERT_EQ(fromBody.exitCode, 0) << fromBody.err.toStdString();
    EXPECT_TRUE(fromBody.out.contains("\"body\":\"本文\""));
    const Answer quick = RunCli(AloneFront(), dir, get, Front::Alone, true);
    EXPECT_EQ(quick.exitCode, 0) << quick.err.toStdString();
    EXPECT_EQ(quick.out, fromBody.out);
}
