// The window program's start-up on diaries of 1, 20 and 40 years: the time to the first paint of
// the main window showing today's entry and the sidebar (the day list of the current year, holding
// its entries, and the calendar), with the day's automatic backup due, as on the first start of a
// normal day (the weekday backup in the default folder is a week old and gets replaced).
//
// BM_FirstPaintProcess is what a user waits for: this program started again as a child that does what
// the program's main() does from its first line (Qt's start-up included) and reports its CPU time (user
// + system) and resident memory at the first paint; the wall time runs from the start of the child to
// that report. Its baseline is an empty Qt window: a child that makes a QApplication and shows an
// empty QMainWindow of the same size, reporting at its first paint. The empty window and the three
// diaries run alternately in every iteration, in a rotating order, so that the machine's noise falls on
// all of them alike. Targets (medians; the counters give min and max beside them):
//   CPU and wall time <= 1.5 x the empty window on 1 and 40 years ("cpu_vs_empty_1y", "vs_empty_40y", ...);
//   40 years <= 1.1 x 1 year ("vs_1year_40", "cpu_vs_1year_40");
//   resident memory <= the empty window's + 15 MB ("rss_over_empty_mb_1y", ...).
// BM_FirstPaint starts the program inside this process (Qt already running), beside those figures.
// Every diary run checks that the day's backup was written; a run without one ends the program.
//
// The diaries are generated once (MARLUNE_BENCH_DIR chooses the folder, else the temporary folder,
// and today's entry is then made the same in all of them); the runs only read them. Settings, home and
// temporary folders (the backups among them) point into a private folder removed at the end, so no
// real profile is touched; a question or message at start-up ends the run loudly.
#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/Clock.h"
#include "app/DeferredIcons.h"
#include "app/FrameHooks.h"
#include "app/JapaneseUi.h"
#include "app/SidebarBridge.h"
#include "app/UserPrompts.h"
#include "bench/store/DiaryGenerator.h"
#include "diary/CMarluneView.h"
#include "sidebar/CCalenderCtl.h"
#include "sidebar/CDayBar.h"
#include "sidebar/CDayWnd.h"
#include "store/CDiaryStore.h"
#include "store/DataFolder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace
{
constexpr int kLastYear = 2025;
// Today for the program: an entry of the last year, late enough that the list scrolls.
const QDate kToday(kLastYear, 11, 20);
const QDateTime kNow(kToday, QTime(12, 0));
// The window's place, the same for the program and the empty window.
const QRect kWindowRect(40, 40, 1000, 700);
constexpr std::array<int, 3> kYears = {1, 20, 40};
constexpr int kPaintTimeoutMs = 20000;
const char kChildSwitch[] = "--first-paint-child";
const char kEmptyChildSwitch[] = "--empty-window-child";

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
    QDateTime Now() const override { return kNow; }
};

void SetEnv(const char* name, const QString& value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

// The profile of the first start of a normal day with the diary in `folder`: the automatic backup on
// (once a day, one file per weekday, in the default folder), no donation request, the version's
// settings already written, the window where kWindowRect says. Everything else keeps its default
// (the sidebar and its calendar shown, today's entry opened).
void WriteProfile(const QString& folder)
{
    QSettings profile;
    profile.setValue(QStringLiteral("BACKUP/AUTOBACKUP"), 1);
    profile.setValue(QStringLiteral("BACKUP/ONCE_DAY"), 1);
    profile.setValue(QStringLiteral("BACKUP/WEEKDAY"), 1);
    profile.setValue(QStringLiteral("BACKUP/LOCATION_DEFAULT"), 1);
    profile.setValue(QStringLiteral("VERSION/MAJOR"), 4);
    profile.setValue(QStringLiteral("VERSION/MINOR"), 70);
    profile.setValue(QStringLiteral("ETC/NEXT_DONATION_MSG"), QStringLiteral("99999999"));
    profile.setValue(QStringLiteral("FILE/LOCATION_DEFAULT"), 0);
    profile.setValue(QStringLiteral("FILE/LOCATION"), folder);
    profile.setValue(QStringLiteral("WINDOW_POS/POS_LEFT"), kWindowRect.left());
    profile.setValue(QStringLiteral("WINDOW_POS/POS_TOP"), kWindowRect.top());
    profile.setValue(QStringLiteral("WINDOW_POS/POS_RIGHT"), kWindowRect.left() + kWindowRect.width());
    profile.setValue(QStringLiteral("WINDOW_POS/POS_BOTTOM"), kWindowRect.top() + kWindowRect.height());
    profile.sync();
    if (profile.status() != QSettings::NoError)
        Fail(QStringLiteral("cannot write the profile ") + profile.fileName());
}

// The backups of the private default folder (the diaries share the data file's name, so they share
// the weekday backup).
QStringList BackupFiles()
{
    const QDir folder(DefaultDataFolder());
    QStringList paths;
    for (const QString& name : folder.entryList({QStringLiteral("*.backup")}, QDir::Files))
        paths << folder.filePath(name);
    return paths;
}

void SetModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        Fail(QStringLiteral("cannot date back ") + path);
}

// Last week's backup: today's is due.
void MakeBackupDue()
{
    for (const QString& path : BackupFiles())
        SetModified(path, kNow.addDays(-7));
}

// The run made today's backup (it carries the time it was made).
void RequireTodaysBackup(const QString& folder)
{
    for (const QString& path : BackupFiles())
        if (QFileInfo(path).lastModified().date() == kToday)
            return;
    Fail(QStringLiteral("the start on %1 wrote no backup").arg(folder));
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

// User and system time of this process (all its threads) so far, in milliseconds.
double CpuMs()
{
    struct rusage usage {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Waits for the first paint of the whole first view: today's entry, the day list (showing the
// entries of today's year, today's row holding its entry) and the calendar. `painted` runs at the
// moment the last of them has painted.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(CMarluneApp& app, std::function<void()> painted)
        : m_app(app), m_painted(std::move(painted))
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaintWatch() override { qApp->removeEventFilter(this); }

    void Wait()
    {
        QElapsedTimer waited;
        waited.start();
        while (!Done()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (waited.elapsed() > kPaintTimeoutMs)
                Fail(QStringLiteral(
                         "no paint of today's entry and the sidebar within %1 ms (entry %2, list %3, "
                         "calendar %4)")
                         .arg(kPaintTimeoutMs)
                         .arg(m_entry)
                         .arg(m_list)
                         .arg(m_calendar));
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || Done() || !m_app.Frame())
            return false;
        if (m_app.SidebarWindow()) {
            const CDayBar* bar = m_app.SidebarWindow()->Bar();
            if (watched == bar->DayList()) {
                const CDayRows& rows = bar->Rows();
                const int row = rows.RowOf(kToday.month(), kToday.day());
                m_list = m_list || (rows.Year() == kToday.year() && row >= 0 && rows.Row(row).entry);
            } else if (watched == bar->Calendar()) {
                m_calendar = true;
            }
        }
        // The body's text is painted on the editor's viewport.
        if (qobject_cast<CMarluneView*>(watched) || qobject_cast<CMarluneView*>(watched->parent())) {
            const DiaryDate active = m_app.Frame()->Diaries().ActiveDate();
            m_entry = m_entry || (active.year == kToday.year() && active.month == kToday.month() &&
                                  active.day == kToday.day());
        }
        if (Done())
            m_painted();
        return false;
    }

private:
    bool Done() const { return m_entry && m_list && m_calendar; }

    CMarluneApp& m_app;
    std::function<void()> m_painted;
    bool m_entry = false;
    bool m_list = false;
    bool m_calendar = false;
};

// The profile and the backups of a start on the diary in `folder`, written before the start is timed.
void PrepareStart(const QString& folder)
{
    WriteProfile(folder);
    MakeBackupDue();
}

// Constructs the program on the diary in `folder` (PrepareStart made it ready), runs `painted` at the
// first paint, lets the start-up end and closes the program again. The milliseconds to the paint.
double StartAndPaint(const QString& folder, const std::function<void()>& painted = {})
{
    NoPrompts prompts;
    FixedClock clock;
    CMarluneApp::Options options;
    options.prompts = &prompts;
    options.clock = &clock;
    QElapsedTimer timer;
    timer.start();
    double ms = 0;
    auto app = std::make_unique<CMarluneApp>(options);
    FirstPaintWatch watch(*app, [&] {
        ms = double(timer.nsecsElapsed()) / 1e6;
        if (painted)
            painted();
    });
    if (!app->InitInstance())
        Fail(QStringLiteral("the program did not start on ") + folder);
    watch.Wait();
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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

// One contender's figures, one per measured run.
struct Samples {
    std::vector<double> wall, cpu, residentMb;
};

void ReportRange(benchmark::State& state, const std::string& name, const std::vector<double>& v)
{
    state.counters[name + "_med"] = Median(v);
    state.counters[name + "_min"] = *std::min_element(v.begin(), v.end());
    state.counters[name + "_max"] = *std::max_element(v.begin(), v.end());
}

// Runs `start(index, measured)` for every contender in each iteration, beginning each iteration with
// the next one, so that a drift of the shared machine weighs on all of them alike. Each is started
// once unmeasured first: the files in the page cache, fonts and styles loaded as in a warm start.
template <typename Start>
std::vector<Samples> Alternately(benchmark::State& state, size_t count, Start&& start)
{
    for (size_t i = 0; i < count; ++i)
        start(i, static_cast<Samples*>(nullptr));
    std::vector<Samples> samples(count);
    size_t turn = 0;
    for (auto _ : state) {
        double total = 0;
        for (size_t k = 0; k < count; ++k) {
            const size_t i = (turn + k) % count;
            start(i, &samples[i]);
            total += samples[i].wall.back();
        }
        ++turn;
        state.SetIterationTime(total / 1e3);
    }
    return samples;
}

std::string YearsName(size_t i)
{
    return std::to_string(kYears[i]) + "y";
}

void BM_FirstPaint(benchmark::State& state)
{
    const Diaries& data = Data();
    const std::vector<Samples> samples = Alternately(state, kYears.size(), [&](size_t i, Samples* out) {
        PrepareStart(data.folders[i]);
        const double ms = StartAndPaint(data.folders[i]);
        RequireTodaysBackup(data.folders[i]);
        if (out)
            out->wall.push_back(ms);
    });
    for (size_t i = 0; i < kYears.size(); ++i)
        ReportRange(state, "ms_" + YearsName(i), samples[i].wall);
    state.counters["vs_1year_40"] = Median(samples.back().wall) / Median(samples.front().wall);
}
BENCHMARK(BM_FirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// One whole run of this program as a child (`arguments` choose what it shows); the milliseconds from
// starting it to its report of the first paint, and what it reported.
void RunChild(const QStringList& arguments, Samples& out)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QByteArray line;
    while (!line.contains('\n') && child.waitForReadyRead(kPaintTimeoutMs))
        line += child.readAllStandardOutput();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    child.closeWriteChannel();
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (!child.waitForFinished(kPaintTimeoutMs) || child.exitCode() != 0 || fields.size() != 3 ||
        fields[0] != "painted")
        Fail(QStringLiteral("the child run %1 failed").arg(arguments.join(QLatin1Char(' '))));
    out.wall.push_back(ms);
    out.residentMb.push_back(fields[1].toDouble() / 1024.0);
    out.cpu.push_back(fields[2].toDouble());
}

// Index 0 is the empty window, 1 + i the diary of kYears[i].
void BM_FirstPaintProcess(benchmark::State& state)
{
    const Diaries& data = Data();
    const std::vector<Samples> samples = Alternately(state, 1 + kYears.size(), [&](size_t i, Samples* out) {
        Samples unused;
        if (i == 0) {
            RunChild({QString::fromLatin1(kEmptyChildSwitch)}, out ? *out : unused);
            return;
        }
        PrepareStart(data.folders[i - 1]);
        RunChild({QString::fromLatin1(kChildSwitch), data.folders[i - 1]}, out ? *out : unused);
        RequireTodaysBackup(data.folders[i - 1]);
    });
    const Samples& empty = samples[0];
    ReportRange(state, "ms_empty", empty.wall);
    ReportRange(state, "cpu_ms_empty", empty.cpu);
    state.counters["rss_mb_empty"] = Median(empty.residentMb);
    for (size_t i = 0; i < kYears.size(); ++i) {
        const Samples& s = samples[1 + i];
        const std::string y = YearsName(i);
        ReportRange(state, "ms_" + y, s.wall);
        ReportRange(state, "cpu_ms_" + y, s.cpu);
        state.counters["vs_empty_" + y] = Median(s.wall) / Median(empty.wall);
        state.counters["cpu_vs_empty_" + y] = Median(s.cpu) / Median(empty.cpu);
        state.counters["rss_over_empty_mb_" + y] = Median(s.residentMb) - Median(empty.residentMb);
    }
    const Samples& first = samples[1];
    const Samples& last = samples.back();
    state.counters["vs_1year_40"] = Median(last.wall) / Median(first.wall);
    state.counters["cpu_vs_1year_40"] = Median(last.cpu) / Median(first.cpu);
}
BENCHMARK(BM_FirstPaintProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// What the program's main() does before it makes the application object.
void SetUpApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Talvik"));
    QApplication::setApplicationName(QStringLiteral("Marlune"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/marlune.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.talvik.marlune"));
    LoadQtJapaneseTranslations();
    UseJapaneseFaces();
    DeferStandardIcons();
}

void ReportPaint()
{
    std::printf("painted %ld %.3f\n", ResidentKb(), CpuMs());
    std::fflush(stdout);
}

// The child: one start as the program makes it, "painted RESIDENT-KB CPU-MS" at the first paint.
int RunProgramChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    SetUpApplication();
    StartAndPaint(QString::fromLocal8Bit(argv[2]), ReportPaint);
    return 0;
}

// The baseline child: an empty main window of the program's size, reporting at its first paint.
class CEmptyWindow : public QMainWindow
{
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMainWindow::paintEvent(event);
        if (!m_painted) {
            m_painted = true;
            ReportPaint();
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
    }

private:
    bool m_painted = false;
};

int RunEmptyChild(int argc, char** argv)
{
    QApplication application(argc, argv);
    CEmptyWindow window;
    window.setGeometry(kWindowRect);
    window.show();
    return application.exec();
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says so for every raise() of a window; the run's own failures still show.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (argc == 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunProgramChild(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], kEmptyChildSwitch) == 0)
        return RunEmptyChild(argc, argv);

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
