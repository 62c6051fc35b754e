// Speed of the data store on a twenty-year diary. Targets on a 2-core machine:
//   Open + Verify <= 100 ms; find and read one entry (head, rich and plain body) <= 1 ms;
//   save one entry, flush included, <= 3 ms; list one year with ScanYear <= 10 ms;
//   reading every plain body <= 1.5 x deciphering and inflating the same bytes in a tight loop;
//   the record index <= 64 bytes per record.
#include "bench/store/DiaryGenerator.h"
#include "store/Blowfish.h"
#include "store/CDiaryStore.h"
#include "store/FileKey.h"
#include "store/internal/Compression.h"
#include "store/internal/RecordLayout.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

namespace
{
const GeneratedDiary& Diary()
{
    static const GeneratedDiary diary = [] {
        QString folder = qEnvironmentVariable("MARLUNE_BENCH_DIR");
        if (folder.isEmpty())
            folder = QDir::tempPath() + QStringLiteral("/marlune-bench-20y");
        QDir().mkpath(folder);
        return GenerateDiary(folder);
    }();
    return diary;
}

CDiaryStore& OpenStore()
{
    static CDiaryStore store;
    if (!store.IsOpen()) {
        store.SetPath(Diary().path);
        store.Open();
    }
    return store;
}

DiaryDate RandomDay(std::mt19937& rng)
{
    const GeneratedDiary& d = Diary();
    return {d.firstYear + int(rng() % unsigned(d.years)), 1 + int(rng() % 12), 1 + int(rng() % 28)};
}

void BM_OpenVerify(benchmark::State& state)
{
    CDiaryStore& store = OpenStore();
    for (auto _ : state) {
        store.Close();
        store.Open();
        benchmark::DoNotOptimize(store.Verify());
    }
    state.counters["records"] = double(store.Index().Size());
    state.counters["index_bytes_per_record"] =
        double(store.Index().MemoryBytes()) / double(store.Index().Size());
    state.counters["file_MB"] = double(store.TotalUnits() * rec::kUnit) / 1e6;
}
BENCHMARK(BM_OpenVerify)->Unit(benchmark::kMillisecond);

void BM_FindAndReadEntry(benchmark::State& state)
{
    CDiaryStore& store = OpenStore();
    std::mt19937 rng(1);
    EntryHeadFields head;
    for (auto _ : state) {
        const DiaryDate d = RandomDay(rng);
        benchmark::DoNotOptimize(store.ReadEntryHead(d, &head));
        benchmark::DoNotOptimize(store.ReadRichBody(d));
        benchmark::DoNotOptimize(store.ReadPlainBodyText(d));
    }
}
BENCHMARK(BM_FindAndReadEntry)->Unit(benchmark::kMicrosecond);

void BM_SaveEntry(benchmark::State& state)
{
    CDiaryStore& store = OpenStore();
    std::mt19937 rng(2);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const DiaryDate d = RandomDay(rng);
        EntryData e;
        e.date = d;
        store.ReadEntryHead(d, &e.title, &e.weather, &e.colours);
        e.body = store.ReadPlainBodyText(d) + QString::number(++n);
        e.rtf = *store.ReadRichBody(d);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.SaveEntry(e));
    }
}
BENCHMARK(BM_SaveEntry)->Unit(benchmark::kMicrosecond);

void BM_ListYear(benchmark::State& state)
{
    CDiaryStore& store = OpenStore();
    const int year = Diary().firstYear + Diary().years / 2;
    for (auto _ : state) {
        const size_t found = store.ScanYear(year, false).size();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ListYear)->Unit(benchmark::kMillisecond);

// Reading every plain body through the store, and the same bytes deciphered and inflated in a
// tight loop from memory: the ratio shows what the store adds to the unavoidable work.
void BM_ReadAllPlainBodies(benchmark::State& state)
{
    CDiaryStore& store = OpenStore();
    std::vector<QByteArray> enciphered;
    for (Unit u = store.FindNext(0, false, false); u; u = store.FindNext(u + 1, false, false)) {
        QFile f(Diary().path);
        f.open(QIODevice::ReadOnly);
        f.seek(qint64(u * rec::kUnit));
        enciphered.push_back(f.read(qint64(store.ReadHeadAt(u).length) * rec::kUnit));
    }
    Blowfish bf;
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    bf.SetKey(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size()));
    double baseline = 0, store_time = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (QByteArray copy : enciphered) {
            auto* p = reinterpret_cast<uint8_t*>(copy.data());
            bf.Decipher(p, size_t(copy.size()));
            QByteArray out;
            Inflate(copy.constData() + rec::plain::Data, rec::Get32(p, rec::plain::StoredSize), &out,
                    rec::Get32(p, rec::plain::RawSize));
            benchmark::DoNotOptimize(out);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (Unit u = store.FindNext(0, false, false); u; u = store.FindNext(u + 1, false, false))
            benchmark::DoNotOptimize(store.ReadPlainBodyAt(u));
        auto t2 = std::chrono::steady_clock::now();
        baseline += std::chrono::duration<double>(t1 - t0).count();
        store_time += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["bodies"] = double(enciphered.size());
    state.counters["store_vs_tight_loop"] = store_time / baseline;
    state.counters["store_ms"] = 1e3 * store_time / double(state.iterations());
}
BENCHMARK(BM_ReadAllPlainBodies)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
