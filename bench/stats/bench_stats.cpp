// Speed of "この日の日記" and "日記の統計" on a forty-year diary (generated the first time in
// MARLUNE_BENCH_DIR, else the temporary folder). Targets on a 2-core machine, each as a counter:
//   the list of one day across the years <= 1.2 x reading those entries' heads and bodies on their
//     own ("vs_baseline", both measured in the same iteration);
//   the figures of all years, first time, <= 1.2 x deciphering and inflating every plain body once
//     ("vs_baseline");
//   the figures again while the file has not changed <= 50 ms ("ms").
#include "bench/BenchCheck.h"
#include "bench/store/DiaryGenerator.h"
#include "holiday/CCheckHoliday.h"
#include "stats/CDiaryStatistics.h"
#include "stats/COnThisDay.h"
#include "store/CDiaryStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kFirstYear = 1985, kYears = 40;
const QDate kToday(kFirstYear + kYears - 1, 12, 31);
const DiaryDate kDay{kFirstYear + kYears - 1, 6, 15};

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench_stats: %s\n", what);
    std::exit(1);
}

CDiaryStore& Store()
{
    static CDiaryStore* store = [] {
        QString folder = qEnvironmentVariable("MARLUNE_BENCH_DIR");
        if (folder.isEmpty())
            folder = QDir::tempPath();
        folder += QStringLiteral("/marlune-bench-40y");
        QDir().mkpath(folder);
        const GeneratedDiary generated = GenerateDiary(folder, kFirstYear, kYears, 80);
        const GeneratedDiary& diary = RequireData(generated);
        auto* s = new CDiaryStore;
        s->SetPath(diary.path);
        if (s->Open(true) != CDiaryStore::Opened)
            Fail("cannot open the diary");
        return s;
    }();
    return *store;
}

const CCheckHoliday* Holidays()
{
    static CCheckHoliday* holidays = [] {
        auto* h = new CCheckHoliday;
        return h->Load(QStringLiteral(MARLUNE_HOLIDAY_FILE)) ? h : nullptr;
    }();
    return holidays;
}

// The baseline of the list: the heads and bodies of those dates read on their own, by date.
double ReadEntriesSeconds(const std::vector<DiaryDate>& dates)
{
    CDiaryStore& store = Store();
    const auto start = Clock::now();
    size_t units = 0;
    for (const DiaryDate& d : dates) {
        EntryHeadFields head;
        static_cast<void>(store.ReadEntryHead(d, &head)); // none: empty fields
        units += size_t(head.title.size() + store.ReadPlainBodyText(d).size());
    }
    benchmark::DoNotOptimize(units);
    return Seconds(start);
}

void BM_OnThisDay(benchmark::State& state)
{
    const std::vector<OnThisDayItem> first = COnThisDay::List(Store(), kDay, Holidays());
    if (first.size() < size_t(kYears))
        Fail("the diary does not hold the day in each of its forty years");
    std::vector<DiaryDate> dates;
    for (const OnThisDayItem& i : first)
        dates.push_back(i.date);
    double baselines = 0, lists = 0;
    for (auto _ : state) {
        baselines += ReadEntriesSeconds(dates);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(COnThisDay::List(Store(), kDay, Holidays()));
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        lists += seconds;
    }
    state.counters["baseline_ms"] = 1e3 * baselines / double(state.iterations());
    state.counters["vs_baseline"] = lists / baselines;
    state.counters["entries"] = double(first.size());
}
BENCHMARK(BM_OnThisDay)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The search's baseline: every plain body deciphered and inflated once, as the walks read.
double InflateAllSeconds()
{
    const auto start = Clock::now();
    CDiaryStore::CReadSession session(Store(), CDiaryStore::CReadSession::Errors::Reported);
    size_t units = 0, bodies = 0;
    for (const WalkedRecord& r : session.Records({RecordKind::PlainBody})) {
        // As the search's baseline: the stored UTF-16 taken as a string, up to its NUL.
        const QByteArray bytes = session.ReadBodyBytes(r.id).value_or(QByteArray());
        QString body =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        if (const qsizetype nul = body.indexOf(QChar(0)); nul >= 0)
            body.truncate(nul);
        units += size_t(body.size());
        ++bodies;
    }
    benchmark::DoNotOptimize(units);
    const double seconds = Seconds(start);
    if (bodies < size_t(kYears) * 365)
        Fail("the diary holds fewer plain bodies than forty years of days");
    return seconds;
}

void BM_FirstStatistics(benchmark::State& state)
{
    double baselines = 0, counts = 0;
    int days = 0;
    for (auto _ : state) {
        baselines += InflateAllSeconds();
        CDiaryStatistics statistics(Store());
        const auto start = Clock::now();
        days = statistics.Compute(0, kToday).daysWritten;
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        counts += seconds;
    }
    if (days < kYears * 365)
        Fail("the statistics found fewer written days than forty years of days");
    state.counters["baseline_ms"] = 1e3 * baselines / double(state.iterations());
    state.counters["vs_baseline"] = counts / baselines;
}
BENCHMARK(BM_FirstStatistics)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The window's count again (all years, then a chosen year) while nothing changed.
void BM_RepeatedStatistics(benchmark::State& state)
{
    CDiaryStatistics statistics(Store());
    statistics.Compute(0, kToday);
    int year = kFirstYear;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const DiaryFigures all = statistics.Compute(0, kToday);
        const DiaryFigures one = statistics.Compute(year, kToday);
        total += Seconds(start);
        if (all.daysWritten == 0 || one.daysWritten == 0 || statistics.BodiesRead() != 0)
            Fail("the repeated count found nothing or read bodies again");
        year = year + 1 < kFirstYear + kYears ? year + 1 : kFirstYear;
    }
    state.counters["ms"] = 1e3 * total / double(state.iterations());
}
BENCHMARK(BM_RepeatedStatistics)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
