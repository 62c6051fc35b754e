// The sidebar plugged into the main frame: the frame's side of ISidebarHost and the frame's
// ISidebar over one CDayBar in the frame's dock. The diary windows are reached only through the
// frame's IDiaryWindows.
#pragma once

#include "app/FrameHooks.h"
#include "holiday/CCheckHoliday.h"
#include "sidebar/ISidebarHost.h"

#include <memory>

class CDayBar;
class CMainFrame;
class CMarluneApp;
struct CAppSettings;

// The sidebar's view of the settings record, and the sidebar's own values written back into it.
SidebarSettings SidebarSettingsOf(const CAppSettings& settings, int dotsPerInch);
void StoreSidebarSettings(const SidebarSettings& sidebar, CAppSettings& settings);

class CSidebarBridge : public ISidebarHost, public ISidebar
{
public:
    CSidebarBridge(CMarluneApp& app, CMainFrame& frame);
    ~CSidebarBridge() override;

    CDayBar* Bar() const { return m_bar.get(); }
    // Puts the dock at the edge DAYBAR/LEFT names.
    void DockAtStoredSide();

    // ---- ISidebar ----
    QWidget* Widget() override;
    void Rebuild() override;
    bool HandleCommand(int id) override;
    void SetBlinkPhase(bool phase) override;
    void TodayChanged() override;
    void FinishFirstDisplay() override;
    bool ExistOnly() const override;
    bool PicturesOnly() const override;
    void DayChanged(const DiaryDate& date, const QString& title, const QString& body,
                    const EntryColours& colours) override;
    void ShowDate(const DiaryDate& date) override;
    void ActiveEntryChanged() override;
    void ReloadSettings() override;

    // ---- ISidebarHost ----
    CDiaryStore& Store() override;
    const CCheckHoliday& Holidays() override { return m_holidays; }
    SidebarSettings Settings() const override;
    void SidebarSettingsChanged(const SidebarSettings& settings) override;
    QDate LogicalToday() const override;
    DiaryDate ActiveDate() const override;
    bool OpenDiary(const DiaryDate& date, bool keepOpen) override;
    void DeleteEntry(const DiaryDate& date) override;
    void RunFrameCommand(int command) override;
    void ShowOnThisDay(const DiaryDate& date) override;
    bool HasStickyNote(const DiaryDate& date) override;
    void CreateStickyNote(const DiaryDate& date) override;
    void RemoveStickyNote(const DiaryDate& date) override;
    bool ChooseColours(const DiaryDate& date, EntryColours* colours) override;
    void EntryColoursChanged(const DiaryDate& date, const EntryColours& colours) override;
    void AttachmentCommand(int command, const DiaryDate& date, int number) override;
    QString TemporaryFolder() override;
    void ShowMessage(int stringId, MsgIcon icon = MsgIcon::Warning) override;

private:
    CMarluneApp& m_app;
    CMainFrame& m_frame;
    CCheckHoliday m_holidays;
    // In the frame's dock; the bridges go before the frame, so the bar is ours to delete.
    std::unique_ptr<CDayBar> m_bar;
};
