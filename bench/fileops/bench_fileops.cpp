// Speed of the whole-file operations on a twenty-year diary with 2,000 picture attachments
// (about 500 MB). Targets on a 2-core machine:
//   compaction (of a file where a few hundred entries were saved again since the last one, so that it
//   has free records to drop) <= 1.5 x and backup <= 1.2 x copying the same file with cp followed by an fsync
//   of the copy (counter "vs_cp_fsync", both measured in every repetition; "vs_cp" without the fsync);
//   exporting every entry as text <= 2 s; merging a one-year source <= 1 s.
// The generated files are kept in the temporary folder (MARLUNE_BENCH_DIR moves them) and reused.
#include "bench/BenchCheck.h"
#include "bench/store/DiaryGenerator.h"
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"
#include "store/WholeFileOps.h"
#include "store/internal/RecordLayout.h"
#include "store/internal/StoreAccess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

QString BenchFolder(const QString& leaf)
{
    QString folder = qEnvironmentVariable("MARLUNE_BENCH_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    folder += QLatin1Char('/') + leaf;
    QDir().mkpath(folder);
    return folder;
}

const GeneratedDiary& Diary()
{
    static const GeneratedDiary diary =
        RequireData(GenerateDiary(BenchFolder(QStringLiteral("marlune-bench-20y-pictures")), 2000, 20, 2000));
    return diary;
}

// A one-year diary over a year the big one has too, with the same density of pictures.
const GeneratedDiary& OneYear()
{
    static const GeneratedDiary diary =
        RequireData(GenerateDiary(BenchFolder(QStringLiteral("marlune-bench-1y-pictures")), 2010, 1, 100));
    return diary;
}

struct CopyBaseline {
    double cp = 0;      // cp alone: the copy may still sit in the page cache when it returns
    double durable = 0; // cp and an fsync of the copy, which every operation here does
};

// `cp` copying `source` over `target`, the baseline the copying operations are measured against.
// Like them, it replaces a previous copy of the same size: dropping the
// old file's blocks and cached pages is part of replacing a file, for cp as for them.
CopyBaseline CpSeconds(const QString& source, const QString& target)
{
    if (!QFile::exists(target))
        QFile::copy(source, target);
    ::sync();
    const auto start = Clock::now();
    CopyBaseline b;
    if (QProcess::execute(QStringLiteral("cp"), {source, target}) != 0)
        return b;
    b.cp = std::chrono::duration<double>(Clock::now() - start).count();
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite))
        ::fsync(copy.handle());
    b.durable = std::chrono::duration<double>(Clock::now() - start).count();
    ::sync();
    return b;
}

// A copy of the generated diary to work on, opened, with everything answered Yes.
struct WorkDiary {
    class CYesUi : public CSilentUi
    {
    public:
        bool AskYesNo(int, MsgIcon, const QStringList&) override { return true; }
    };
    QString folder, path;
    CYesUi ui;
    CDiaryStore store{&ui};

    explicit WorkDiary(const QString& leaf)
    {
        folder = BenchFolder(leaf);
        path = DataFilePath(folder);
        QFile::remove(path);
        QFile::copy(Diary().path, path);
        store.SetPath(path);
        if (store.Open() != CDiaryStore::Opened || !store.Verify() ||
            RecordFileOf(store).Index().Size() < 1000) {
            std::fprintf(stderr, "No benchmark data in %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    ~WorkDiary()
    {
        store.Close();
        QDir(folder).removeRecursively();
    }
};

void Describe(benchmark::State& state, CDiaryStore& store)
{
    state.counters["file_MB"] = double(store.TotalUnits() * rec::kUnit) / 1e6;
    RecordCounts counts;
    Require(store.CountRecords(QString(), QString(), &counts), "CountRecords");
    state.counters["entries"] = double(counts.Of(RecordKind::EntryHead));
    state.counters["pictures"] = double(counts.Of(RecordKind::Attachment));
}

// Runs `operation` once per iteration, each time beside cp of the same file (the page cache and the
// disk are as busy for both), and reports its mean time against cp's.
// `prepare`, when given, runs untimed before each repetition (before cp, so both copy the same file).
template <typename Fn>
void AgainstCp(benchmark::State& state, WorkDiary& work, Fn&& operation,
               const std::function<bool()>& prepare = {})
{
    double total = 0;
    CopyBaseline cp;
    // One run first, untimed: every measured run then starts from the same state (a previous copy to
    // replace, no free records left to drop).
    if (!operation())
        state.SkipWithError("the operation failed");
    for (auto _ : state) {
        if (prepare && !prepare())
            state.SkipWithError("the preparation failed");
        const CopyBaseline once = CpSeconds(work.path, work.folder + QStringLiteral("/cp-copy.dat"));
        if (once.cp <= 0)
            state.SkipWithError("cp failed");
        cp.cp += once.cp;
        cp.durable += once.durable;
        ::sync(); // nothing of an earlier step is still being written back
        const auto start = Clock::now();
        if (!operation())
            state.SkipWithError("the operation failed");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double n = double(state.iterations());
    state.counters["cp_s"] = cp.cp / n;
    state.counters["cp_fsync_s"] = cp.durable / n;
    state.counters["vs_cp"] = total / cp.cp;
    state.counters["vs_cp_fsync"] = total / cp.durable;
}

void BM_Compact(benchmark::State& state)
{
    WorkDiary work(QStringLiteral("marlune-bench-compact"));
    Describe(state, work.store);
    CNoProgress none;
    // Before each compaction a few hundred entries are saved again, as a month of writing would:
    // their old records become free space, which the compaction then has to drop.
    std::mt19937 rng(5);
    int n = 0;
    const auto rewrite = [&] {
        const std::vector<DiaryDate> dates = work.store.EntryDates(QString(), QString());
        for (int i = 0; i < 300; ++i) {
            const DiaryDate d = dates[rng() % dates.size()];
            EntryData e;
            e.date = d;
            static_cast<void>(
                work.store.ReadEntryHead(d, &e.title, &e.weather, &e.colours)); // none: empty fields
            e.body = work.store.ReadPlainBodyText(d) + QString::number(++n);
            if (!work.store.SaveEntry(e))
                return false;
        }
        RecordCounts counts;
        Require(work.store.CountRecords(QString(), QString(), &counts), "CountRecords");
        state.counters["free_records"] = double(counts.Of(RecordKind::Free));
        return counts.Of(RecordKind::Free) > 0;
    };
    AgainstCp(
        state, work, [&] { return Compact(work.store, none) == BulkResult::Done; }, rewrite);
}
BENCHMARK(BM_Compact)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Backup(benchmark::State& state)
{
    WorkDiary work(QStringLiteral("marlune-bench-backup"));
    Describe(state, work.store);
    BackupSettings settings;
    settings.locationDefault = false;
    settings.location = work.folder + QStringLiteral("/backup");
    QDir().mkpath(settings.location);
    CNoProgress none;
    AgainstCp(state, work,
              [&] { return Backup(work.store, true, settings, QDateTime::currentDateTime(), none); });
}
BENCHMARK(BM_Backup)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CopyDataFile(benchmark::State& state)
{
    WorkDiary work(QStringLiteral("marlune-bench-copy"));
    Describe(state, work.store);
    const QString target = work.folder + QStringLiteral("/copy");
    QDir().mkpath(target);
    CNoProgress none;
    AgainstCp(state, work, [&] { return CopyDataFile(work.store, target, none); });
}
BENCHMARK(BM_CopyDataFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ExportAllEntries(benchmark::State& state)
{
    WorkDiary work(QStringLiteral("marlune-bench-export"));
    Describe(state, work.store);
    const QString out = work.folder + QStringLiteral("/out");
    ExportOptions options;
    options.attachments = false;
    CNoProgress none;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        state.ResumeTiming();
        if (ExportText(work.store, out, options, none) != BulkResult::Done)
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportAllEntries)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MergeOneYear(benchmark::State& state)
{
    WorkDiary work(QStringLiteral("marlune-bench-merge"));
    Describe(state, work.store);
    const QString source = QFileInfo(OneYear().path).absolutePath();
    MergeOptions options;
    CNoProgress none;
    for (auto _ : state) {
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        if (!MergeDataFile(work.store, source, options, none))
            state.SkipWithError("merge failed");
    }
}
BENCHMARK(BM_MergeOneYear)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
