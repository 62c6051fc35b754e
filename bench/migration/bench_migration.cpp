// Speed of the old-database migration. Target: an old diary of 3,000 entries with 300 attachments is
// written into the intermediate file and taken into the data file in time linear in its size, within
// 2 s, and the diary program stays near idle while the converter works.
//   BM_ConvertAndTakeIn/N: the converter's writer and the intake for N entries (N / 10 attachments);
//     "vs_quarter" is the time per entry against the quarter-size run of the same benchmark
//     (about 1 when linear; the old writer's walks from unit 0 made it grow with N).
//   BM_FixtureEndToEnd: the real MarluneConv on the fixture database; "cpu_share" is this process's
//     CPU time over the wall time while the migration runs (near 0: the program waits, it does not spin).
// No Jet database writer exists on Debian, so the 3,000-entry diary is generated at the level of the
// converter's rows; the fixture run covers the reading with libmdb.
#include "bench/BenchCheck.h"
#include "migration/OldDatabaseMigration.h"
#include "store/CDiaryStore.h"
#include "store/Codepage932.h"
#include "store/Conv21File.h"
#include "store/DataFolder.h"
#include "store/FileKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace
{
using Clock = std::chrono::steady_clock;

QString BenchFolder(const QString& leaf)
{
    QString folder = qEnvironmentVariable("MARLUNE_BENCH_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    folder += QLatin1Char('/') + leaf;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The rows of an old diary of `entries` days, one attachment of 20 to 60 KB every tenth day.
bool WriteIntermediate(const QString& path, const QByteArray& key, int entries)
{
    if (!CConv21File::CreateEmpty(path, key))
        return false;
    CConv21File file(key);
    if (!file.Open(path))
        return false;
    const QByteArray title = ToCp932(QStringLiteral("今日の出来事と天気のこと"));
    const QByteArray weather = ToCp932(QStringLiteral("晴れ"));
    const QByteArray body =
        ToCp932(QStringLiteral("朝から良い天気だった。散歩に出かけて、帰りに本屋に寄った。\r\n")).repeated(8);
    QDate day(1995, 1, 1);
    for (int i = 0; i < entries; ++i, day = day.addDays(1)) {
        const DiaryDate d{day.year(), day.month(), day.day()};
        if (file.HasEntryHead(d))
            file.FreeDate(d);
        if (file.WriteEntryHead(d, title, i % 16, weather) != CConv21File::Result::Ok ||
            file.WritePlainBody(d, body) != CConv21File::Result::Ok)
            return false;
        if (i % 10 == 0) {
            Conv21Attachment a;
            a.date = d;
            a.number = 1;
            a.name = ToCp932(QStringLiteral("資料%1.txt").arg(i));
            a.data = QByteArray(20000 + (i * 37) % 40000, char('a' + i % 26));
            if (file.HasAttachment(d, 1) || file.WriteAttachment(a) != CConv21File::Result::Ok)
                return false;
        }
    }
    file.Close();
    return true;
}

std::map<int, double> g_perEntry; // seconds per entry by size, for the linearity ratio

void BM_ConvertAndTakeIn(benchmark::State& state)
{
    const int entries = int(state.range(0));
    const QString folder = BenchFolder(QStringLiteral("marlune-bench-migration"));
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    const QString intermediate = folder + QStringLiteral("/conv21.tmp");
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDiaryStore store;
        store.SetKey(key);
        const QString data = DataFilePath(folder);
        QFile::remove(data);
        Require(store.Create(data), "Create");
        store.SetPath(data);
        Require(store.Open() == CDiaryStore::Opened, "open the diary");
        ::sync();
        state.ResumeTiming();
        const auto start = Clock::now();
        if (!WriteIntermediate(intermediate, key, entries)) {
            state.SkipWithError("the intermediate file could not be written");
            break;
        }
        CNoProgress none;
        OlderFileOptions options;
        options.makeThumbnail = nullptr;
        const BulkResult taken = ReplaceThroughWorkCopy(store, [&](CDiaryStore& work) {
            return TakeInOlderFile(5, intermediate, work, true, options, none);
        });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        RecordCounts counts;
        Require(store.CountRecords(QString(), QString(), &counts), "CountRecords");
        if (taken != BulkResult::Done || counts.Of(RecordKind::EntryHead) != uint64_t(entries) ||
            counts.Of(RecordKind::Attachment) != uint64_t((entries + 9) / 10)) {
            state.SkipWithError("the generated diary did not arrive whole");
            break;
        }
        state.counters["entries"] = double(counts.Of(RecordKind::EntryHead));
        state.counters["attachments"] = double(counts.Of(RecordKind::Attachment));
        store.Close();
    }
    if (state.iterations() == 0)
        return;
    const double perEntry = total / double(state.iterations()) / entries;
    g_perEntry[entries] = perEntry;
    if (g_perEntry.count(entries / 4))
        state.counters["vs_quarter"] = perEntry / g_perEntry[entries / 4];
    QDir(folder).removeRecursively();
}
BENCHMARK(BM_ConvertAndTakeIn)
    ->Arg(750)
    ->Arg(3000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counts the rounds of the wait; a spinning wait would make thousands of them.
class CCountingProgress : public IProgress
{
public:
    void Begin(int) override {}
    bool Step(int) override
    {
        ++steps;
        return true;
    }
    void End() override {}
    int steps = 0;
};

void BM_FixtureEndToEnd(benchmark::State& state)
{
    const QString fixture = QStringLiteral(MARLUNE_FIXTURES) + QStringLiteral("/olddb/Marlune.mdb");
    if (!QFile::exists(fixture)) {
        state.SkipWithError("no fixture database: nothing was measured");
        return;
    }
    const QString folder = BenchFolder(QStringLiteral("marlune-bench-migration-e2e"));
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDiaryStore store;
        store.SetKey(FileKey(BuiltInKeyPhrase()));
        const QString data = DataFilePath(folder);
        QFile::remove(data);
        QFile::remove(folder + QStringLiteral("/Marlune.backup"));
        Require(store.Create(data), "Create");
        store.SetPath(data);
        Require(store.Open() == CDiaryStore::Opened, "open the diary");
        const QString old = folder + QStringLiteral("/Marlune.mdb");
        QFile::remove(old);
        QFile::copy(fixture, old);
        QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
        OldDatabaseOptions options;
        options.converterPath = QStringLiteral(MARLUNE_CONVERTER);
        options.intermediatePath = folder + QStringLiteral("/conv21.tmp");
        CCountingProgress progress;
        state.ResumeTiming();
        const double cpuStart = CpuSeconds();
        const auto start = Clock::now();
        const bool migrated = MigrateOldDatabase(store, old, options, progress);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu += CpuSeconds() - cpuStart;
        wall += seconds;
        state.SetIterationTime(seconds);
        if (!migrated) {
            state.SkipWithError("the fixture was not migrated");
            break;
        }
        state.counters["wait_rounds"] = progress.steps;
        store.Close();
    }
    if (wall > 0)
        state.counters["cpu_share"] = cpu / wall;
    QDir(folder).removeRecursively();
}
BENCHMARK(BM_FixtureEndToEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
