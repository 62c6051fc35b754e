// Sticky notes and printing: the start-up work of 100 notes, one blink tick of 100 blinking notes,
// and a 30-page body printed to a PDF. Each is measured against a baseline of the same run (the
// machines are shared): opening the twenty-year data file, and laying out the printed body without
// drawing it. A ratio over its budget, or missing data, fails the benchmark.
#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/StickyNoteTable.h"
#include "bench/BenchCheck.h"
#include "bench/store/DiaryGenerator.h"
#include "platform/JapaneseFaces.h"
#include "print/BodyPrinter.h"
#include "sidebar/CTagWnd.h"
#include "store/DataFolder.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

// Budgets as ratios to the baseline of the same run, from the targets and the baselines measured on
// the reference machine (2 cores, shared): opening the twenty-year data file took 13 ms there, and
// 100 notes may add 30 ms; painting the 100 notes once took 1.36 ms, and a blink tick may take 4 ms;
// laying out 30 pages took 77 ms, and printing them may take 1 s.
constexpr double kLoadBudget = 30.0 / 13.0;    // 100 notes' windows vs opening the data file
constexpr double kBlinkBudget = 4.0 / 1.36;    // one tick of 100 blinking notes vs painting them once
constexpr double kPrintBudget = 1000.0 / 77.0; // drawing 30 pages into a PDF vs laying them out

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class SilentPrompts : public IUserPrompts
{
public:
    void Message(int, MsgIcon, const QStringList&) override {}
    void Text(const QString&, MsgIcon) override {}
    Answer Ask(int, MsgIcon, bool, bool, const QStringList&) override { return Answer::No; }
    int Run(QDialog&) override { return 0; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    bool ChooseFont(QFont&) override { return false; }
    bool OpenUrl(const QUrl&) override { return false; }
};

class MemoryProfile : public ISettingsBackend
{
public:
    int ReadInt(const QString& s, const QString& k, int fallback) override
    {
        return values.value(s + QLatin1Char('/') + k, fallback).toInt();
    }
    QString ReadString(const QString& s, const QString& k, const QString& fallback) override
    {
        return values.value(s + QLatin1Char('/') + k, fallback).toString();
    }
    void WriteInt(const QString& s, const QString& k, int v) override
    {
        values[s + QLatin1Char('/') + k] = v;
    }
    void WriteString(const QString& s, const QString& k, const QString& v) override
    {
        values[s + QLatin1Char('/') + k] = v;
    }
    QMap<QString, QVariant> values;
};

// The program on a copy of the twenty-year diary that carries 100 blinking notes.
struct Program {
    QTemporaryDir folder;
    SilentPrompts prompts;
    MemoryProfile profile;
    std::unique_ptr<CMarluneApp> app;

    Program()
    {
        const QString generated = QDir::tempPath() + QStringLiteral("/marlune-bench-20y");
        QDir().mkpath(generated);
        const GeneratedDiary diary = GenerateDiary(generated);
        const QString path = DataFilePath(folder.path());
        QFile::copy(diary.path, path);
        CDiaryStore store;
        store.SetPath(path);
        if (store.Open() != CDiaryStore::Opened)
            return;
        for (const StickyNote& old : store.ReadStickyNotes())
            Require(store.DeleteStickyNote(old.date), "DeleteStickyNote");
        const QDate first(2010, 1, 1);
        for (int i = 0; i < 100; ++i) {
            const QDate d = first.addDays(i * 3);
            StickyNote n;
            n.date = {d.year(), d.month(), d.day()};
            n.text = QStringLiteral("付箋%1の見出し").arg(i);
            n.face = QStringLiteral("Meiryo");
            n.height = 12;
            n.background = 0x80FFFF;
            n.position = uint32_t(i * 97 % 10000);
            n.rightEdge = i % 2;
            n.blink = uint8_t(1 + i % 2);
            Require(store.WriteStickyNote(n), "WriteStickyNote");
        }
        store.Close();
        profile.values = {{QStringLiteral("FILE/LOCATION_DEFAULT"), 0},
                          {QStringLiteral("FILE/LOCATION"), folder.path()},
                          {QStringLiteral("BACKUP/AUTOBACKUP"), 0},
                          {QStringLiteral("ETC/TODAYOPEN"), 0},
                          {QStringLiteral("VERSION/MAJOR"), 4},
                          {QStringLiteral("VERSION/MINOR"), 70},
                          {QStringLiteral("ETC/NEXT_DONATION_MSG"), QStringLiteral("99999999")}};
        CMarluneApp::Options options;
        options.instanceName.clear();
        options.prompts = &prompts;
        options.settings = &profile;
        app = std::make_unique<CMarluneApp>(options);
        if (!app->InitInstance())
            app.reset();
        else
            app->Frame()->setGeometry(200, 100, 1000, 700);
    }
};

Program& TheProgram()
{
    static Program program;
    return program;
}

CStickyNoteTable* Table(benchmark::State& state)
{
    Program& p = TheProgram();
    if (!p.app) {
        state.SkipWithError("the program did not start on the benchmark diary");
        return nullptr;
    }
    CStickyNoteTable& table = p.app->Frame()->StickyNotes();
    if (table.Count() != 100) {
        state.SkipWithError("the benchmark diary has no 100 notes");
        return nullptr;
    }
    return &table;
}

void Verdict(benchmark::State& state, const char* name, double mean, double baseline, double budget)
{
    state.counters["ms"] = mean * 1e3;
    state.counters["baseline_ms"] = baseline * 1e3;
    state.counters["ratio"] = mean / baseline;
    state.counters["budget"] = budget;
    // An errored run shows no counters; the figures are printed for it all the same.
    std::fprintf(stderr, "%s: %.3f ms, baseline %.3f ms, ratio %.3f (budget %.2f)\n", name, mean * 1e3,
                 baseline * 1e3, mean / baseline, budget);
    if (mean / baseline > budget)
        state.SkipWithError("over budget");
}

void BM_LoadHundredNotes(benchmark::State& state)
{
    CStickyNoteTable* table = Table(state);
    if (!table)
        return;
    CDiaryStore& store = TheProgram().app->Store();
    double baseline = 0, total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.Close();
        auto start = Clock::now();
        Require(store.Open() == CDiaryStore::Opened, "open the diary");
        baseline += Seconds(start);
        table->Clear();
        QCoreApplication::processEvents(); // the old windows go
        state.ResumeTiming();
        start = Clock::now();
        table->Load();
        QCoreApplication::processEvents(); // shown and painted
        total += Seconds(start);
    }
    state.counters["notes"] = table->Count();
    Verdict(state, "load", total / double(state.iterations()), baseline / double(state.iterations()),
            kLoadBudget);
}
BENCHMARK(BM_LoadHundredNotes)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_BlinkTick(benchmark::State& state)
{
    CStickyNoteTable* table = Table(state);
    if (!table)
        return;
    // Baseline: painting every note once into an image, the least a tick that repaints them costs.
    QImage target(table->At(0)->size(), QImage::Format_ARGB32_Premultiplied);
    auto start = Clock::now();
    for (int i = 0; i < table->Count(); ++i)
        table->At(i)->render(&target);
    const double baseline = Seconds(start);
    bool phase = false;
    int repainted = 0;
    double total = 0;
    for (auto _ : state) {
        phase = !phase;
        start = Clock::now();
        repainted = table->Blink(phase);
        QCoreApplication::processEvents();
        total += Seconds(start);
    }
    state.counters["repainted"] = repainted;
    if (repainted != 100)
        state.SkipWithError("not every note blinked");
    Verdict(state, "blink", total / double(state.iterations()), baseline, kBlinkBudget);
}
BENCHMARK(BM_BlinkTick)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_PrintThirtyPages(benchmark::State& state)
{
    QTextDocument body;
    body.setDefaultFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 11));
    QStringList lines;
    for (int i = 0; i < 1800; ++i)
        lines
            << QStringLiteral("%1行目: 今日は朝から雨が降っていたが、昼過ぎには晴れて公園を歩いた。").arg(i);
    body.setPlainText(lines.join(QLatin1Char('\n')));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    double total = 0, baseline = 0;
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Baseline: the layout alone on the same device.
        auto start = Clock::now();
        {
            std::unique_ptr<QTextDocument> doc(body.clone());
            doc->documentLayout()->setPaintDevice(&writer);
            doc->setPageSize(QSizeF(writer.width(), writer.height()));
            benchmark::DoNotOptimize(doc->pageCount());
        }
        baseline += Seconds(start);
        start = Clock::now();
        pages = print::PrintBody(body, writer);
        total += Seconds(start);
    }
    state.counters["pages"] = pages;
    if (pages < 30)
        state.SkipWithError(("the body did not fill 30 pages: " + std::to_string(pages)).c_str());
    Verdict(state, "print", total / double(state.iterations()), baseline / double(state.iterations()),
            kPrintBudget);
}
BENCHMARK(BM_PrintThirtyPages)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallJapaneseFaceSubstitutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
