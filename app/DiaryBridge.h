// The diary windows plugged into the main frame: the frame's side of IDiaryHost and the frame's
// IDiaryWindows over one CDiaryManager, with the toolbar and the format bar of the diary library.
// The sidebar is reached only through the frame's ISidebar.
#pragma once

#include "app/FrameHooks.h"
#include "diary/IDiaryHost.h"

#include <memory>

class CCmdBar;
class CDiaryManager;
class CEditBar;
class CMainFrame;
class CMarluneApp;
struct CAppSettings;

// The diary windows' view of the settings record.
DiarySettings DiarySettingsOf(const CAppSettings& settings);

// One object takes both roles, so the frame and the manager need not know each other's classes:
// the frame sees IDiaryWindows, the manager IDiaryHost. EntriesOpenChanged and ShowFrame report
// from the manager to the frame, while ColoursChanged, AttachmentsChanged and
// DisplaySettingsChanged bring changes made elsewhere to the open entries.
class CDiaryBridge : public IDiaryHost, public IDiaryWindows
{
public:
    // Both arguments are kept as references and must outlive the bridge. The constructor also
    // registers the bridge with the frame.
    CDiaryBridge(CMarluneApp& app, CMainFrame& frame);
    // Defined in the .cpp file, where CDiaryManager is a complete type, as the unique_ptr needs to
    // delete it.
    ~CDiaryBridge() override;

    CDiaryManager& Manager() const { return *m_manager; }

    // ---- IDiaryWindows ----
    bool OpenDiary(const DiaryDate& date, bool keepOpen) override;
    int OpenCount() const override;
    void CloseAll() override;
    bool HandleCommand(int id) override;
    void SetBlinkPhase(bool phase) override;
    void UpdateBars() override;
    // All zeros when no entry is active.
    DiaryDate ActiveDate() const override;
    void DeleteDiary(const DiaryDate& date) override;
    void ColoursChanged(const DiaryDate& date, const EntryColours& colours) override;
    void DisplaySettingsChanged() override;
    void AttachmentsChanged(const DiaryDate& date) override;
    void SaveAllModified() override;

    // ---- IDiaryHost ----
    CDiaryStore& Store() override;
    // Valid until the next call, which refills the same structure.
    const DiarySettings& Settings() const override;
    void SetSelectedColor(uint32_t colorRef) override;
    QDateTime Now() const override;
    bool BlinkPhase() const override;

    int TabCount() const override;
    DiaryTab Tab(int index) const override;
    int CurrentTab() const override;
    void SetCurrentTab(int index) override;
    int FirstVisibleTab() const override;
    void SetFirstVisibleTab(int index) override;
    // False when the frame refused the tab.
    bool AddTab(const DiaryDate& date, bool pinned) override;
    void RemoveTab(int index) override;
    void MoveTab(int from, int to) override;
    void SetTabPinned(int index, bool pinned) override;
    void SetTabDate(int index, const DiaryDate& date) override;
    void StartTabPressTimer() override;
    bool TabPressPending() const override;

    QWidget* FrameParent() override;
    void ShowFrame(QWidget* frame) override;
    void EntriesOpenChanged(bool anyOpen) override;
    void SetPreviousActiveDate(const DiaryDate& date) override;

    void AddRecentEntry(const QString& title) override;
    void RefreshDay(const DiaryDate& date, const QString& title, const QString& body,
                    const EntryColours& colours) override;
    void RebuildDayList() override;
    bool HasStickyNote(const DiaryDate& date) const override;
    void RemoveStickyNote(const DiaryDate& date) override;
    void EntryCommand(int id, const DiaryDate& date) override;
    void ShowAttachment(const DiaryDate& date, int number, bool picture) override;
    void OpenUrl(const QUrl& url) override;
    void SearchWeb(int engine, const QString& text) override;
    bool SearchTextEmpty() const override;
    bool EntriesOnlyFilter() const override;
    bool PicturesOnlyFilter() const override;

    QString TemporaryFolder() override;
    void OpenWithProgram(const DiaryDate& date, int number) override;
    void SetAttachFolder(bool save, const QString& folder) override;
    // An empty string means that nothing was chosen.
    QString ChooseFile(bool save, const QString& title, const QString& start,
                       const QStringList& filters) override;

    void ShowMessage(int stringId, MsgIcon icon, const QStringList& args = {}) override;
    AskAnswer Ask(int stringId, AskButtons buttons, MsgIcon icon, const QStringList& args = {}) override;
    int ExecDialog(QDialog& dialog) override;

private:
    CMarluneApp& m_app;
    CMainFrame& m_frame;
    // Mutable because Settings() is const yet refills it at each call.
    mutable DiarySettings m_settings;
    // Declared after the references and the settings, which are therefore ready when the manager
    // is constructed with this bridge as its host. Moving it above them would let the manager call
    // into members not yet initialised.
    std::unique_ptr<CDiaryManager> m_manager;
    CCmdBar* m_cmdBar;   // owned by the frame's toolbar
    CEditBar* m_editBar; // owned by the frame's format bar
};
