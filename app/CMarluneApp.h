// The application object: owns the whole run. Start-up makes sure only one copy runs, loads the
// settings, creates the main frame, finds and opens the data file, asks for the password, backs up
// and offers older data; shut-down stores the window and writes the settings.
#pragma once

#include "app/AppSettings.h"
#include "app/AppStoreUi.h"
#include "app/Clock.h"
#include "app/FrameHooks.h"
#include "app/StartupSequence.h"
#include "app/TempFiles.h"
#include "app/UserPrompts.h"
#include "store/CDiaryStore.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class CDiaryBridge;
class CHistoryBridge;
class CMainFrame;
class CProgressWnd;
class CSearchBridge;
class CSidebarBridge;
class CSingleInstance;
class CTerminationWatch;
class QCloseEvent;

class CMarluneApp : public QObject, private IStartupSteps
{
    Q_OBJECT
public:
    // Everything the run takes from outside; the tests replace any of it.
    struct Options {
        QString instanceName = QStringLiteral("Marlune"); // empty: no single-instance check
        IUserPrompts* prompts = nullptr;                  // null: real message boxes
        IClock* clock = nullptr;                          // null: the system clock
        ISettingsBackend* settings = nullptr;             // null: the user's profile
    };

    CMarluneApp();
    explicit CMarluneApp(Options options);
    ~CMarluneApp() override;

    // False ends the program at once (another copy runs, or the data could not be opened).
    bool InitInstance();
    // Writes the settings back; the program's exit code.
    int ExitInstance();

    // The date that counts as today: before ETC/TODAYRANGE o'clock, still yesterday.
    QDate GetLogicalToday() const;
    const IClock& Clock() const { return *m_clock; }

    CAppSettings& Settings() { return m_settings; }
    IUserPrompts& Prompts() { return *m_prompts; }
    CAppStoreUi& StoreUi() { return m_storeUi; }
    CDiaryStore& Store() { return m_store; }
    CMainFrame* Frame() const { return m_frame.get(); }
    CDiaryBridge* DiaryWindows() const { return m_diaryBridge.get(); }
    CSidebarBridge* SidebarWindow() const { return m_sidebarBridge.get(); }
    CSearchBridge* Search() const { return m_searchBridge.get(); }
    CHistoryBridge* History() const { return m_historyBridge.get(); }
    CProgressWnd& Progress();
    CTempFiles& TempFiles() { return m_tempFiles; }
    const QString& DataFolder() const { return m_dataFolder; }
    QString DataFilePath() const;
    bool IsReadOnly() const { return m_store.IsReadOnly(); }
    bool PlainTextMode() const { return m_plainTextMode == 1; }
    bool SkipEnter() const { return m_skipEnter; }
    void SetSkipEnter(bool on) { m_skipEnter = on; }
    const QStringList& WeatherChoices() const { return m_weather; }
    void SetWeatherChoices(const QStringList& choices) { m_weather = choices; }
    // Year × 10000 + month × 100 + day of the next donation request; 99999999 never.
    int NextDonationDate() const { return m_nextDonation; }
    bool IsStartingUp() const { return m_busy > 0; }
    bool StartupPasswordPassed() const { return m_passwordPassed; }

    // The sequence after the frame exists: data folder, data file, password, backup, older data.
    // Run again after the data location changed; false means the program must end.
    bool RunPostFrameStartup();
    // Ends the program from within the run (a failed re-run of the start-up sequence, the session
    // ending, SIGTERM or SIGHUP) with the steps of a normal close: modified entries saved,
    // temporary files removed, the window placement kept.
    void EndProgram();

    // ---- hooks of the later parts ----
    void SetStickyNotes(IStickyNotes* notes) { m_notes = notes; }
    IStickyNotes* StickyNotes() const { return m_notes; }
    // Takes older data of version index 0-10 (see OlderDataFileNames) into the data file.
    using OlderDataMigrator = std::function<bool(int versionIndex, const QString& path)>;
    void SetOlderDataMigrator(OlderDataMigrator migrator) { m_migrator = std::move(migrator); }

    // Offers each older data file found in `folder` (string 149) and migrates the accepted ones;
    // stops at the first failure (string 150). True when anything was migrated.
    bool OfferOlderDataIn(const QString& folder);

    // The main window's close request: temporary files, entries, placement. False keeps it open.
    bool CloseFrame();

private:
    // ---- the steps of the start-up sequence ----
    void BeginAttempt() override;
    StepOutcome FindDataFolder() override;
    StepOutcome CheckDataFileAtStart() override;
    int DonationDue() const override { return m_nextDonation; }
    void ShowDonation() override;
    bool OpenStore() override { return OpenStoreAndReadHeader(); }
    bool HasPassword() const override { return !m_password.isEmpty(); }
    bool AskPassword() override { return AskStartupPassword(); }
    void PasswordPassed() override { m_passwordPassed = true; }
    bool CanWrite() const override { return !m_store.IsReadOnly(); }
    bool RecoverStore() override;
    bool AutomaticBackupOn() const override { return m_settings.backupAuto; }
    bool RunBackup() override;
    void OfferOlderDataFiles() override { OfferOlderData(); }
    bool FinishStartup() override;

    enum StepResult { Fail = 0, Done = 1, Retry = 2 };
    int ResolveDataFolder();
    int CheckDataFile();
    bool AskStartupPassword();
    bool OpenStoreAndReadHeader();
    void OfferOlderData();
    void AskPlainTextMode();
    void CreateStickyNotes();
    void LoadWeatherChoices();
    void OpenTodayBeforeBackup();
    void ScheduleDonationDate();

    Options m_options;
    std::unique_ptr<IUserPrompts> m_ownPrompts;
    IUserPrompts* m_prompts;
    std::unique_ptr<IClock> m_ownClock;
    IClock* m_clock;
    std::unique_ptr<ISettingsBackend> m_ownBackend;
    ISettingsBackend* m_backend;
    std::unique_ptr<CSingleInstance> m_instance;
    std::unique_ptr<CTerminationWatch> m_termination;
    CAppStoreUi m_storeUi;
    CDiaryStore m_store;
    CAppSettings m_settings;
    bool m_settingsLoaded = false;
    std::unique_ptr<CMainFrame> m_frame;
    // After the frame, so they are gone before it: their windows live in the frame's widgets.
    std::unique_ptr<CDiaryBridge> m_diaryBridge;
    std::unique_ptr<CSidebarBridge> m_sidebarBridge;
    std::unique_ptr<CSearchBridge> m_searchBridge;
    std::unique_ptr<CHistoryBridge> m_historyBridge;
    std::unique_ptr<CProgressWnd> m_progress;
    CTempFiles m_tempFiles;
    IStickyNotes* m_notes = nullptr;
    int m_notesRun = 0; // counts the creations of the notes; a waiting one that is not the last is dropped
    OlderDataMigrator m_migrator;
    QString m_dataFolder;
    int m_busy = 0;
    int m_plainTextMode = 0;
    bool m_skipEnter = true;
    bool m_passwordPassed = false;
    bool m_ending = false;
    bool m_firstDisplayPending = false; // the first run of the sequence, before the sidebar's first display
    bool m_yearShown = false;           // the sidebar read the shown year ahead of the day's backup
    bool m_todayOpened = false;         // today's entry was opened ahead of the day's backup
    bool m_weatherRead = false;
    QString m_password;
    QStringList m_weather;
    int m_nextDonation = 99999999;
};
