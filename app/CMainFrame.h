// The main window: menus, accelerators and toolbar, the area of the entry windows, the docking
// sidebar, the tab list, the recent entries and the program-wide timers. It routes commands; the
// work lives with the classes that own it.
#pragma once

#include "app/FrameHooks.h"
#include "app/RecentEntries.h"
#include "app/TabList.h"
#include "app/WebSearch.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class CMarluneApp;
class CStickyNoteTable;
class CPicViewerWnd;
class QDockWidget;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;

class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(CMarluneApp& app);
    ~CMainFrame() override;

    // ---- where the diary windows and the sidebar plug in ----
    void SetDiaryWindows(IDiaryWindows* windows);
    IDiaryWindows& Diaries() const { return *m_diaries; }
    void SetSidebar(ISidebar* sidebar);
    ISidebar& Sidebar() const { return *m_sidebar; }
    // A handler for a command the frame does not do itself (search window, settings dialogs, bulk
    // operations, ...). A hook replaces the frame's own handling of that id.
    void SetCommandHook(int id, std::function<void()> handler);
    // Whether a command is enabled beyond the frame's own rules (search forward only with a text).
    void SetEnabledHook(int id, std::function<bool()> enabled);
    QStackedWidget* EntryArea() const { return m_entryArea; }
    QToolBar* CommandBar() const { return m_cmdBar; }
    QToolBar* FormatBar() const { return m_editBar; }
    QDockWidget* SidebarDock() const { return m_sidebarDock; }

    // ---- state the diary windows keep through the frame ----
    CTabList& Tabs() { return m_tabs; }
    // Captions and widths of every tab (after adding, removing or reordering, or a TAB/WEEKDAY change).
    void RecomputeTabs();
    void AddRecentEntry(const QString& title);
    const CRecentEntries& Recent() const { return m_recent; }
    // Switches between the menu without entries and the menu with entries.
    void EntriesOpenChanged();
    void SetDocumentTitle(const QString& title);
    void SetPreviousActiveDate(const DiaryDate& date) { m_previousActive = date; }
    const DiaryDate& PreviousActiveDate() const { return m_previousActive; }
    // Timer 3: a press on a tab starts it; a second press before it fires is a double press.
    void StartTabPressTimer();
    bool TabPressPending() const;
    bool BlinkPhase() const { return m_blinkPhase; }
    void RestartBlinkTimer();

    // ---- commands ----
    void ExecuteCommand(int id);
    bool IsCommandEnabled(int id) const;
    void SearchWeb(SearchEngine engine, const QString& text);
    // Opens `date` through the diary windows with the wait cursor.
    bool OpenEntry(const DiaryDate& date, bool keepOpen);
    // Attachment `number` of `date`: a picture in the one picture viewer (unless
    // ETC/NOUSE_INTERNAL_PICVIEWER), anything else with the program the desktop associates with it.
    void ShowAttachment(const DiaryDate& date, int number, bool picture);
    // Writes the attachment into a new folder of the temporary folder (removed at exit) and opens it.
    void OpenWithProgram(const DiaryDate& date, int number);
    // The picture viewer, made on first use; null before.
    CPicViewerWnd* PictureViewer() const;

    // ---- start-up and close ----
    void ApplyBarVisibility();
    void HideSidebar();
    // The stored show state is applied once, when the window is first shown.
    void ApplyStoredPlacement();
    // The date dialog's preset (the last date entered there).
    void SetLastDialogDate(const DiaryDate& date) { m_lastDialogDate = date; }

    // ---- sticky notes (MainFrameNotes.cpp) ----
    // A window for every note of the data file; notes shown before are replaced.
    void LoadStickyNotes();
    void HideStickyNotes();
    // After the notes' records or their settings changed elsewhere (settings, migration).
    void RefreshStickyNotes();
    void PlaceStickyNotes();
    bool HasStickyNote(const DiaryDate& date) const;
    void CreateStickyNote(const DiaryDate& date);
    void RemoveStickyNote(const DiaryDate& date);
    CStickyNoteTable& StickyNotes() const { return *m_stickyNotes; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildBars();
    void BuildMenus();
    void BuildAccelerators();
    void PrepareMenu(QMenu* menu);
    void FillRecentMenu();
    void OnBlinkTimer();

    // command handlers (MainFrameCommands.cpp)
    void OpenToday(int offsetDays);
    void OpenByDateDialog();
    void OpenOldestOrNewest(bool oldest);
    void OpenRecent(int slot);
    void ChooseDefaultFont();
    void DataSettingsCommand();
    // The display and other settings dialogs and their apply sequences (SettingsCommands.cpp).
    void DisplaySettingsCommand();
    void OtherSettingsCommand();
    void DockSidebarAtStoredSide();
    void SwitchDataFolder();
    void SecurityCommand();
    void ChangePasswordCommand();
    void ToggleToolbar();
    void ToggleSidebar();
    void ToggleFormatBar();
    void AboutCommand();
    void DonationCommand();
    void ConvertOldCommand();

    CMarluneApp& m_app;
    QPointer<CPicViewerWnd> m_picViewer; // a child of the frame
    void AttachedFilesCommand();
    std::unique_ptr<IDiaryWindows> m_ownDiaries;
    std::unique_ptr<ISidebar> m_ownSidebar;
    IDiaryWindows* m_diaries;
    ISidebar* m_sidebar;
    std::map<int, std::function<void()>> m_hooks;
    std::map<int, std::function<bool()>> m_enabledHooks;
    QStackedWidget* m_entryArea = nullptr;
    QToolBar* m_cmdBar = nullptr;
    QToolBar* m_editBar = nullptr;
    QDockWidget* m_sidebarDock = nullptr;
    QMenu* m_recentMenu = nullptr;
    bool m_menuWithEntries = false;
    CTabList m_tabs;
    CRecentEntries m_recent;
    DiaryDate m_lastDialogDate;
    DiaryDate m_previousActive;
    bool m_inAdjacent = false; // re-entry guard of the oldest/newest commands
    bool m_placementApplied = false;
    bool m_blinkPhase = false;
    QDate m_lastTickToday;
    QTimer* m_blinkTimer;
    QTimer* m_barTimer;
    QTimer* m_tabPressTimer;
    QString m_documentTitle;
    std::unique_ptr<CStickyNoteTable> m_stickyNotes;
};
