// Whole-process speed of marlune-cli on the twenty-year diary of bench_store, each command run
// alternately with its baselines in every repetition (wall time of spawn to exit, and the child's
// CPU time). Targets on a 2-core machine:
//   --help <= 1.5 x `sqlite3 :memory: 'select 1'` (counter "vs_sqlite3"), shown beside the floor of
//   any QtCore program's start (a program that makes a QCoreApplication and ends, "vs_qtcore");
//   get DATE and list of a year <= 1 x sqlite3 answering the same from an indexed table of the same
//   entries ("vs_sqlite3"), and <= 1.5 x the minimal reader program reading through a 64 KB pread
//   window ("vs_reader");
//   verify <= 1.5 x the minimal reader's walk of the file ("vs_reader").
//   compact (of a file where 300 entries were saved again since it was last compacted) <= 1.5 x,
//   backup and copy <= 1.2 x `cp` of the same file followed by `sync` of the copy ("vs_cp_sync"),
//   each on the twenty-year diary without pictures (about 11 MB) and with 2,000 pictures (about
//   500 MB). Compaction replaces the data file, so its cp writes over a file of the same size; backup
//   and copy write new files, so their cp does too (what each writes is removed untimed before).
// sqlite3 is taken from PATH; without it the sqlite3 figures are left out and the reader's stay.
// The children run with a private HOME, so no settings of the user take part.
#include "bench/BenchCheck.h"
#include "bench/store/DiaryGenerator.h"
#include "store/CDiaryStore.h"
#include "store/StoreTypes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
const GeneratedDiary& Diary()
{
    static const GeneratedDiary diary = [] {
        QString folder = qEnvironmentVariable("MARLUNE_BENCH_DIR");
        if (folder.isEmpty())
            folder = QDir::tempPath() + QStringLiteral("/marlune-bench-20y");
        QDir().mkpath(folder);
        return RequireData(GenerateDiary(folder));
    }();
    return diary;
}

QString DiaryFolder()
{
    return QFileInfo(Diary().path).absolutePath();
}

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_cli: %s\n", what);
    std::exit(1);
}

// The environment of the children: this one with HOME and the XDG folders in a private folder.
std::vector<std::string>& ChildEnvironment()
{
    static QTemporaryDir home;
    static std::vector<std::string> env = [] {
        std::vector<std::string> out;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "HOME=", 5) && std::strncmp(*e, "XDG_", 4))
                out.emplace_back(*e);
        const std::string h = QFile::encodeName(home.path()).toStdString();
        out.push_back("HOME=" + h);
        out.push_back("XDG_CONFIG_HOME=" + h + "/.config");
        out.push_back("XDG_DATA_HOME=" + h + "/.local/share");
        out.push_back("XDG_RUNTIME_DIR=" + h);
        return out;
    }();
    return env;
}

struct Timing {
    double wall = 0, cpu = 0;
};

// Runs the program to its end with its output thrown away; fails the benchmark program when it
// does not answer with exit code 0 (a baseline that fails would look fast).
Timing Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {})
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : ChildEnvironment())
        envp.push_back(e.data());
    for (const std::string& e : extraEnv)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        Fail(("cannot start " + args[0]).c_str());
    int status = 0;
    struct rusage usage {
    };
    ::wait4(pid, &status, 0, &usage);
    Timing t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : args)
            line += a + ' ';
        Fail(("this run failed: " + line).c_str());
    }
    return t;
}

std::string Cli()
{
    if (!QFile::exists(QStringLiteral(MARLUNE_CLI)))
        Fail("marlune-cli is not built");
    return MARLUNE_CLI;
}

std::string Path(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString Sqlite3()
{
    static const QString found = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    return found;
}

QString SqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// The same entries as the diary in an indexed SQLite table (made once, beside the diary).
QString SqliteDatabase()
{
    static const QString db = [] {
        const QString path = DiaryFolder() + QStringLiteral("/entries.sqlite");
        if (QFileInfo::exists(path) &&
            QFileInfo(path).lastModified() >= QFileInfo(Diary().path).lastModified())
            return path;
        QFile::remove(path);
        CDiaryStore store;
        store.SetPath(Diary().path);
        if (store.Open(true) != CDiaryStore::Opened)
            Fail("the diary does not open");
        const QString sqlPath = DiaryFolder() + QStringLiteral("/entries.sql");
        QFile sql(sqlPath);
        if (!sql.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fail("cannot write the SQL of the entries");
        sql.write("begin;\ncreate table entries(date text, title text, weather text, body text);\n");
        for (const DiaryDate& d : store.EntryDates(QString(), QString())) {
            QString title, weather;
            EntryColours colours;
            static_cast<void>(store.ReadEntryHead(d, &title, &weather, &colours)); // none: empty fields
            sql.write((QStringLiteral("insert into entries values(%1,%2,%3,%4);\n")
                           .arg(SqlText(d.DashText()), SqlText(title), SqlText(weather),
                                SqlText(store.ReadPlainBodyText(d))))
                          .toUtf8());
        }
        sql.write("create index entries_date on entries(date);\ncommit;\n");
        sql.close();
        QProcess p;
        p.setStandardInputFile(sqlPath);
        p.start(Sqlite3(), {path});
        if (!p.waitForFinished(600'000) || p.exitCode() != 0)
            Fail("sqlite3 could not make the table of entries");
        QFile::remove(sqlPath);
        return path;
    }();
    return db;
}

struct Contender {
    Contender(const char* n, std::vector<std::string> a, std::function<void()> p = {},
              std::vector<std::string> e = {})
        : name(n), args(std::move(a)), prepare(std::move(p)), env(std::move(e))
    {
    }
    const char* name;
    std::vector<std::string> args;
    std::function<void()> prepare; // untimed, before each run (then everything is synced to disk)
    std::vector<std::string> env;  // added to the children's environment
    std::vector<double> wall, cpu; // seconds, one per run
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

// Runs the CLI command and its baselines alternately, the order turning each repetition, and
// reports the CLI's wall time (as the iteration time), the medians and ranges of wall and CPU time
// of each, and the ratios of the CLI's medians to each baseline's.
void Alternate(benchmark::State& state, std::vector<Contender> contenders)
{
    auto runOnce = [](Contender& c) {
        if (c.prepare) {
            c.prepare();
            ::sync(); // nothing of the preparation is still being written back
        }
        return Run(c.args, c.env);
    };
    for (Contender& c : contenders) // warm the page cache and the dynamic loader's files
        runOnce(c);
    size_t turn = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            Contender& c = contenders[(i + turn) % contenders.size()];
            const Timing t = runOnce(c);
            c.wall.push_back(t.wall);
            c.cpu.push_back(t.cpu);
            if (&c == &contenders.front())
                state.SetIterationTime(t.wall);
        }
        ++turn;
    }
    const Contender& cli = contenders.front();
    for (const Contender& c : contenders) {
        const std::string n = c.name;
        state.counters[n + "_med_ms"] = 1e3 * Median(c.wall);
        state.counters[n + "_min_ms"] = 1e3 * *std::min_element(c.wall.begin(), c.wall.end());
        state.counters[n + "_max_ms"] = 1e3 * *std::max_element(c.wall.begin(), c.wall.end());
        state.counters[n + "_cpu_med_ms"] = 1e3 * Median(c.cpu);
        if (&c != &cli) {
            state.counters["vs_" + n] = Median(cli.wall) / Median(c.wall);
            state.counters["cpu_vs_" + n] = Median(cli.cpu) / std::max(Median(c.cpu), 1e-6);
        }
    }
}

// A day in the middle of the diary that has a body (the generator leaves some days out).
DiaryDate MiddleDay()
{
    static const DiaryDate day = [] {
        CDiaryStore store;
        store.SetPath(Diary().path);
        if (store.Open(true) != CDiaryStore::Opened)
            Fail("the diary does not open");
        const QString year = QString::number(Diary().firstYear + Diary().years / 2);
        for (const DiaryDate& d :
             store.EntryDates(year + QStringLiteral("0615"), year + QStringLiteral("1231")))
            if (d.day != 0 && !store.ReadPlainBodyText(d).isEmpty())
                return d;
        Fail("no day with a body in the middle of the diary");
        return DiaryDate{};
    }();
    return day;
}

void BM_CliHelp(benchmark::State& state)
{
    std::vector<Contender> c{{"cli", {Cli(), "--help"}}};
    if (!Sqlite3().isEmpty())
        c.push_back({"sqlite3", {Path(Sqlite3()), ":memory:", "select 1"}});
    else
        c.push_back({"reader", {MARLUNE_MINIMAL_READER, "verify", Path(Diary().path)}});
    // Not a target: what any QtCore program pays to start, so the CLI's own part shows ("vs_qtcore").
    c.push_back({"qtcore", {MARLUNE_QTCORE_FLOOR}});
    Alternate(state, std::move(c));
}
BENCHMARK(BM_CliHelp)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// The front answers get and list from the index cache without loading its body: a copy of it with no
// body beside it must answer too, or the figures below would be the body's.
void RequireQuickAnswer(std::vector<std::string> args)
{
    static QTemporaryDir folder;
    const QString alone = folder.path() + QStringLiteral("/bin/marlune-cli");
    if (!QFile::exists(alone) && !(QDir().mkpath(folder.path() + QStringLiteral("/bin")) &&
                                   QFile::copy(QStringLiteral(MARLUNE_CLI), alone)))
        Fail("cannot copy marlune-cli");
    // A file changed within the last two seconds is not cached: a freshly made diary waits that long.
    const QDateTime changed = QFileInfo(Diary().path).metadataChangeTime();
    if (const qint64 since = changed.msecsTo(QDateTime::currentDateTime()); since < 2100)
        QThread::msleep(unsigned(2100 - std::max<qint64>(since, 0)));
    Run(args); // makes the index cache, as a user's first command does
    args[0] = QFile::encodeName(alone).toStdString();
    Run(args); // fails the program when the front leaves the command to its body
}

// The same command answered by the body (MARLUNE_CLI_QUICK=0), as for a sealed diary: beside, no target.
Contender BodyOnly(std::vector<std::string> args)
{
    return {"body", std::move(args), {}, {"MARLUNE_CLI_QUICK=0"}};
}

void BM_CliGet(benchmark::State& state)
{
    const std::string day = MiddleDay().DashText().toStdString();
    const std::vector<std::string> get{Cli(), "--data-dir", Path(DiaryFolder()), "get", day};
    RequireQuickAnswer(get);
    std::vector<Contender> c{{"cli", get},
                             {"reader", {MARLUNE_MINIMAL_READER, "get", Path(Diary().path), day}}};
    if (!Sqlite3().isEmpty())
        c.push_back({"sqlite3",
                     {Path(Sqlite3()), Path(SqliteDatabase()),
                      "select date, title, weather, body from entries where date = '" + day + "'"}});
    c.push_back(BodyOnly(get));
    Alternate(state, std::move(c));
}
BENCHMARK(BM_CliGet)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_CliListYear(benchmark::State& state)
{
    const std::string year = std::to_string(MiddleDay().year), next = std::to_string(MiddleDay().year + 1);
    const std::vector<std::string> list{Cli(),  "--data-dir", Path(DiaryFolder()), "list", "--from", year,
                                        "--to", year};
    RequireQuickAnswer(list);
    std::vector<Contender> c{{"cli", list},
                             {"reader", {MARLUNE_MINIMAL_READER, "list", Path(Diary().path), year}}};
    if (!Sqlite3().isEmpty())
        c.push_back({"sqlite3",
                     {Path(Sqlite3()), Path(SqliteDatabase()),
                      "select date, title, weather, length(body) from entries where date >= '" + year +
                          "' and date < '" + next + "'"}});
    c.push_back(BodyOnly(list));
    Alternate(state, std::move(c));
}
BENCHMARK(BM_CliListYear)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_CliVerify(benchmark::State& state)
{
    Alternate(state, {{"cli", {Cli(), "--data-dir", Path(DiaryFolder()), "verify"}},
                      {"reader", {MARLUNE_MINIMAL_READER, "verify", Path(Diary().path)}}});
}
BENCHMARK(BM_CliVerify)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The diaries the whole-file commands run on: 0 the twenty-year diary, 1 the same with pictures.
const GeneratedDiary& FileOpsDiary(int which)
{
    if (which == 0)
        return Diary();
    static const GeneratedDiary pictures = [] {
        QString folder = qEnvironmentVariable("MARLUNE_BENCH_DIR");
        if (folder.isEmpty())
            folder = QDir::tempPath();
        folder += QStringLiteral("/marlune-bench-20y-pictures");
        QDir().mkpath(folder);
        return RequireData(GenerateDiary(folder, 2000, 20, 2000));
    }();
    return pictures;
}

// A private folder of the benchmark for one kind of run, emptied when the program ends.
QString WorkFolder(const QString& leaf)
{
    static QTemporaryDir root(QFileInfo(Diary().path).absolutePath() + QStringLiteral("/bench-cli-XXXXXX"));
    const QString folder = root.path() + QLatin1Char('/') + leaf;
    QDir().mkpath(folder);
    return folder;
}

void CopyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        Fail("cannot copy a diary for the benchmark");
}

// `cp` of `source` to `target` and `sync` of the copy, as one shell line. `replace`: the target is a
// file of the same size that cp writes over, as compaction writes over the data file (dropping the old
// file's blocks and cached pages is part of replacing a file); else it is removed before, as a backup
// or a copy writes a new file.
Contender CpSync(const QString& source, const QString& target, bool replace)
{
    return {"cp_sync",
            {"/bin/sh", "-c", "cp -- \"$0\" \"$1\" && sync -- \"$1\"", Path(source), Path(target)},
            [source, target, replace] {
                QFile::remove(target);
                if (replace && !QFile::copy(source, target))
                    Fail("cannot copy a diary for the benchmark");
            }};
}

// A copy of the diary where 300 entries were saved again, so that compaction has free records to
// drop (made once; each run compacts a fresh copy of it).
QString ToCompact(int which)
{
    static QString made[2];
    if (!made[which].isEmpty())
        return made[which];
    const QString path =
        WorkFolder(QStringLiteral("to-compact-%1").arg(which)) + QStringLiteral("/Marlune42.dat");
    CopyOver(FileOpsDiary(which).path, path);
    CDiaryStore store;
    store.SetPath(path);
    if (store.Open() != CDiaryStore::Opened)
        Fail("the diary to compact does not open");
    const std::vector<DiaryDate> dates = store.EntryDates(QString(), QString());
    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i) {
        const DiaryDate d = dates[rng() % dates.size()];
        EntryData e;
        e.date = d;
        static_cast<void>(store.ReadEntryHead(d, &e.title, &e.weather, &e.colours)); // none: empty fields
        e.body = store.ReadPlainBodyText(d) + QString::number(i);
        if (!store.SaveEntry(e))
            Fail("cannot save an entry again");
    }
    RecordCounts counts;
    if (!store.CountRecords(QString(), QString(), &counts) || counts.Of(RecordKind::Free) == 0)
        Fail("the diary to compact has nothing to compact");
    store.Close();
    return made[which] = path;
}

void BM_CliCompact(benchmark::State& state)
{
    const int which = int(state.range(0));
    const QString source = ToCompact(which);
    const QString folder = WorkFolder(QStringLiteral("compact"));
    const QString path = folder + QStringLiteral("/Marlune42.dat");
    const auto fresh = [source, path] { CopyOver(source, path); };
    Alternate(state, {{"cli", {Cli(), "--data-dir", Path(folder), "compact"}, fresh},
                      CpSync(source, folder + QStringLiteral("/cp-copy.dat"), true)});
    state.counters["file_MB"] = double(QFileInfo(source).size()) / 1e6;
}
BENCHMARK(BM_CliCompact)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CliBackup(benchmark::State& state)
{
    const GeneratedDiary& diary = FileOpsDiary(int(state.range(0)));
    const QString data = QFileInfo(diary.path).absolutePath();
    const QString backups = WorkFolder(QStringLiteral("backup"));
    const auto empty = [backups] {
        QDir(backups).removeRecursively();
        QDir().mkpath(backups);
    };
    Alternate(state,
              {{"cli",
                {Cli(), "--data-dir", Path(data), "backup", "--manual", "--backup-dir", Path(backups)},
                empty},
               CpSync(diary.path, WorkFolder(QStringLiteral("cp")) + QStringLiteral("/cp-copy.dat"), false)});
    state.counters["file_MB"] = double(QFileInfo(diary.path).size()) / 1e6;
}
BENCHMARK(BM_CliBackup)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CliCopy(benchmark::State& state)
{
    const GeneratedDiary& diary = FileOpsDiary(int(state.range(0)));
    const QString data = QFileInfo(diary.path).absolutePath();
    const QString target = WorkFolder(QStringLiteral("copy")) + QStringLiteral("/to");
    Alternate(state,
              {{"cli",
                {Cli(), "--data-dir", Path(data), "copy", Path(target)},
                [target] {
                    QDir(target).removeRecursively();
                    QDir().mkpath(target);
                }},
               CpSync(diary.path, WorkFolder(QStringLiteral("cp")) + QStringLiteral("/cp-copy.dat"), false)});
    state.counters["file_MB"] = double(QFileInfo(diary.path).size()) / 1e6;
}
BENCHMARK(BM_CliCopy)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
