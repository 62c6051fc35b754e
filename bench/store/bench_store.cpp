// Speed of the data store on a twenty-year diary, in-process (the whole-process figures of the CLI
// are bench/cli's). Targets on a 2-core machine, each a ratio to a baseline measured beside it in
// the same repetition (counters "vs_reader", "store_vs_tight_loop"):
//   Open + Verify, and Open + Verify + reading one day's title and body, <= 1.5 x the faster of the
//   minimal readers (MinimalReader.h: mapping, or a 64 KB pread window) doing the same; listing one year
//   <= 1.5 x the reader's list; reading every plain body <= 1.5 x deciphering and inflating the same bytes in
//   a tight loop; find and read one entry <= 1 ms; save one entry, flush included, <= 3 ms; the record index
//   <= 64 bytes per record.
// The diary is generated once (MARLUNE_BENCH_DIR chooses the folder) and never changed: saving
// works on a copy.
#include "bench/BenchCheck.h"
#include "bench/store/DiaryGenerator.h"
#include "bench/store/MinimalReader.h"
#include "store/CDiaryStore.h"
#include "store/FileKey.h"
#include "store/internal/Blowfish.h"
#include "store/internal/Compression.h"
#include "store/internal/RecordLayout.h"
#include "store/internal/Records.h"
#include "store/internal/StoreAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <utility>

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

CDiaryStore& OpenStore()
{
    static CDiaryStore store;
    if (!store.IsOpen()) {
        store.SetPath(Diary().path);
        Require(store.Open(true) == CDiaryStore::Opened, "open the diary");
    }
    return store;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the store's `work` and the minimal reader's `baseline` alternately in every repetition, the
// reader once mapping the file and once reading it through a 64 KB pread window, and reports the
// store's time with its ratio to the faster reader. With `openFirst` the readers open the file
// before the repetitions (a baseline that only asks questions of an open file).
template <typename Store, typename Baseline>
void AgainstReader(benchmark::State& state, Store&& work, Baseline&& baseline, bool openFirst = false)
{
    const QByteArray key = FileKey(BuiltInKeyPhrase());
    CMinimalReader mapping(key, CMinimalReader::Access::Map), windowed(key, CMinimalReader::Access::Pread);
    if (openFirst && (!mapping.Open(Diary().path) || !windowed.Open(Diary().path))) {
        state.SkipWithError("the minimal reader failed");
        return;
    }
    double storeTotal = 0, mapTotal = 0, preadTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!baseline(mapping))
            state.SkipWithError("the minimal reader failed");
        mapTotal += Since(start);
        start = Clock::now();
        if (!baseline(windowed))
            state.SkipWithError("the minimal reader failed");
        preadTotal += Since(start);
        start = Clock::now();
        if (!work())
            state.SkipWithError("the store failed");
        const double seconds = Since(start);
        storeTotal += seconds;
        state.SetIterationTime(seconds);
    }
    const double readerTotal = std::min(mapTotal, preadTotal);
    const double n = double(state.iterations());
    state.counters["map_reader_ms"] = 1e3 * mapTotal / n;
    state.counters["pread_reader_ms"] = 1e3 * preadTotal / n;
    state.counters["reader_ms"] = 1e3 * readerTotal / n;
    state.counters["vs_reader"] = storeTotal / readerTotal;
}

DiaryDate RandomDay(std::mt19937& rng)
{
    const GeneratedDiary& d = Diary();
    return {d.firstYear + int(rng() % unsigned(d.years)), 1 + int(rng() % 12), 1 + int(rng() % 28)};
}

void BM_OpenVerify(benchmark::State& state)
{
    CDiaryStore& store = OpenStore();
    AgainstReader(
        state,
        [&] {
            store.Close();
            return store.Open(true) == CDiaryStore::Opened && store.Verify();
        },
        [&](CMinimalReader& reader) { return reader.Open(Diary().path); });
    state.counters["records"] = double(RecordFileOf(store).Index().Size());
    state.counters["index_bytes_per_record"] =
        double(RecordFileOf(store).Index().MemoryBytes()) / double(RecordFileOf(store).Index().Size());
    state.counters["file_MB"] = double(store.TotalUnits() * rec::kUnit) / 1e6;
}
BENCHMARK(BM_OpenVerify)->UseManualTime()->Unit(benchmark::kMillisecond);

// What "marlune-cli get DATE" does with the file: open, verify, read one day's title and body.
void BM_OpenGet(benchmark::State& state)
{
    CDiaryStore& store = OpenStore();
    std::mt19937 rng(3);
    DiaryDate day;
    bool second = false; // both readers read the same day; the next pair, the next day
    AgainstReader(
        state,
        [&] {
            store.Close();
            if (store.Open(true) != CDiaryStore::Opened || !store.Verify())
                return false;
            EntryHeadFields head;
            return store.ReadEntryHead(day, &head) && !store.ReadPlainBodyText(day).isEmpty();
        },
        [&](CMinimalReader& reader) {
            if (!std::exchange(second, !second))
                day = RandomDay(rng);
            QString title, body;
            return reader.Open(Diary().path) && reader.Get(day.year, day.month, day.day, &title, &body);
        });
}
BENCHMARK(BM_OpenGet)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    // Saves go into a copy, so that every run measures the same diary.
    const QString folder = QFileInfo(Diary().path).absolutePath() + QStringLiteral("/save-copy");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/Marlune42.dat");
    if (!QFile::copy(Diary().path, copy)) {
        state.SkipWithError("the diary could not be copied");
        return;
    }
    CDiaryStore store;
    store.SetPath(copy);
    if (store.Open() != CDiaryStore::Opened) {
        state.SkipWithError("the copy did not open");
        return;
    }
    std::mt19937 rng(2);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const DiaryDate d = RandomDay(rng);
        EntryData e;
        e.date = d;
        static_cast<void>(store.ReadEntryHead(d, &e.title, &e.weather, &e.colours)); // none: empty fields
        e.body = store.ReadPlainBodyText(d) + QString::number(++n);
        e.rtf = *store.ReadRichBody(d);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.SaveEntry(e));
    }
    store.Close();
    QDir(folder).removeRecursively();
}
BENCHMARK(BM_SaveEntry)->Unit(benchmark::kMicrosecond);

void BM_ListYear(benchmark::State& state)
{
    CDiaryStore& store = OpenStore();
    const int year = Diary().firstYear + Diary().years / 2;
    AgainstReader(
        state, [&] { return !store.ScanYear(year, false).empty(); },
        [&](CMinimalReader& reader) { return reader.ListYear(year) > 0; }, true);
}
BENCHMARK(BM_ListYear)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reading every plain body through the store, and the same bytes deciphered and inflated in a
// tight loop from memory: the ratio shows what the store adds to the unavoidable work.
void BM_ReadAllPlainBodies(benchmark::State& state)
{
    CDiaryStore& store = OpenStore();
    std::vector<QByteArray> enciphered;
    for (Unit u = RecordFileOf(store).FindNext(0, false, false); u;
         u = RecordFileOf(store).FindNext(u + 1, false, false)) {
        QFile f(Diary().path);
        f.open(QIODevice::ReadOnly);
        f.seek(qint64(u * rec::kUnit));
        enciphered.push_back(f.read(qint64(RecordFileOf(store).ReadHeadAt(u).length) * rec::kUnit));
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
        CDiaryStore::CReadSession session(store, CDiaryStore::CReadSession::Errors::Reported);
        for (const WalkedRecord& r : session.Records({RecordKind::PlainBody}))
            benchmark::DoNotOptimize(
                rec::TextFromUtf16Bytes(session.ReadBodyBytes(r.id).value_or(QByteArray())));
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
