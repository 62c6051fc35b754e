/*
 * Stands between the day bar and the main frame and passes calls both ways: the frame's notices go
 * to the bar, and the bar's requests go to the frame, its diary windows, the store or the prompts.
 * The settings record is what both sides share: the bar gets a converted copy through Settings()
 * and hands its changes back through SidebarSettingsChanged. Colour choices and attachment
 * commands are worked out here rather than just passed on.
 */
#include "app/SidebarBridge.h"

#include "app/AppSettings.h"
#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/Dpi.h"
#include "app/HistoryBridge.h"
#include "app/TempFiles.h"
#include "diary/AttachmentOrder.h"
#include "diary/CColorSettingDlg.h"
#include "platform/AttachmentMime.h"
#include "sidebar/CDayBar.h"
#include "store/CDiaryStore.h"
#include "store/Pictures.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDockWidget>
#include <QMimeData>
#include <algorithm>

// The resolution is not part of the settings record, so the caller supplies it. The record keeps
// its switches as numbers, and any nonzero value counts as on.
SidebarSettings SidebarSettingsOf(const CAppSettings& s, int dotsPerInch)
{
    SidebarSettings b;
    b.dotsPerInch = dotsPerInch;
    b.width = s.daybarWidth;
    b.dockedLeft = s.daybarLeft != 0;
    b.calendarOn = s.calenderDisp != 0;
    b.entriesOnly = s.daybarExistOnly != 0;
    b.picturesOnly = s.daybarPictureOnly != 0;
    b.showThumbnails = s.dispThumbnail != 0;
    b.colourScheme = s.styleColor;
    b.textInSidebar = s.textInSidebar != 0;
    b.saturdayColour = s.enableSaturdayColor != 0;
    b.noInternalViewer = s.noUseInternalPicViewer != 0;
    b.defaultColours = {uint32_t(s.titleColor32), s.titleBackcolSpec != 0, uint32_t(s.titleBackColor),
                        uint8_t(s.titleBlink), false};
    return b;
}

// The colour scheme, the thumbnail choice and the title colours are left out on purpose of this
// copy back, so an older set of values held by the bar cannot overwrite them.
void StoreSidebarSettings(const SidebarSettings& b, CAppSettings& s)
{
    s.daybarWidth = b.width;
    s.daybarLeft = b.dockedLeft;
    s.calenderDisp = b.calendarOn;
    s.daybarExistOnly = b.entriesOnly;
    s.daybarPictureOnly = b.picturesOnly;
}

CSidebarBridge::CSidebarBridge(CMarluneApp& app, CMainFrame& frame) : m_app(app), m_frame(frame)
{
    m_holidays.Load(CCheckHoliday::ProgramFolderPath()); // without the file: no holidays shown
    // The bar gets this object as its host, so the holidays are loaded before it is made.
    // SetSidebar comes last, when Widget() has a bar to return.
    m_bar = std::make_unique<CDayBar>(*this);
    frame.SetSidebar(this);
}

// This body runs before the members are destroyed, so the frame lets go of the bridge while the
// bar still exists.
CSidebarBridge::~CSidebarBridge()
{
    m_frame.SetSidebar(nullptr);
}

void CSidebarBridge::DockAtStoredSide()
{
    QDockWidget* dock = m_frame.SidebarDock();
    const auto area = m_app.Settings().daybarLeft ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea;
    if (m_frame.dockWidgetArea(dock) == area)
        return;
    // Read before the removal, which hides the dock, and restored afterwards, so that a closed
    // sidebar stays closed when it changes sides.
    const bool visible = !dock->isHidden();
    m_frame.removeDockWidget(dock);
    m_frame.addDockWidget(area, dock);
    dock->setVisible(visible);
}

// ---- ISidebar ----

QWidget* CSidebarBridge::Widget()
{
    return m_bar.get();
}

void CSidebarBridge::Rebuild()
{
    m_bar->Rebuild();
}

bool CSidebarBridge::HandleCommand(int id)
{
    return m_bar->HandleCommand(id);
}

void CSidebarBridge::SetBlinkPhase(bool phase)
{
    m_bar->SetBlinkPhase(phase);
}

void CSidebarBridge::TodayChanged()
{
    m_bar->TodayChanged();
}

// After start-up the day list shows the entry that was opened (today's, normally), not January.
void CSidebarBridge::FinishFirstDisplay()
{
    // A year of 0 means that no entry is active, and the logical today is used instead. A month of
    // 0 becomes January, but a day of 0 is passed on as it is, unlike in ShowDate.
    DiaryDate date = ActiveDate();
    if (date.year == 0) {
        const QDate today = LogicalToday();
        date = {today.year(), today.month(), today.day()};
    }
    m_bar->MoveToDate(date.year, date.month == 0 ? 1 : date.month, date.day);
}

bool CSidebarBridge::ExistOnly() const
{
    return m_bar->EntriesOnly();
}

bool CSidebarBridge::PicturesOnly() const
{
    return m_bar->PicturesOnly();
}

void CSidebarBridge::DayChanged(const DiaryDate& date, const QString& title, const QString& body,
                                const EntryColours& colours)
{
    m_bar->RefreshDay(date, title, body, colours);
}

void CSidebarBridge::ActiveEntryChanged()
{
    m_bar->ActiveEntryChanged();
}

void CSidebarBridge::ShowDate(const DiaryDate& date)
{
    // Missing parts are raised to 1, so 2023/0/0 moves the bar to 1 January 2023.
    m_bar->MoveToDate(date.year, std::max(date.month, 1), std::max(date.day, 1));
}

void CSidebarBridge::ReloadSettings()
{
    m_bar->ReloadSettings();
}

// ---- ISidebarHost ----

CDiaryStore& CSidebarBridge::Store()
{
    return m_app.Store();
}

SidebarSettings CSidebarBridge::Settings() const
{
    // Built afresh at each call, so the result follows the current settings record and screen
    // resolution.
    return SidebarSettingsOf(m_app.Settings(), ScreenResolution());
}

void CSidebarBridge::SidebarSettingsChanged(const SidebarSettings& settings)
{
    // Stored first, because DockAtStoredSide reads the side from the settings record.
    StoreSidebarSettings(settings, m_app.Settings());
    DockAtStoredSide();
}

QDate CSidebarBridge::LogicalToday() const
{
    return m_app.GetLogicalToday();
}

DiaryDate CSidebarBridge::ActiveDate() const
{
    return m_frame.Diaries().ActiveDate();
}

bool CSidebarBridge::OpenDiary(const DiaryDate& date, bool keepOpen)
{
    return m_frame.OpenEntry(date, keepOpen);
}

void CSidebarBridge::DeleteEntry(const DiaryDate& date)
{
    m_frame.Diaries().DeleteDiary(date);
}

void CSidebarBridge::RunFrameCommand(int command)
{
    m_frame.ExecuteCommand(command);
}

bool CSidebarBridge::HasStickyNote(const DiaryDate& date)
{
    return m_frame.HasStickyNote(date);
}

void CSidebarBridge::CreateStickyNote(const DiaryDate& date)
{
    m_frame.CreateStickyNote(date);
}

void CSidebarBridge::RemoveStickyNote(const DiaryDate& date)
{
    m_frame.RemoveStickyNote(date);
}

// `colours` supplies the dialog's starting values and receives the result, so it must not be null.
// On cancel it is left as it was. The date plays no part in the choice.
bool CSidebarBridge::ChooseColours(const DiaryDate&, EntryColours* colours)
{
    IUserPrompts& prompts = m_app.Prompts();
    CColorSettingDlg dialog(
        *colours,
        [&prompts, this](const QColor& initial) {
            QColorDialog picker(initial, &m_frame);
            return prompts.Run(picker) == QDialog::Accepted ? picker.selectedColor() : QColor();
        },
        &m_frame);
    dialog.SetBlinkSource([this] { return m_frame.BlinkPhase(); });
    if (prompts.Run(dialog) != QDialog::Accepted)
        return false;
    // The caller's coloursSet outlives the assignment of the dialog's result; whatever the dialog
    // holds for that flag is discarded.
    const bool set = colours->coloursSet;
    *colours = dialog.Colours();
    colours->coloursSet = set;
    return true;
}

void CSidebarBridge::EntryColoursChanged(const DiaryDate& date, const EntryColours& colours)
{
    m_frame.Diaries().ColoursChanged(date, colours);
}

void CSidebarBridge::AttachmentCommand(int command, const DiaryDate& date, int number)
{
    CDiaryStore& store = m_app.Store();
    // The attachment is looked up anew for each command, and a command for one that no longer
    // exists has no effect.
    const auto found = store.FindAttachment(date, number);
    if (!found)
        return;
    const AttachmentInfo& info = *found;
    const bool picture = IsPictureName(info.name);
    switch (command) {
    case 0: // the double click
        m_frame.ShowAttachment(date, number, picture);
        return;
    case sidebar::cmd::PictureInApp:
        m_frame.OpenWithProgram(date, number);
        return;
    case sidebar::cmd::CopyAttachment: {
        QMimeData* mime = MakeAttachmentMimeData(
            TemporaryFolder(), {{date.year, date.month, date.day, number}},
            [&](const AttachmentRef& r, const QString& folder) {
                return store.ExtractAttachment({r.year, r.month, r.day}, r.number, folder, false, false);
            });
        // The clipboard takes ownership of the object, so it is not deleted here. Without one, the
        // clipboard keeps its present content.
        if (mime)
            QApplication::clipboard()->setMimeData(mime);
        return;
    }
    case sidebar::cmd::CopyPictureLink:
        QApplication::clipboard()->setText(AttachmentLink(date, number, picture));
        return;
    case sidebar::cmd::RotateRight:
    case sidebar::cmd::RotateLeft:
    case sidebar::cmd::Rotate180: {
        // Counted in quarter turns to the right: a left turn is -1 and a half turn 2.
        const int quarters = command == sidebar::cmd::RotateRight  ? 1
                             : command == sidebar::cmd::RotateLeft ? -1
                                                                   : 2;
        // After a successful turn both the diary windows and the bar are refreshed, since either
        // may be showing the picture; after a failed one nothing is.
        if (store.TurnAttachment(date, number, quarters)) {
            m_frame.Diaries().AttachmentsChanged(date);
            m_bar->Rebuild();
        }
        return;
    }
    default:
        return;
    }
}

QString CSidebarBridge::TemporaryFolder()
{
    return CTempFiles::Folder();
}

void CSidebarBridge::ShowMessage(int stringId, MsgIcon icon)
{
    m_app.Prompts().Message(stringId, icon);
}

void CSidebarBridge::ShowOnThisDay(const DiaryDate& date)
{
    // Without a history bridge the request is dropped.
    if (CHistoryBridge* history = m_app.History())
        history->ShowOnThisDay(date);
}
