// The sidebar on a twenty-year diary with 2,000 pictures: rebuilding a year's rows, painting the
// whole sidebar, and one tick of the smooth scroll.
#include "bench/BenchCheck.h"
#include "bench/store/DiaryGenerator.h"
#include "holiday/CCheckHoliday.h"
#include "sidebar/CDayBar.h"
#include "sidebar/CDayWnd.h"
#include "sidebar/ISidebarHost.h"
#include "store/CDiaryStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int kPictures = 2000;

// 100 pictures a year on every third or fourth day, each with its stored thumbnail.
void AddPictures(const GeneratedDiary& diary)
{
    // An existing marker skips the whole setup, so a change to the pictures below reaches only a
    // diary without one.
    const QString marker = diary.path + QStringLiteral(".pictures");
    if (QFile::exists(marker))
        return;
    const QString picture = QDir::tempPath() + QStringLiteral("/marlune-bench-photo.jpg");
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    image.save(picture, "JPG", 80);
    CDiaryStore store;
    store.SetPath(diary.path);
    Require(store.Open() == CDiaryStore::Opened, "open the diary");
    const QDate first(diary.firstYear, 1, 1);
    for (int i = 0; i < kPictures; ++i) {
        // Multiplying before dividing keeps the fraction: i = 20 gives day 73, where a step
        // rounded down to 3 would give 60. The last picture falls on day 7296, still within twenty
        // years.
        const QDate d = first.addDays(i * 73 / 20);
        const DiaryDate date{d.year(), d.month(), d.day()};
        Require(store.Attach(picture, date, store.HighestAttachmentNumber(date) + 1, nullptr, false),
                "Attach");
    }
    // The store is closed before the marker appears, and before BenchHost opens the same file with
    // its own store.
    store.Close();
    QFile(marker).open(QIODevice::WriteOnly);
}

// Gives the sidebar a real store and real holidays, while commands and changes are dropped.
// Nothing the sidebar reports back can alter the data between rounds.
class BenchHost : public ISidebarHost
{
public:
    explicit BenchHost(const QString& path)
    {
        store.SetPath(path);
        Require(store.Open() == CDiaryStore::Opened, "open the diary");
        holidays.Load(CCheckHoliday::ProgramFolderPath());
    }
    CDiaryStore& Store() override { return store; }
    const CCheckHoliday& Holidays() override { return holidays; }
    // Default settings are made anew on each call and changes are ignored, so every bar starts
    // from the same state.
    SidebarSettings Settings() const override { return {}; }
    void SidebarSettingsChanged(const SidebarSettings&) override {}
    // Fixed dates make the drawing the same whatever day the benchmark runs. Today and the active
    // entry both lie in 2010, the year the benchmarks rebuild and show.
    QDate LogicalToday() const override { return QDate(2010, 6, 15); }
    DiaryDate ActiveDate() const override { return {2010, 6, 10}; }
    bool OpenDiary(const DiaryDate&, bool) override { return true; }
    void DeleteEntry(const DiaryDate&) override {}
    void RunFrameCommand(int) override {}
    void ShowOnThisDay(const DiaryDate&) override {}
    bool HasStickyNote(const DiaryDate&) override { return false; }
    void CreateStickyNote(const DiaryDate&) override {}
    void RemoveStickyNote(const DiaryDate&) override {}
    bool ChooseColours(const DiaryDate&, EntryColours*) override { return false; }
    void EntryColoursChanged(const DiaryDate&, const EntryColours&) override {}
    void AttachmentCommand(int, const DiaryDate&, int) override {}
    QString TemporaryFolder() override { return QDir::tempPath(); }
    void ShowMessage(int, MsgIcon) override {}

    CDiaryStore store;
    CCheckHoliday holidays;
};

// Built on the first call, which the benchmarks make outside their timing loops. The host has no
// widget among its members, so unlike the bars it can be left to go after main returns.
BenchHost& Host()
{
    static std::unique_ptr<BenchHost> host = [] {
        // A diary of its own: the pictures added here must not change the one bench_store measures.
        QString folder = qEnvironmentVariable("MARLUNE_BENCH_DIR");
        if (folder.isEmpty())
            folder = QDir::tempPath();
        folder += QStringLiteral("/marlune-bench-20y-sidebar");
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "Cannot create the benchmark folder %s\n", qPrintable(folder));
            std::exit(1);
        }
        // The order counts: the diary is generated, filled with pictures and checked before the
        // host's store opens it.
        const GeneratedDiary diary = GenerateDiary(folder);
        AddPictures(diary);
        RequireData(diary);
        auto host = std::make_unique<BenchHost>(diary.path);
        if (!host->store.IsOpen()) {
            std::fprintf(stderr, "The benchmark diary %s did not open\n", qPrintable(diary.path));
            std::exit(1);
        }
        return host;
    }();
    return *host;
}

// One CDayRows serves all rounds, so only the first fills an empty object and the others replace
// the same year's rows.
void BM_RebuildYear(benchmark::State& state)
{
    BenchHost& host = Host();
    CDayRows rows;
    for (auto _ : state) {
        rows.Rebuild(host.store, 2010, {false, false, true});
        benchmark::DoNotOptimize(rows.Count());
    }
    state.counters["pictures"] = rows.PictureCount();
    // A year without pictures would rebuild too quickly to mean anything. At one picture per 3.65
    // days, the 365 days of 2010 should hold about 100.
    if (rows.PictureCount() == 0)
        state.SkipWithError("the diary has no pictures");
}
BENCHMARK(BM_RebuildYear)->Unit(benchmark::kMillisecond);

// A full sidebar at the usual size, thumbnails included (their first decoding counts once).
void BM_PaintSidebar(benchmark::State& state)
{
    CDayBar bar(Host());
    bar.resize(264, 900);
    bar.MoveToDate(2010, 6, 15);
    // The image takes its size from the bar after the resize, and is made once so that allocating
    // it is not timed.
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bar.update();
        bar.render(&target);
    }
}
BENCHMARK(BM_PaintSidebar)->Unit(benchmark::kMillisecond);

// One smooth-scroll tick: the offset moves and the list is painted again.
void BM_ScrollTick(benchmark::State& state)
{
    CDayBar bar(Host());
    bar.resize(264, 900);
    // Starting at the first day of the year leaves the first scroll, which goes down, a long way
    // to run.
    bar.MoveToDate(2010, 1, 1);
    CDayWnd& list = *bar.DayList();
    QImage target(list.size(), QImage::Format_ARGB32_Premultiplied);
    bool down = true;
    for (auto _ : state) {
        // A false result means no scroll is under way, so one is started towards the other end:
        // first to MaxOffset, then to 0, and so on. The list thus keeps moving however many rounds
        // the library asks for. The rounds that start a scroll paint as well and count in the
        // mean.
        if (!list.SmoothTick()) {
            list.ScrollTo(down ? list.MaxOffset() : 0, true);
            down = !down;
        }
        // Only the list is painted, not the rest of the bar, so this figure is not comparable with
        // BM_PaintSidebar.
        list.render(&target);
    }
}
BENCHMARK(BM_ScrollTick)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which reads the variable when constructed; the benchmark then
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
