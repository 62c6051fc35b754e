// The picture pane, the viewer and the attached-file manager on a twenty-year diary with 2,000
// pictures, one entry with 50 photos and two 6000 x 4000 JPEGs. Each figure comes with the
// unavoidable work it is measured against in the same run:
// - opening the 50-picture entry (pane shown) against decoding its 50 stored thumbnails in a loop
//   (target: pane within 50 ms);
// - the viewer showing a 24-megapixel JPEG, and stepping to the next, against decoding that JPEG
//   whole (targets: 300 ms and 150 ms);
// - the attached-file manager listing every attachment against the store's walk over them
//   (target: 200 ms for 2,000).
#include "bench/BenchCheck.h"
#include "bench/store/DiaryGenerator.h"
#include "diary/CChildFrame.h"
#include "diary/CDiaryManager.h"
#include "diary/CFileManageDlg.h"
#include "diary/CMarluneDoc.h"
#include "diary/CPicViewerWnd.h"
#include "diary/CPictureView.h"
#include "diary/IDiaryHost.h"
#include "store/CDiaryStore.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStackedWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;
// AddPictures attaches this many over the twenty years, and BM_FileManagerList fails when the
// dialog lists fewer rows.
constexpr int kPictures = 2000;
// The pictures of AddPictures stop short of both days: the last lies 1999 * 73 / 20 = 7296 days
// after 1 January of the first year, which is 23 December 2019 for a diary starting in 2000. A
// date changed here has no effect on a diary whose ".photo-entries" marker exists already.
const DiaryDate kFifty{2019, 12, 30};
const DiaryDate kHuge{2019, 12, 31};

// As the sidebar's benchmark adds them (the same marker): 100 pictures a year.
void AddPictures(const GeneratedDiary& diary)
{
    // The marker sits beside the data file and is created only after the last Attach and the
    // Close. A run that stops earlier leaves no marker, so the next one adds pictures again.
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
        // Integer division spreads the pictures 3.65 days apart: i = 1, 2, 3, 4 give days 3, 7,
        // 10, 14. Each step is three or four days, so no two pictures of this loop share a date.
        const QDate d = first.addDays(i * 73 / 20);
        const DiaryDate date{d.year(), d.month(), d.day()};
        // The highest number in use plus one leaves the attachments a day already has in place.
        Require(store.Attach(picture, date, store.HighestAttachmentNumber(date) + 1, nullptr, false),
                "Attach");
    }
    store.Close();
    QFile(marker).open(QIODevice::WriteOnly);
}

// Draws a picture from its seed alone, so every machine gets the same pixels. Red and green are
// gradients and blue is the fine pattern of x ^ y, which gives the JPEG encoder detail that a flat
// colour would lack. The seed shifts red and blue: at x = 800 of 1600, red is 127 + 40 = 167 for
// seed 1 and (127 + 280) & 255 = 151 for seed 7.
QImage Photo(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, which is what allows a line to be written
        // through this pointer. Another format would need another way of writing.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] =
                qRgb((x * 255 / width + seed * 40) & 255, (y * 255 / height) & 255, ((x ^ y) + seed) & 255);
    }
    return image;
}

// The entry of 50 photos and the two large JPEGs, once.
void AddPhotoEntries(const GeneratedDiary& diary)
{
    const QString marker = diary.path + QStringLiteral(".photo-entries");
    if (QFile::exists(marker))
        return;
    CDiaryStore store;
    store.SetPath(diary.path);
    Require(store.Open() == CDiaryStore::Opened, "open the diary");
    const QString folder = QDir::tempPath() + QStringLiteral("/marlune-bench-photos");
    QDir().mkpath(folder);
    for (int i = 1; i <= 50; ++i) {
        const QString path = folder + QStringLiteral("/photo%1.jpg").arg(i);
        Photo(1600, 1200, i).save(path, "JPG", 85);
        // The numbers run from 1 to 50 in the order of the seeds. BM_OpenEntryWith50Pictures
        // insists on exactly 50, so this loop and its checks must change together.
        Require(store.Attach(path, kFifty, i, nullptr, false), "Attach");
    }
    for (int i = 1; i <= 2; ++i) {
        const QString path = folder + QStringLiteral("/huge%1.jpg").arg(i);
        Photo(6000, 4000, i).save(path, "JPG", 90);
        // The viewer's benchmark shows number 1 and steps to number 2, so this day needs both.
        Require(store.Attach(path, kHuge, i, nullptr, false), "Attach");
    }
    store.Close();
    // The source JPEGs go once the store is closed, before the marker is written.
    QDir(folder).removeRecursively();
    QFile(marker).open(QIODevice::WriteOnly);
}

// Stands in for the main window: it keeps a real store, a list of tabs and a stack of frames, and
// answers everything else with nothing or a fixed value. The members are destroyed in reverse
// order, so the stacked frames go with the area while the store still exists.
class BenchHost : public IDiaryHost
{
public:
    explicit BenchHost(const QString& path)
    {
        store.SetPath(path);
        Require(store.Open() == CDiaryStore::Opened, "open the diary");
        area.resize(1200, 800);
    }
    CDiaryStore& Store() override { return store; }
    const DiarySettings& Settings() const override { return settings; }
    void SetSelectedColor(uint32_t) override {}
    bool BlinkPhase() const override { return false; }
    int TabCount() const override { return int(tabs.size()); }
    DiaryTab Tab(int index) const override { return tabs.at(size_t(index)); }
    // Tab 0 is a true answer only while one entry at most is open. The benchmark keeps to that by
    // closing its document in every round.
    int CurrentTab() const override { return 0; }
    void SetCurrentTab(int) override {}
    int FirstVisibleTab() const override { return 0; }
    void SetFirstVisibleTab(int) override {}
    bool AddTab(const DiaryDate& date, bool pinned) override
    {
        tabs.push_back({date, QString(), 100, pinned});
        return true;
    }
    void RemoveTab(int index) override { tabs.erase(tabs.begin() + index); }
    void MoveTab(int, int) override {}
    void SetTabPinned(int, bool) override {}
    void SetTabDate(int, const DiaryDate&) override {}
    void StartTabPressTimer() override {}
    bool TabPressPending() const override { return false; }
    QWidget* FrameParent() override { return &area; }
    void ShowFrame(QWidget* frame) override
    {
        // A frame shown a second time is already in the stack and is only raised. It has to be in
        // the stack before it can be made current.
        if (area.indexOf(frame) < 0)
            area.addWidget(frame);
        area.setCurrentWidget(frame);
    }
    void EntriesOpenChanged(bool) override {}
    void SetPreviousActiveDate(const DiaryDate&) override {}
    void AddRecentEntry(const QString&) override {}
    void RefreshDay(const DiaryDate&, const QString&, const QString&, const EntryColours&) override {}
    void RebuildDayList() override {}
    bool HasStickyNote(const DiaryDate&) const override { return false; }
    void RemoveStickyNote(const DiaryDate&) override {}
    void EntryCommand(int, const DiaryDate&) override {}
    void ShowAttachment(const DiaryDate&, int, bool) override {}
    void OpenUrl(const QUrl&) override {}
    void SearchWeb(int, const QString&) override {}
    QString TemporaryFolder() override { return QDir::tempPath(); }
    void OpenWithProgram(const DiaryDate&, int) override {}
    void SetAttachFolder(bool, const QString&) override {}
    QString ChooseFile(bool, const QString&, const QString&, const QStringList&) override { return {}; }
    void ShowMessage(int, MsgIcon, const QStringList&) override {}
    // Questions and dialogs are answered at once without a window, since nobody is there to close
    // one and the run would hang.
    AskAnswer Ask(int, AskButtons, MsgIcon, const QStringList&) override { return AskAnswer::No; }
    int ExecDialog(QDialog&) override { return 0; }

    CDiaryStore store;
    DiarySettings settings;
    QStackedWidget area;
    std::vector<DiaryTab> tabs;
};

// Made on first use and taken down before the application object (it holds widgets).
std::unique_ptr<BenchHost> g_host;

// The setup writes through stores of its own, each closed again before the host opens the same
// file. Benchmarks call this before their timing loop, so generating the diary is never part of a
// figure.
BenchHost& Host()
{
    if (!g_host) {
        const QString folder = QDir::tempPath() + QStringLiteral("/marlune-bench-20y");
        QDir().mkpath(folder);
        const GeneratedDiary diary = GenerateDiary(folder);
        AddPictures(diary);
        AddPhotoEntries(diary);
        g_host = std::make_unique<BenchHost>(diary.path);
        // The area must be visible for the frames placed in it to be shown and to get their paint
        // events.
        g_host->area.show();
    }
    return *g_host;
}

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_OpenEntryWith50Pictures(benchmark::State& state)
{
    BenchHost& host = Host();
    CDiaryStore& store = host.store;
    std::vector<RecordId> thumbnails;
    for (const AttachmentInfo& t : store.ListThumbnails(kFifty))
        thumbnails.push_back(t.record);
    // Checked before the loop, because with fewer thumbnails the baseline would be too small and
    // the ratio meaningless. SkipWithError does not leave the function, hence the return.
    if (thumbnails.size() != 50) {
        state.SkipWithError("the entry of 50 pictures is missing");
        return;
    }
    CDiaryManager manager(host);
    QImage canvas(1200, 80, QImage::Format_ARGB32_Premultiplied);
    double baseline = 0, pane = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Reading from the store counts in the baseline along with the decoding, as the pane
        // cannot avoid either.
        for (RecordId u : thumbnails) {
            QByteArray bmp;
            Require(store.ReadThumbnailData(u, &bmp), "ReadThumbnailData");
            benchmark::DoNotOptimize(QImage::fromData(bmp, "BMP"));
        }
        const auto t1 = Clock::now();
        CMarluneDoc* doc = manager.OpenDiary(kFifty, false);
        CPictureView* view = doc->Frame()->Pictures();
        QApplication::processEvents();
        // Painting into an image makes the drawing happen here, before the clock is read, and not
        // at some later event.
        view->render(&canvas);
        const auto t2 = Clock::now();
        if (doc->Attachments().size() != 50)
            state.SkipWithError("the pane did not show 50 pictures");
        baseline += Ms(t0, t1);
        pane += Ms(t1, t2);
        // Closing is kept out of the library's own time, and its pending events are handled here
        // so that they do not fall into the next round. That time still covers baseline and pane
        // together; only the counters separate them.
        state.PauseTiming();
        doc->CloseDiary();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["pane_ms"] = pane / n;
    state.counters["thumbnails_ms"] = baseline / n;
    // The ratio of the sums equals the ratio of the means: 200 ms of decoding and 300 ms of pane
    // over 10 rounds give 20, 30 and 1.5.
    state.counters["vs_thumbnail_decoding"] = pane / baseline;
}
BENCHMARK(BM_OpenEntryWith50Pictures)->Unit(benchmark::kMillisecond)->Iterations(10);

// The viewer's first picture and the step to the next, against a whole decode of the same JPEG.
void BM_ViewerShowAndStep(benchmark::State& state)
{
    BenchHost& host = Host();
    const auto first = host.store.FindAttachment(kHuge, 1);
    QByteArray bytes;
    // The order matters: the record is used only once the attachment is found. Bytes that do not
    // decode give a null image of width 0, so they are caught here too.
    if (!first || !host.store.ReadAttachmentData(first->record, &bytes) ||
        QImage::fromData(bytes).width() != 6000) {
        state.SkipWithError("the 6000 x 4000 JPEG is missing");
        return;
    }
    CPicViewerWnd viewer(host.store, nullptr);
    // A fixed area makes the result independent of the screen; the 6000 x 4000 picture is far
    // larger than it.
    viewer.SetWorkArea(QRect(0, 0, 1280, 900));
    double whole = 0, show = 0, step = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A new buffer in each round starts reading at position 0. It refers to the bytes without
        // copying them, so they must outlive it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(QImageReader(&buffer).read());
        const auto t1 = Clock::now();
        if (!viewer.ShowAttachment(kHuge, 1))
            state.SkipWithError("the viewer did not show the picture");
        QApplication::processEvents();
        const auto t2 = Clock::now();
        // The number is checked as well, so that a step which stays on the first picture does not
        // pass for a fast one.
        if (!viewer.Step(true) || viewer.Number() != 2)
            state.SkipWithError("the viewer did not step to the next picture");
        QApplication::processEvents();
        const auto t3 = Clock::now();
        whole += Ms(t0, t1);
        show += Ms(t1, t2);
        step += Ms(t2, t3);
        // Closed after the last clock reading, so each round shows the picture from a closed
        // window and the counters leave the closing out.
        viewer.close();
    }
    const double n = double(state.iterations());
    state.counters["whole_decode_ms"] = whole / n;
    state.counters["show_ms"] = show / n;
    state.counters["step_ms"] = step / n;
    state.counters["show_vs_whole_decode"] = show / whole;
    state.counters["step_vs_whole_decode"] = step / whole;
}
BENCHMARK(BM_ViewerShowAndStep)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FileManagerList(benchmark::State& state)
{
    BenchHost& host = Host();
    CSilentUi ui;
    double walk = 0, dialog = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto all = host.store.AllAttachments();
        const auto t1 = Clock::now();
        // The rows are counted straight after construction, so the constructor's time is the whole
        // listing. The dialog's destruction at the end of the round is in neither counter.
        CFileManageDlg manager(host.store, ui, nullptr);
        const auto t2 = Clock::now();
        rows = size_t(manager.RowCount());
        // The result is tested before its size is read. The setup attaches 2,000 + 50 + 2 = 2,052
        // files, and the dialog must show a row for every attachment the walk found.
        if (!all || rows < kPictures || rows != all->size())
            state.SkipWithError("the diary lacks its 2,000 attachments");
        walk += Ms(t0, t1);
        dialog += Ms(t1, t2);
    }
    const double n = double(state.iterations());
    state.counters["rows"] = double(rows);
    state.counters["list_ms"] = dialog / n;
    state.counters["walk_ms"] = walk / n;
    state.counters["vs_store_walk"] = dialog / walk;
}
BENCHMARK(BM_FileManagerList)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The host's widgets need a living QApplication. Left to the global's own destruction they
    // would go after main returns, when the application object is already gone.
    g_host.reset();
    return 0;
}
