// The window program's start-up on diaries of 1, 20 and 40 years: the time from constructing the
// application on an existing data file to the first paint of the main window with the sidebar
// shown (the day list of the current year, holding its entries, and the calendar). Target: 40 years
// <= 1.3 x 1 year (counter "vs_1year_40"), resident memory the same for every size.
//
// BM_FirstPaint starts the program inside this process; BM_FirstPaintProcess starts this program
// again as a child that does the same from its own first line (Qt's start-up included) and reports
// its resident memory at the paint. Both run the sizes alternately in every iteration, in a rotating
// order, so that the machine's noise falls on all of them alike.
//
// The diaries are generated once (MARLUNE_BENCH_DIR chooses the folder, else the temporary folder,
// and today's entry is then made the same in all of them); the runs only read them. Settings, home and
// temporary folders point into a private folder removed at the end, so no real profile is touched; a question
// or message at start-up ends the run loudly.
#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/Clock.h"
#include "app/JapaneseUi.h"
#include "app/SidebarBridge.h"
#include "app/UserPrompts.h"
#include "bench/store/DiaryGenerator.h"
#include "sidebar/CCalenderCtl.h"
#include "sidebar/CDayBar.h"
#include "sidebar/CDayWnd.h"
#include "store/CDiaryStore.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int kLastYear = 2025;
// Today for the program: an entry of the last year, late enough that the list scrolls.
const QDate kToday(kLastYear, 11, 20);
constexpr std::array<int, 3> kYears = {1, 20, 40};
constexpr int kPaintTimeoutMs = 20000;
const char kChildSwitch[] = "--first-paint-child";

[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::_Exit(1);
}

// Nothing may be asked at start-up: the profile and the data file answer everything beforehand.
class NoPrompts : public IUserPrompts
{
public:
    void Message(int id, MsgIcon, const QStringList& = {}) override
    {
        Fail(QStringLiteral("message %1 at start-up").arg(id));
    }
    void Text(const QString& text, MsgIcon) override { Fail(QStringLiteral("message at start-up: ") + text); }
    Answer Ask(int id, MsgIcon, bool, bool, const QStringList& = {}) override
    {
        Fail(QStringLiteral("question %1 at start-up").arg(id));
    }
    int Run(QDialog& dialog) override
    {
        Fail(QStringLiteral("dialog %1 at start-up").arg(dialog.objectName()));
    }
    QString ChooseFolder(const QString&, const QString&) override { Fail(QStringLiteral("folder browser")); }
    bool ChooseFont(QFont&) override { Fail(QStringLiteral("font dialog")); }
    bool OpenUrl(const QUrl&) override { return false; }
};

class FixedClock : public IClock
{
public:
    QDateTime Now() const override { return QDateTime(kToday, QTime(12, 0)); }
};

void SetEnv(const char* name, const QString& value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

// The profile of a later start of the day with the diary in `folder`: no backup due, no donation
// request, the version's settings already written. Everything else keeps its default (the sidebar
// and its calendar shown, today's entry opened).
void WriteProfile(const QString& folder)
{
    QSettings profile;
    profile.setValue(QStringLiteral("BACKUP/AUTOBACKUP"), 0);
    profile.setValue(QStringLiteral("VERSION/MAJOR"), 4);
    profile.setValue(QStringLiteral("VERSION/MINOR"), 70);
    profile.setValue(QStringLiteral("ETC/NEXT_DONATION_MSG"), QStringLiteral("99999999"));
    profile.setValue(QStringLiteral("FILE/LOCATION_DEFAULT"), 0);
    profile.setValue(QStringLiteral("FILE/LOCATION"), folder);
    profile.sync();
    if (profile.status() != QSettings::NoError)
        Fail(QStringLiteral("cannot write the profile ") + profile.fileName());
}

long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Waits for the first paint of the day list (showing the entries of today's year) and of the
// calendar; a paint before the rows hold today's entry does not count.
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(CMarluneApp& app) : m_app(app) { qApp->installEventFilter(this); }
    ~FirstPaintWatch() override { qApp->removeEventFilter(this); }

    void Wait()
    {
        QElapsedTimer waited;
        waited.start();
        while (!(m_list && m_calendar)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (waited.elapsed() > kPaintTimeoutMs)
                Fail(QStringLiteral("no paint of the sidebar within %1 ms").arg(kPaintTimeoutMs));
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !m_app.SidebarWindow())
            return false;
        const CDayBar* bar = m_app.SidebarWindow()->Bar();
        if (watched == bar->DayList()) {
            const CDayRows& rows = bar->Rows();
            const int row = rows.RowOf(kToday.month(), kToday.day());
            m_list = m_list || (rows.Year() == kToday.year() && row >= 0 && rows.Row(row).entry);
        } else if (watched == bar->Calendar()) {
            m_calendar = m_list;
        }
        return false;
    }

private:
    CMarluneApp& m_app;
    bool m_list = false;
    bool m_calendar = false;
};

// Constructs the program on the diary in `folder`, waits for the first paint and closes it again.
// The milliseconds to the paint; `residentKb` gets the resident memory at that moment.
double StartAndPaint(const QString& folder, long* residentKb = nullptr)
{
    WriteProfile(folder);
    NoPrompts prompts;
    FixedClock clock;
    CMarluneApp::Options options;
    options.prompts = &prompts;
    options.clock = &clock;
    QElapsedTimer timer;
    timer.start();
    auto app = std::make_unique<CMarluneApp>(options);
    FirstPaintWatch watch(*app);
    if (!app->InitInstance())
        Fail(QStringLiteral("the program did not start on ") + folder);
    watch.Wait();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (residentKb)
        *residentKb = ResidentKb();
    if (app->Frame()->isVisible())
        app->Frame()->close();
    app->ExitInstance();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return ms;
}

// Today's entry, opened at start-up, is the same in every diary: the generated ones differ in that
// day's body, and laying out a longer body would pass for a cost of the diary's size.
void SameTodaysEntry(const GeneratedDiary& diary)
{
    const QString marker = diary.path + QStringLiteral(".today");
    if (QFile::exists(marker))
        return;
    EntryData e;
    e.date = {kToday.year(), kToday.month(), kToday.day()};
    e.title = QStringLiteral("今日の日記");
    e.weather = CDiaryStore::DefaultWeatherChoices().value(0);
    e.rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS UI Gothic;}}"
            "\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs20 ";
    while (e.body.size() < 1600)
        e.body += QStringLiteral("朝から雨が降っていた。散歩に出かけた。Meeting at 10:00. ");
    for (const QChar c : e.body)
        e.rtf += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode()))
                                    : "\\u" + QByteArray::number(int16_t(c.unicode())) + '?';
    e.rtf += "\\par}";
    CDiaryStore store;
    store.SetPath(diary.path);
    if (store.Open() != CDiaryStore::Opened || !store.SaveEntry(e))
        Fail(QStringLiteral("cannot write today's entry into ") + diary.path);
    store.Close();
    QFile(marker).open(QIODevice::WriteOnly);
}

struct Diaries {
    std::array<QString, kYears.size()> folders;
};

// The data folders (generated on first use) and the private folders of the runs.
const Diaries& Data()
{
    static const Diaries diaries = [] {
        Diaries d;
        QString base = qEnvironmentVariable("MARLUNE_BENCH_DIR");
        if (base.isEmpty())
            base = QDir::tempPath();
        for (size_t i = 0; i < kYears.size(); ++i) {
            const QString folder = base + QStringLiteral("/marlune-bench-startup-%1y").arg(kYears[i]);
            if (!QDir().mkpath(folder))
                Fail(QStringLiteral("cannot create the benchmark folder ") + folder);
            const GeneratedDiary diary = GenerateDiary(folder, kLastYear - kYears[i] + 1, kYears[i]);
            RequireData(diary);
            SameTodaysEntry(diary);
            d.folders[i] = folder;
        }
        return d;
    }();
    return diaries;
}

// Reports the mean milliseconds of every size and their ratios to the 1-year figure.
void ReportSizes(benchmark::State& state, const std::array<double, kYears.size()>& totals)
{
    const double n = double(state.iterations());
    for (size_t i = 0; i < kYears.size(); ++i) {
        state.counters[QStringLiteral("ms_%1y").arg(kYears[i]).toStdString()] = totals[i] / n;
        if (i > 0)
            state.counters[QStringLiteral("vs_1year_%1").arg(kYears[i]).toStdString()] =
                totals[i] / totals[0];
    }
}

// Runs `start(diary, folder, measured)` (returning its milliseconds) on every diary in each iteration,
// beginning each iteration with the next one, so that a drift of the shared machine weighs on every size
// alike; the milliseconds are summed per diary and reported. Each diary is started once unmeasured first: the
// files in the page cache, fonts and styles loaded as in a warm start.
template <typename Start> void EveryDiaryAlternately(benchmark::State& state, Start&& start)
{
    const Diaries& data = Data();
    for (size_t i = 0; i < data.folders.size(); ++i)
        start(i, data.folders[i], false);
    std::array<double, kYears.size()> totals{};
    size_t turn = 0;
    for (auto _ : state) {
        double total = 0;
        for (size_t k = 0; k < kYears.size(); ++k) {
            const size_t i = (turn + k) % kYears.size();
            const double ms = start(i, data.folders[i], true);
            totals[i] += ms;
            total += ms;
        }
        ++turn;
        state.SetIterationTime(total / 1e3);
    }
    ReportSizes(state, totals);
}

void BM_FirstPaint(benchmark::State& state)
{
    EveryDiaryAlternately(state, [](size_t, const QString& folder, bool) { return StartAndPaint(folder); });
}
BENCHMARK(BM_FirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One whole run of this program as a child; the milliseconds from starting it to its report of the
// first paint, and its resident memory then.
double ChildStartAndPaint(const QString& folder, long* residentKb)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch), folder});
    QByteArray line;
    while (!line.contains('\n') && child.waitForReadyRead(kPaintTimeoutMs))
        line += child.readAllStandardOutput();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    child.closeWriteChannel();
    if (!child.waitForFinished(kPaintTimeoutMs) || child.exitCode() != 0 || !line.startsWith("painted "))
        Fail(QStringLiteral("the child run on %1 failed").arg(folder));
    *residentKb = line.mid(8).trimmed().toLong();
    return ms;
}

void BM_FirstPaintProcess(benchmark::State& state)
{
    std::array<double, kYears.size()> residentKb{};
    EveryDiaryAlternately(state, [&](size_t i, const QString& folder, bool measured) {
        long resident = 0;
        const double ms = ChildStartAndPaint(folder, &resident);
        if (measured)
            residentKb[i] += double(resident);
        return ms;
    });
    for (size_t i = 0; i < kYears.size(); ++i)
        state.counters[QStringLiteral("rss_mb_%1y").arg(kYears[i]).toStdString()] =
            residentKb[i] / 1024.0 / double(state.iterations());
}
BENCHMARK(BM_FirstPaintProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void SetUpApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Talvik"));
    QApplication::setApplicationName(QStringLiteral("Marlune"));
    LoadQtJapaneseTranslations();
    UseJapaneseFaces();
}

// The child: one start as the program makes it, "painted RESIDENT-KB" at the first paint.
int RunChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    SetUpApplication();
    long resident = 0;
    StartAndPaint(QString::fromLocal8Bit(argv[2]), &resident);
    std::printf("painted %ld\n", resident);
    std::fflush(stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);

    // The diaries stay where the benchmarks keep them; everything per user goes to a private folder.
    Data();
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/marlune-bench-startup-XXXXXX"));
    if (!root.isValid())
        Fail(QStringLiteral("cannot create a private folder"));
    for (const char* sub : {"home", "data", "config", "cache", "tmp", "runtime"})
        QDir(root.path()).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetEnv("HOME", root.path() + QStringLiteral("/home"));
    SetEnv("XDG_DATA_HOME", root.path() + QStringLiteral("/data"));
    SetEnv("XDG_CONFIG_HOME", root.path() + QStringLiteral("/config"));
    SetEnv("XDG_CACHE_HOME", root.path() + QStringLiteral("/cache"));
    SetEnv("XDG_RUNTIME_DIR", root.path() + QStringLiteral("/runtime"));
    SetEnv("TMPDIR", root.path() + QStringLiteral("/tmp"));

    QApplication application(argc, argv);
    SetUpApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
