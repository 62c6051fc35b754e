// Speed of the search on the twenty-year diary of the benches with 2,000 pictures (the same file as
// bench_fileops: MARLUNE_BENCH_DIR chooses its folder, and it is generated there the first time).
// Targets on a 2-core machine, each as a counter:
//   a first list search over everything <= 1.2 x deciphering and inflating every plain body once
//     ("vs_baseline", both measured in the same iteration);
//   a repeated list search with other words <= 30 ms; F3 to the next hit in another year <= 30 ms;
//   the hit list of 7,000 hits filled and shown <= 100 ms after the walk;
//   what repeated searches keep <= 2 x the plain bodies' text ("vs_text").
#include "app/CFindDlg.h"
#include "bench/store/DiaryGenerator.h"
#include "search/CSearchEngine.h"
#include "store/CDiaryStore.h"
#include "store/Progress.h"
#include "store/internal/Records.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

QString BenchFolder()
{
    QString folder = qEnvironmentVariable("MARLUNE_BENCH_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    folder += QStringLiteral("/marlune-bench-20y-pictures");
    QDir().mkpath(folder);
    return folder;
}

CDiaryStore& Store()
{
    static CDiaryStore* store = [] {
        const GeneratedDiary diary = GenerateDiary(BenchFolder(), 2000, 20, 2000);
        auto* s = new CDiaryStore;
        s->SetPath(diary.path);
        if (s->Open(true) != CDiaryStore::Opened) {
            std::fprintf(stderr, "bench_search: cannot open %s\n", qPrintable(diary.path));
            std::exit(1);
        }
        return s;
    }();
    return *store;
}

// The baseline: every plain body deciphered and inflated once. Fails loudly on a diary without any.
double BaselineSeconds(size_t* textBytes = nullptr)
{
    CDiaryStore& store = Store();
    const auto start = Clock::now();
    // Read as the walks read: a window of the records that follow each small one.
    CDiaryStore::CReadSession session(store, CDiaryStore::CReadSession::Errors::Reported);
    size_t units = 0, bodies = 0;
    for (const WalkedRecord& r : session.Records({RecordKind::PlainBody})) {
        const QString body = rec::TextFromUtf16Bytes(session.ReadBodyBytes(r.id).value_or(QByteArray()));
        units += size_t(body.size());
        ++bodies;
    }
    const double seconds = Seconds(start);
    if (bodies < 7000) {
        std::fprintf(stderr, "bench_search: the diary has %zu plain bodies, not twenty years of them\n",
                     bodies);
        std::exit(1);
    }
    if (textBytes)
        *textBytes = units * sizeof(QChar);
    return seconds;
}

SearchConditions Words(const char* first)
{
    SearchConditions c;
    c.firstText = QString::fromUtf8(first);
    c.Prepare();
    return c;
}

size_t ListSearch(CSearchEngine& engine, const SearchConditions& c)
{
    CNoProgress progress;
    std::vector<FindListInfo> hits;
    engine.BuildHitList(c, progress, &hits);
    return hits.size();
}

void BM_FirstListSearch(benchmark::State& state)
{
    double baselines = 0, searches = 0;
    size_t hits = 0;
    for (auto _ : state) {
        baselines += BaselineSeconds();
        CSearchEngine engine(Store());
        const auto start = Clock::now();
        hits = ListSearch(engine, Words("かれー"));
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        searches += seconds;
    }
    state.counters["baseline_ms"] = 1e3 * baselines / double(state.iterations());
    state.counters["vs_baseline"] = searches / baselines;
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_FirstListSearch)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

CSearchEngine& WarmEngine()
{
    static CSearchEngine engine(Store());
    static const bool warmed = (ListSearch(engine, Words("今日")), true);
    (void)warmed;
    return engine;
}

void BM_RepeatedListSearch(benchmark::State& state)
{
    CSearchEngine& engine = WarmEngine();
    // Words the generated bodies hold, in other widths, cases and kana.
    const char* words[] = {"かけた", "MEETING", "をよんだ", "ﾀﾞﾁﾄ"};
    size_t i = 0, hits = 0;
    for (auto _ : state)
        hits += ListSearch(engine, Words(words[i++ % std::size(words)]));
    state.counters["hits_per_search"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RepeatedListSearch)->Unit(benchmark::kMillisecond);

// F3 from an entry of 2005 to a word first written in a later year.
void BM_StepToAnotherYear(benchmark::State& state)
{
    CSearchEngine& engine = WarmEngine();
    const SearchConditions c = Words("カレー");
    std::optional<SearchHit> hit;
    int year = 2001;
    for (auto _ : state) {
        hit = engine.FindMatchAfter(c, DiaryDate{year, 12, 31});
        year = year == 2018 ? 2001 : year + 1;
    }
    if (!hit)
        state.SkipWithError("no hit");
}
BENCHMARK(BM_StepToAnotherYear)->Unit(benchmark::kMillisecond);

void BM_KeptMemory(benchmark::State& state)
{
    size_t textBytes = 0;
    BaselineSeconds(&textBytes);
    CSearchEngine& engine = WarmEngine();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.KeptBytes());
    state.counters["vs_text"] = double(engine.KeptBytes()) / double(textBytes);
    state.counters["text_MB"] = double(textBytes) / 1e6;
}
BENCHMARK(BM_KeptMemory)->Iterations(1);

// The search window filling its list from hits the walk found: a host that only hands them over.
class PreparedHits : public IFindHost
{
public:
    explicit PreparedHits(std::vector<FindListInfo> hits) : m_hits(std::move(hits))
    {
        m_conditions = Words("かれー");
    }
    SearchConditions& Conditions() override { return m_conditions; }
    void ConditionsChanged() override {}
    void RunSearch(bool) override {}
    CSearchEngine::ListResult BuildHitList(IProgress&, std::vector<FindListInfo>* hits) override
    {
        *hits = m_hits;
        return CSearchEngine::ListResult::Found;
    }
    void OpenHit(const DiaryDate&, int, bool) override {}
    void Message(int, MsgIcon) override {}
    IProgress& Progress() override { return m_progress; }
    QDate Today() const override { return QDate(2020, 1, 1); }

private:
    SearchConditions m_conditions;
    std::vector<FindListInfo> m_hits;
    CNoProgress m_progress;
};

void BM_FillHitList(benchmark::State& state)
{
    std::vector<FindListInfo> hits;
    CNoProgress progress;
    CSearchEngine(Store()).BuildHitList(Words("かれー"), progress, &hits);
    hits.resize(std::min<size_t>(hits.size(), 7000));
    if (hits.size() < 7000)
        state.SkipWithError("fewer than 7,000 hits");
    PreparedHits host(hits);
    CFindDlg window(host, nullptr);
    window.ShowWindow(QString::fromUtf8("かれー"));
    QApplication::processEvents();
    for (auto _ : state) {
        const auto start = Clock::now();
        QMetaObject::invokeMethod(window.findChild<QPushButton*>(QStringLiteral("findListButton")), "click");
        QApplication::processEvents(); // the list paints
        state.SetIterationTime(Seconds(start));
    }
    state.counters["rows"] =
        double(window.findChild<QTreeWidget*>(QStringLiteral("findHitList"))->topLevelItemCount());
}
BENCHMARK(BM_FillHitList)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
