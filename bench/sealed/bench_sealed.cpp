// Speed of a sealed diary beside the same diary in the normal form: the twenty-year diary with 2,000
// pictures of the benches (MARLUNE_BENCH_DIR chooses its folder; generated there the first time) and
// a sealed copy of it made once beside it. Each repetition runs the normal file and the sealed one
// alternately; the counter "sealed_vs_normal" is the ratio of their times. Targets on a 2-core
// machine: open + verify, getting one day, listing one year and the first search over everything each
// <= 1.3 x the normal file. The passphrase stretching, paid once when the program starts, is reported
// apart (BM_PassphraseStretch) and not in the opens: a store keeps the keys of the file it opened.
#include "bench/BenchCheck.h"
#include "bench/store/DiaryGenerator.h"
#include "search/CSearchEngine.h"
#include "store/CDiaryStore.h"
#include "store/Progress.h"
#include "store/WholeFileOps.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

namespace
{
using Clock = std::chrono::steady_clock;
const QString kPassphrase = QStringLiteral("ベンチマークの合言葉");

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QString BenchFolder()
{
    QString folder = qEnvironmentVariable("MARLUNE_BENCH_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/marlune-bench-20y-pictures");
}

const GeneratedDiary& Diary()
{
    static const GeneratedDiary diary = [] {
        QDir().mkpath(BenchFolder());
        return RequireData(GenerateDiary(BenchFolder(), 2000, 20, 2000));
    }();
    return diary;
}

// The sealed copy: made once from the normal diary (whole, then sealed in place).
QString SealedPath()
{
    static const QString path = [] {
        const QString folder = BenchFolder() + QStringLiteral("-sealed");
        const QString file = folder + QStringLiteral("/Marlune42.dat");
        CDiaryStore probe;
        if (QFile::exists(file) && probe.FileIsSealed(file)) {
            probe.SetPath(file);
            probe.SetPassphrase(kPassphrase);
            if (probe.Open(true) == CDiaryStore::Opened && probe.Verify())
                return file;
        }
        QDir().mkpath(folder);
        QFile::remove(file);
        Require(QFile::copy(Diary().path, file), "copy the diary");
        CDiaryStore store;
        store.SetPath(file);
        Require(store.Open() == CDiaryStore::Opened, "open the copy");
        CNoProgress progress;
        QString recovery;
        Require(SealDataFile(store, kPassphrase, &recovery, progress) == BulkResult::Done, "seal the copy");
        return file;
    }();
    return path;
}

struct Pair {
    CDiaryStore normal, sealed;
    Pair()
    {
        normal.SetPath(Diary().path);
        sealed.SetPath(SealedPath());
        sealed.SetPassphrase(kPassphrase);
        Require(normal.Open(true) == CDiaryStore::Opened && normal.Verify(), "open the normal diary");
        Require(sealed.Open(true) == CDiaryStore::Opened && sealed.Verify() && sealed.IsSealed(),
                "open the sealed diary");
    }
};

Pair& Stores()
{
    static Pair pair;
    return pair;
}

// Runs `work` on the normal store and on the sealed one in turn in every repetition; the sealed
// store's time is the benchmark's, with the ratio to the normal one.
template <typename Work> void Alternating(benchmark::State& state, Work&& work)
{
    Pair& p = Stores();
    double normal = 0, sealed = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!work(p.normal))
            state.SkipWithError("the normal diary failed");
        normal += Since(start);
        start = Clock::now();
        if (!work(p.sealed))
            state.SkipWithError("the sealed diary failed");
        const double seconds = Since(start);
        sealed += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["normal_ms"] = 1e3 * normal / n;
    state.counters["sealed_ms"] = 1e3 * sealed / n;
    state.counters["sealed_vs_normal"] = sealed / normal;
}

void BM_SealedOpenVerify(benchmark::State& state)
{
    Alternating(state, [](CDiaryStore& s) {
        s.Close();
        return s.Open(true) == CDiaryStore::Opened && s.Verify();
    });
}
BENCHMARK(BM_SealedOpenVerify)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SealedGet(benchmark::State& state)
{
    std::mt19937 rng(5);
    DiaryDate day;
    bool second = false; // both stores read the same day; the next pair, the next day
    Alternating(state, [&](CDiaryStore& s) {
        if (!std::exchange(second, !second))
            day = {Diary().firstYear + int(rng() % unsigned(Diary().years)), 1 + int(rng() % 12),
                   1 + int(rng() % 28)};
        QString title;
        return s.ReadEntryHead(day, &title, nullptr, nullptr) && !s.ReadPlainBodyText(day).isEmpty();
    });
}
BENCHMARK(BM_SealedGet)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SealedListYear(benchmark::State& state)
{
    const int year = Diary().firstYear + Diary().years / 2;
    Alternating(state, [&](CDiaryStore& s) { return !s.ScanYear(year, false).empty(); });
}
BENCHMARK(BM_SealedListYear)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SealedFirstSearch(benchmark::State& state)
{
    size_t hits = 0;
    Alternating(state, [&](CDiaryStore& s) {
        CSearchEngine engine(s);
        SearchConditions c;
        c.firstText = QStringLiteral("かれー");
        c.Prepare();
        CNoProgress progress;
        std::vector<FindListInfo> found;
        engine.BuildHitList(c, progress, &found);
        hits = found.size();
        return hits > 0;
    });
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_SealedFirstSearch)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// What opening a sealed file costs once per run: the passphrase stretched (Argon2id with the limits
// new files get), the key unwrapped, the chain walked.
void BM_PassphraseStretch(benchmark::State& state)
{
    Stores().sealed.Close(); // the file admits one opener at a time
    for (auto _ : state) {
        CDiaryStore s;
        s.SetPath(SealedPath());
        s.SetPassphrase(kPassphrase);
        const auto start = Clock::now();
        if (s.Open(true) != CDiaryStore::Opened)
            state.SkipWithError("the sealed diary did not open");
        state.SetIterationTime(Since(start));
    }
    Require(Stores().sealed.Open(true) == CDiaryStore::Opened, "open the sealed diary again");
}
BENCHMARK(BM_PassphraseStretch)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
