#include "app/CMarluneApp.h"

#include "app/CDataFileDlg.h"
#include "app/CDonationMsgDlg.h"
#include "app/CMainFrame.h"
#include "app/CPasswordDlg.h"
#include "app/CProgressWnd.h"
#include "app/CSealDialogs.h"
#include "app/DiaryBridge.h"
#include "app/HistoryBridge.h"
#include "app/PasswordCheck.h"
#include "app/SearchBridge.h"
#include "app/SidebarBridge.h"
#include "app/WholeFileCommands.h"
#include "platform/CSingleInstance.h"
#include "platform/CTerminationWatch.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"
#include "store/FileKey.h"
#include "store/WholeFileOps.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QTimer>
#include <QWindow>

// The icons live in the library; a static library's resources are registered by hand.
static void InitResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace
{
// The wait cursor and the busy counter for the length of the start-up sequence, on every way out.
class BusyScope
{
public:
    explicit BusyScope(int& counter) : m_counter(counter)
    {
        ++m_counter;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope()
    {
        QApplication::restoreOverrideCursor();
        --m_counter;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& m_counter;
};

constexpr int kMaxPasswordAttempts = 3;
constexpr int kVersionMajor = 4, kVersionMinor = 70;
constexpr int kDonationDelayDays = 90;
constexpr int kNeverDonation = 99999999;

int DateNumber(const QDate& d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

// Runs `work` (queued, in `context`) once `window` is exposed: the expose paints the window at once,
// so the work comes after that first paint.
class CAfterFirstExpose : public QObject
{
public:
    CAfterFirstExpose(QWindow* window, QObject* context, std::function<void()> work)
        : QObject(window), m_context(context), m_work(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && m_work) {
            watched->removeEventFilter(this);
            if (m_context)
                QTimer::singleShot(0, m_context, std::move(m_work));
            m_work = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_work;
};

WindowEdges WorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? EdgesOf(screen->availableGeometry()) : WindowEdges{0, 0, 1280, 800};
}
} // namespace

CMarluneApp::CMarluneApp() : CMarluneApp(Options()) {}

CMarluneApp::CMarluneApp(Options options)
    : m_options(std::move(options)),
      m_ownPrompts(m_options.prompts ? nullptr : std::make_unique<CMessageBoxPrompts>()),
      m_prompts(m_options.prompts ? m_options.prompts : m_ownPrompts.get()),
      m_ownClock(m_options.clock ? nullptr : std::make_unique<CSystemClock>()),
      m_clock(m_options.clock ? m_options.clock : m_ownClock.get()),
      m_ownBackend(m_options.settings ? nullptr : std::make_unique<CQSettingsBackend>()),
      m_backend(m_options.settings ? m_options.settings : m_ownBackend.get()), m_storeUi(*m_prompts),
      m_store(&m_storeUi)
{
    InitResources();
    m_storeUi.SetChooseDataLocation(
        [this] { return ShowDataSettings(*m_prompts, m_settings, true, m_frame.get()); });
    m_storeUi.SetAskPassphrase([this](int stringId, const QStringList& args) -> std::optional<QString> {
        CPassphraseDlg dialog(FormatMessage(stringId, args), m_frame.get());
        if (m_prompts->Run(dialog) != QDialog::Accepted || dialog.Passphrase().isEmpty())
            return std::nullopt;
        return dialog.Passphrase();
    });
    // The screen's resolution is read once; every size of the program is scaled with it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        SetScreenResolution(int(screen->logicalDotsPerInchY()));
}

CMarluneApp::~CMarluneApp()
{
    m_store.Close();
}

CProgressWnd& CMarluneApp::Progress()
{
    if (!m_progress)
        m_progress = std::make_unique<CProgressWnd>(m_frame.get());
    return *m_progress;
}

QDate CMarluneApp::GetLogicalToday() const
{
    return LogicalToday(m_clock->Now(), m_settings.todayRange);
}

QString CMarluneApp::DataFilePath() const
{
    return ::DataFilePath(m_dataFolder);
}

bool CMarluneApp::InitInstance()
{
    if (!m_options.instanceName.isEmpty()) {
        m_instance = std::make_unique<CSingleInstance>(m_options.instanceName);
        if (!m_instance->Acquire())
            return false; // the running copy comes to the front; this one ends without a word
        connect(m_instance.get(), &CSingleInstance::activationRequested, this, [this] {
            if (!m_frame)
                return;
            if (m_frame->isMinimized())
                m_frame->showNormal();
            m_frame->show();
            m_frame->raise();
            m_frame->activateWindow();
        });
    }

    m_settings = LoadSettings(*m_backend, WorkArea(), ScreenResolution());
    m_settingsLoaded = true;
    ScheduleDonationDate();
    m_settings.versionMajor = kVersionMajor;
    m_settings.versionMinor = kVersionMinor;
    // Sticky-note transparency needs a compositing window system; Qt provides it where it exists.
    m_frame = std::make_unique<CMainFrame>(*this);
    // The end of the session and a termination signal end the run as a close would, not mid-edit.
    m_termination = std::make_unique<CTerminationWatch>();
    connect(m_termination.get(), &CTerminationWatch::terminationRequested, this, [this] { EndProgram(); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(
            gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndProgram(); },
            Qt::DirectConnection);
    m_diaryBridge = std::make_unique<CDiaryBridge>(*this, *m_frame);
    m_sidebarBridge = std::make_unique<CSidebarBridge>(*this, *m_frame);
    m_searchBridge = std::make_unique<CSearchBridge>(*this, *m_frame);
    m_historyBridge = std::make_unique<CHistoryBridge>(*this, *m_frame, *m_sidebarBridge);
    // The databases of the oldest versions go through the converter; the data files after them are
    // taken in by the store.
    SetOlderDataMigrator([this](int index, const QString& path) {
        return index < kFirstOlderDataFile ? MigrateOldDatabaseFile(*this, path)
                                           : MigrateOlderDataAt(*this, index, path);
    });
    m_frame->setGeometry(
        RectOf({m_settings.posLeft, m_settings.posTop, m_settings.posRight, m_settings.posBottom}));
    m_frame->show();
    m_firstDisplayPending = true;
    const bool started = RunPostFrameStartup();
    m_firstDisplayPending = false;
    if (!started)
        return false;
    if (!m_yearShown)
        m_frame->Sidebar().FinishFirstDisplay();
    return true;
}

void CMarluneApp::ScheduleDonationDate()
{
    const bool sameVersion =
        m_settings.versionMajor == kVersionMajor && m_settings.versionMinor == kVersionMinor;
    bool ok = false;
    const int stored = m_settings.nextDonationMsg.toInt(&ok);
    if (sameVersion && m_settings.nextDonationMsg != QStringLiteral("00000000") && ok &&
        m_settings.nextDonationMsg.size() == 8)
        m_nextDonation = stored;
    else
        m_nextDonation = DateNumber(m_clock->Now().date().addDays(kDonationDelayDays));
}

bool CMarluneApp::RunPostFrameStartup()
{
    BusyScope busy(m_busy);
    return CStartupSequence(*this, *m_prompts, *m_clock).Run();
}

void CMarluneApp::BeginAttempt()
{
    ++m_notesRun; // a creation still waiting for the first paint is dropped
    if (m_notes)
        m_notes->DestroyAll();
    m_yearShown = m_todayOpened = m_weatherRead = false;
    m_frame->HideSidebar();
    m_store.SetKey(FileKey(KeyPhrase(
        m_backend->ReadString(QStringLiteral("STORE"), QStringLiteral("FILE_KEY_PHRASE"), {}).toLatin1())));
}

StepOutcome CMarluneApp::FindDataFolder()
{
    const int r = ResolveDataFolder();
    return r == Done ? StepOutcome::Done : r == Retry ? StepOutcome::Retry : StepOutcome::Fail;
}

StepOutcome CMarluneApp::CheckDataFileAtStart()
{
    const int r = CheckDataFile();
    return r == Done ? StepOutcome::Done : r == Retry ? StepOutcome::Retry : StepOutcome::Fail;
}

bool CMarluneApp::RecoverStore()
{
    return m_store.Recover();
}

bool CMarluneApp::RunBackup()
{
    // The window shows the diary at once, today's entry included, and paints when the progress window
    // opens; the day's copy runs after that under the progress window, with the store kept open (it
    // holds the file, so nothing changes it during the copy) and the other windows refusing input.
    m_frame->ApplyBarVisibility();
    m_frame->Sidebar().FinishFirstDisplay(); // reads the shown year afresh
    m_yearShown = m_firstDisplayPending;
    OpenTodayBeforeBackup();
    return RunAutomaticBackup(*this);
}

void CMarluneApp::OpenTodayBeforeBackup()
{
    // Older data taken in after the backup would replace what the entry shows, and a file whose
    // plain-text mode is still to be asked opens the entry only once it is answered.
    if (!m_firstDisplayPending || !m_settings.todayOpen || m_plainTextMode == 0)
        return;
    const QDir folder(m_dataFolder);
    for (const QString& name : OlderDataFileNames())
        if (folder.exists(name))
            return;
    // The entry's head offers the weather choices; a missing list is written after the backup.
    m_weather = m_store.WeatherChoices();
    m_weatherRead = true;
    m_todayOpened = m_frame->OpenEntry(ToDiaryDate(GetLogicalToday()), true);
}

bool CMarluneApp::FinishStartup()
{
    // A backup or an older file's intake closed the store and could not open it again.
    if (!m_store.IsOpen() && !ReopenStore(m_store))
        return false;
    AskPlainTextMode();

    if (m_notes)
        CreateStickyNotes();
    // The first run ends with the sidebar moving to today, which reads the year anyway.
    if (!m_firstDisplayPending)
        m_frame->Sidebar().Rebuild();
    LoadWeatherChoices();
    if (m_settings.todayOpen && !m_todayOpened)
        QTimer::singleShot(0, this, [this] {
            if (m_frame)
                m_frame->OpenEntry(ToDiaryDate(GetLogicalToday()), true);
        });
    // After today's entry is open, so the window stands over it.
    QTimer::singleShot(0, this, [this] {
        if (m_historyBridge)
            m_historyBridge->ShowAtStart();
    });
    // ETC/IMEENABLE: input methods cannot be switched on from a program under Qt; they follow the
    // user's desktop, and the edits that must not use one say so themselves.
    m_frame->ApplyBarVisibility();
    return true;
}

void CMarluneApp::CreateStickyNotes()
{
    // A hundred note windows take as long to make as the rest of the main window: when it has not
    // been shown yet, they follow its first paint instead of holding it up.
    const int run = ++m_notesRun;
    QWindow* window = m_frame->windowHandle();
    if (!window || window->isExposed()) {
        m_notes->CreateAll();
        return;
    }
    new CAfterFirstExpose(window, this, [this, run] {
        if (run == m_notesRun && m_notes)
            m_notes->CreateAll();
    });
}

int CMarluneApp::ResolveDataFolder()
{
    if (m_settings.fileLocationDefault) {
        const QString folder = DefaultDataFolder();
        if (!EnsureDataFolder(folder, m_storeUi))
            return Fail;
        m_dataFolder = folder;
        return Done;
    }
    if (QFileInfo(m_settings.fileLocation).isDir()) {
        m_dataFolder = m_settings.fileLocation;
        return Done;
    }
    m_prompts->Message(Str::DataLocationInvalid, MsgIcon::Warning);
    return ShowDataSettings(*m_prompts, m_settings, true, m_frame.get()) ? Retry : Fail;
}

int CMarluneApp::CheckDataFile()
{
    StartupCheck check;
    check.folder = m_dataFolder;
    check.folderChosenByUser = !m_settings.fileLocationDefault;
    const QDir folder(m_dataFolder);
    for (const QString& name : OlderDataFileNames())
        check.folderHoldsOlderData = check.folderHoldsOlderData || folder.exists(name);
    check.backupPath = NewestBackupPath(*this);
    const int r = OpenDataFileAtStartup(m_store, check, m_storeUi);
    return r == StartupOpened ? Done : r == StartupRetry ? Retry : Fail;
}

bool CMarluneApp::OpenStoreAndReadHeader()
{
    // The check of the data file leaves a valid file open; it is not walked a second time.
    const bool open = m_store.IsOpen() && m_store.Path() == DataFilePath();
    m_store.SetPath(DataFilePath());
    if (!open && m_store.Open() != CDiaryStore::Opened)
        return false;
    m_password = m_store.GetPassword();
    m_skipEnter = m_store.GetSkipEnter();
    m_plainTextMode = !m_store.PlainTextModeChosen() ? 0 : m_store.GetPlainTextMode() ? 1 : 2;
    if (m_plainTextMode == 1)
        m_settings.editbarVisible = 0;
    return true;
}

bool CMarluneApp::AskStartupPassword()
{
    // "日記データの設定" in the prompt may move the run to another data file; the prompt then
    // expects that file's password. When the other file cannot be used, the run goes on with the one
    // it had (its settings, folder and open store), as if the button had not been pressed.
    auto switchDataFile = [this]() -> std::optional<QString> {
        const CAppSettings settingsBefore = m_settings;
        const QString folderBefore = m_dataFolder;
        if (!ShowDataSettings(*m_prompts, m_settings, true, m_frame.get()))
            return std::nullopt;
        if (ResolveDataFolder() == Done && CheckDataFile() == Done && OpenStoreAndReadHeader())
            return m_password;
        m_settings = settingsBefore;
        m_dataFolder = folderBefore;
        OpenStoreAndReadHeader();
        return std::nullopt;
    };
    for (int attempt = 1; attempt <= kMaxPasswordAttempts; ++attempt) {
        CPasswordDlg dialog(m_frame.get());
        // Once the first prompt of the run is passed, the prompt of a re-run (after the data
        // location changed) offers no way to yet another data file.
        dialog.SetStartup(m_password, m_skipEnter,
                          m_passwordPassed ? CPasswordDlg::SwitchDataFile() : switchDataFile);
        if (m_prompts->Run(dialog) != QDialog::Accepted)
            return false;
        // The run never goes on without a data file (the previous one may have gone meanwhile).
        if (!m_store.IsOpen())
            return false;
        if (dialog.NoPasswordNeeded() || PasswordsEqual(dialog.Result(), m_password))
            return true;
        m_prompts->Message(Str::WrongPassword, MsgIcon::Warning);
    }
    return false;
}

void CMarluneApp::ShowDonation()
{
    CDonationMsgDlg dialog(*m_prompts, true, m_frame.get());
    if (m_prompts->Run(dialog) != CDonationMsgDlg::Later)
        m_nextDonation = kNeverDonation;
}

void CMarluneApp::OfferOlderData()
{
    OfferOlderDataIn(m_dataFolder);
}

bool CMarluneApp::OfferOlderDataIn(const QString& folderPath)
{
    if (!m_migrator)
        return false; // nothing can take older data in; it stays where it is for a later run
    const QDir folder(folderPath);
    const QStringList& names = OlderDataFileNames();
    bool migrated = false;
    for (int index = 0; index < names.size(); ++index) {
        if (!folder.exists(names[index]))
            continue;
        if (m_prompts->Ask(Str::OlderDataFound, MsgIcon::Warning, false, false, {names[index]}) !=
            Answer::Yes)
            continue;
        if (!m_migrator(index, folder.filePath(names[index]))) {
            m_prompts->Message(Str::MigrationFailed, MsgIcon::Warning);
            break;
        }
        migrated = true;
        m_frame->Sidebar().Rebuild();
    }
    return migrated;
}

void CMarluneApp::AskPlainTextMode()
{
    if (m_plainTextMode != 0 || m_store.IsReadOnly())
        return;
    switch (m_prompts->Ask(Str::AskPlainTextMode, MsgIcon::Warning, true)) {
    case Answer::Yes:
        m_store.SetPlainTextMode(true);
        // The running program follows at once, as it would after reading the header.
        m_plainTextMode = 1;
        m_settings.editbarVisible = 0;
        break;
    case Answer::No:
        m_store.SetPlainTextMode(false);
        m_plainTextMode = 2;
        break;
    case Answer::Cancel:
        break; // asked again at the next start
    }
}

void CMarluneApp::LoadWeatherChoices()
{
    // A file without a list gets the defaults written once; when that fails (the store said why),
    // the defaults are offered all the same and the next start tries again.
    if (m_store.CanWrite() && !m_store.HasWeatherList() &&
        !m_store.WriteWeatherList(CDiaryStore::DefaultWeatherChoices()))
        qWarning("the weather list could not be written");
    // Read before the backup, the list is the same now: the one written is the defaults read then.
    if (!m_weatherRead)
        m_weather = m_store.WeatherChoices();
    m_weatherRead = false;
}

bool CMarluneApp::CloseFrame()
{
    m_tempFiles.DeleteAll(*m_prompts, m_frame.get());
    m_frame->Diaries().CloseAll();
    const bool minimized = m_frame->isMinimized();
    // Minimised, the restored rectangle is what the next start should show.
    const QRect rect = minimized ? m_frame->normalGeometry() : m_frame->geometry();
    if (!rect.isValid()) {
        m_prompts->Message(Str::WindowPlacementFailed, MsgIcon::Warning);
        return false;
    }
    const WindowEdges edges = EdgesOf(rect);
    m_settings.posLeft = edges.left;
    m_settings.posTop = edges.top;
    m_settings.posRight = edges.right;
    m_settings.posBottom = edges.bottom;
    m_settings.winStat = minimized                ? QStringLiteral("MINIMIZE")
                         : m_frame->isMaximized() ? QStringLiteral("MAXIMIZE")
                                                  : QStringLiteral("NORMAL");
    if (m_frame->SidebarDock()->widget())
        m_settings.daybarWidth = m_frame->SidebarDock()->width();
    m_settings.daybarExistOnly = m_frame->Sidebar().ExistOnly();
    if (auto* profile = dynamic_cast<CQSettingsBackend*>(m_backend))
        profile->Settings().setValue(QStringLiteral("ToolBox/State"), m_frame->saveState());
    return true;
}

void CMarluneApp::EndProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    if (m_frame && m_frame->isVisible()) {
        CloseFrame(); // the program ends even when the placement cannot be read
        m_frame->hide();
    }
    QCoreApplication::exit(0);
}

int CMarluneApp::ExitInstance()
{
    ++m_notesRun;
    if (m_frame && m_notes)
        m_notes->DestroyAll();
    if (m_instance)
        m_instance->Release();
    if (m_settingsLoaded) {
        m_settings.nextDonationMsg = QString::number(m_nextDonation).rightJustified(8, QLatin1Char('0'));
        m_settings.recentEntries = m_frame ? m_frame->Recent().Slots() : m_settings.recentEntries;
        if (m_searchBridge)
            m_searchBridge->ConditionsChanged();
        SaveSettings(m_settings, *m_backend);
        if (auto* profile = dynamic_cast<CQSettingsBackend*>(m_backend))
            profile->Sync();
    }
    m_store.Close();
    return 0;
}
