// The commands the main frame carries out itself, and the routing of all others.
#include "app/BulkCommands.h"
#include "app/CAboutDlg.h"
#include "app/CConvertOldDlg.h"
#include "app/CDataFileDlg.h"
#include "app/CDonationMsgDlg.h"
#include "app/CFontColorDlg.h"
#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/CPwChangeDlg.h"
#include "app/CSecurityDlg.h"
#include "app/CSpecifyDateDlg.h"
#include "app/Commands.h"
#include "app/DateInput.h"
#include "app/HelpPages.h"
#include "app/WholeFileCommands.h"
#include "diary/IDiaryHost.h"
#include "res/MarluneStrings.h"
#include "store/DataFolder.h"

#include <QApplication>
#include <QDockWidget>
#include <QFont>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

namespace
{
// ExecuteCommand drops these ids before it looks up the hooks, so a hook set on one of them never
// runs from there.
bool IsNoAction(int id)
{
    return std::find(std::begin(Cmd::kNoAction), std::end(Cmd::kNoAction), id) != std::end(Cmd::kNoAction);
}

// The font of the FONT section as a QFont; the size is kept in tenths of a point.
QFont DefaultBodyFont(const CAppSettings& s)
{
    QFont font(s.fontName);
    font.setPointSizeF(s.fontHeight / 10.0);
    // QFont takes weights from 1 to 1000, so the stored number is clamped before the cast: a
    // stored 0 becomes 100, a stored 1000 becomes 900.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(s.fontBold, 100, 900)));
    font.setItalic(s.fontItalic != 0);
    font.setUnderline(s.fontUnderline != 0);
    font.setStrikeOut(s.fontStrikeout != 0);
    return font;
}
} // namespace

// Opens the date under a wait cursor and returns whether that worked. EntriesOpenChanged runs
// after a failure too, so callers need not call it; after a direct CloseAll they must.
bool CMainFrame::OpenEntry(const DiaryDate& date, bool keepOpen)
{
    // Qt stacks override cursors, so this one needs exactly one restore, or the wait cursor stays.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = m_diaries->OpenDiary(date, keepOpen);
    QApplication::restoreOverrideCursor();
    EntriesOpenChanged();
    return opened;
}

// Tries the handlers in a fixed order. A disabled or no-action id ends at once, a hook wins over
// the built-in handling, then come the recent slots and the switch, and what is left goes to the
// diaries and last to the sidebar.
void CMainFrame::ExecuteCommand(int id)
{
    if (!IsCommandEnabled(id) || IsNoAction(id))
        return;
    if (auto hook = m_hooks.find(id); hook != m_hooks.end()) {
        hook->second();
        return;
    }
    // The distance from the first recent id is the slot number: RecentFirst + 2 opens slot 2.
    if (id >= Cmd::RecentFirst && id <= Cmd::RecentLast) {
        OpenRecent(id - Cmd::RecentFirst);
        return;
    }
    switch (id) {
    case Cmd::OpenToday:
        return OpenToday(0);
    case Cmd::OpenYesterday:
        return OpenToday(-1);
    case Cmd::OpenByDate:
        return OpenByDateDialog();
    case Cmd::NextEntry:
    case Cmd::PreviousEntry:
        // With no entry open there is no neighbour to step to, so "next" begins at the oldest day
        // and "previous" at the newest, as the File menu's texts for that state say.
        if (m_diaries->OpenCount() == 0)
            return OpenOldestOrNewest(id == Cmd::NextEntry);
        m_diaries->HandleCommand(id);
        return;
    case Cmd::BackToPrevious:
        // A year of 0 means that there is no earlier entry to go back to.
        if (m_previousActive.year != 0)
            OpenEntry(m_previousActive, false);
        return;
    case Cmd::Timeline:
    case Cmd::ContinueWriting:
        // Both write into today's entry, so it is opened (or activated) first.
        if (OpenEntry(ToDiaryDate(m_app.GetLogicalToday()), true))
            m_diaries->HandleCommand(id);
        return;
    case Cmd::Exit:
        close();
        return;
    case Cmd::Font:
        return ChooseDefaultFont();
    case Cmd::DataSettings:
        return DataSettingsCommand();
    case Cmd::DisplaySettings:
        return DisplaySettingsCommand();
    case Cmd::OtherSettings:
        return OtherSettingsCommand();
    case Cmd::SwitchDataFolder:
        return SwitchDataFolder();
    case Cmd::SecuritySettings:
        return SecurityCommand();
    case Cmd::ChangePassword:
        return ChangePasswordCommand();
    case Cmd::ToggleToolbar:
        return ToggleToolbar();
    case Cmd::ToggleSidebar:
        return ToggleSidebar();
    case Cmd::ToggleFormatBar:
        return ToggleFormatBar();
    // Backup, copying, compaction and migration run with all entries closed, and the frame is told
    // of the closing before the command starts. The entries stay closed even if the user then
    // cancels, as in the migration dialog.
    case Cmd::Backup:
        m_diaries->CloseAll();
        EntriesOpenChanged();
        return BackupCommand(m_app);
    case Cmd::CopyData:
        m_diaries->CloseAll();
        EntriesOpenChanged();
        return CopyDataCommand(m_app);
    case Cmd::Compact:
    case Cmd::CompactToo:
        m_diaries->CloseAll();
        EntriesOpenChanged();
        return CompactCommand(m_app);
    case Cmd::MigrateOlder:
        m_diaries->CloseAll();
        EntriesOpenChanged();
        return ConvertOldCommand();
    case Cmd::Export:
        return ExportCommand(m_app);
    case Cmd::Import:
        return ImportCommand(m_app);
    case Cmd::Merge:
        return MergeCommand(m_app);
    case Cmd::MakeBook:
        return BookCommand(m_app);
    case Cmd::HandOver:
        return HandOverCommand(m_app);
    case Cmd::TakeOver:
        return TakeOverCommand(m_app);
    case Cmd::Help:
        return OpenHelp(m_app.Prompts());
    case Cmd::HomePage:
        return OpenMakerPage(m_app.Prompts(), MakerPage::Home);
    case Cmd::CheckUpdate:
        return OpenMakerPage(m_app.Prompts(), MakerPage::Version);
    case Cmd::About:
        return AboutCommand();
    case Cmd::Donation:
        return DonationCommand();
    case Cmd::AttachedFiles:
        return AttachedFilesCommand();
    default:
        break;
    }
    // Everything else belongs to the active entry's windows or to the sidebar.
    if (!m_diaries->HandleCommand(id))
        m_sidebar->HandleCommand(id);
}

// The offset counts from the logical today, the same day Timeline and ContinueWriting write into,
// so -1 is the day before that one. The sidebar moves even when the entry could not be opened.
void CMainFrame::OpenToday(int offsetDays)
{
    const DiaryDate date = ToDiaryDate(m_app.GetLogicalToday().addDays(offsetDays));
    OpenEntry(date, true);
    m_sidebar->ShowDate(date); // the sidebar follows to the day, as its 今日 button promises
}

void CMainFrame::OpenByDateDialog()
{
    CSpecifyDateDlg dialog(m_app.Prompts(), m_lastDialogDate, this);
    if (m_app.Prompts().Run(dialog) != QDialog::Accepted)
        return;
    // Kept only on acceptance, so after a cancel the next dialog is again given the earlier date.
    m_lastDialogDate = dialog.Date();
    OpenEntry(dialog.Date(), true);
}

void CMainFrame::OpenOldestOrNewest(bool oldest)
{
    // Turns away a nested call while the search or the opening below is still running. Both ways
    // out of the loop reach the reset at the end.
    if (m_inAdjacent)
        return;
    m_inAdjacent = true;
    CDiaryStore& store = m_app.Store();
    // The oldest or newest day: month and year notes sort among the days and are passed over.
    DiaryDate from = oldest ? DiaryDate{0, 1, 0} : DiaryDate{9999, 12, 32};
    for (;;) {
        const std::optional<DiaryDate> found =
            oldest ? store.NextEntryDate(from) : store.PreviousEntryDate(from);
        if (!found)
            break;
        // The search goes on from the date just found. If that is a month note such as March 2024
        // with day 0, the next step asks for what lies beyond it; the loop relies on the store
        // moving past `from` each time.
        from = *found;
        if (from.day != 0) {
            OpenEntry(from, false);
            break;
        }
    }
    m_inAdjacent = false;
}

// Turns a slot's title back into a date and checks it like typed input before opening. An empty
// slot does nothing; a title that does not give a valid date brings up the checker's own message.
void CMainFrame::OpenRecent(int slot)
{
    const QString title = m_recent.Slots().at(size_t(slot));
    if (title.isEmpty())
        return;
    const DiaryDate d = ParseRecentTitle(title);
    // Parts that are 0 are passed as empty text, not as "0": the title 2024年03月 is checked as
    // "2024", "3" and "".
    const auto text = [](int v) { return v ? QString::number(v) : QString(); };
    const DateInputResult checked = CheckDateInput(QString::number(d.year), text(d.month), text(d.day));
    if (checked.messageId) {
        m_app.Prompts().Message(checked.messageId, MsgIcon::Warning);
        return;
    }
    OpenEntry(checked.date, true);
}

void CMainFrame::ChooseDefaultFont()
{
    CAppSettings& s = m_app.Settings();
    CFontColorDlg dialog(DefaultBodyFont(s), ColorFromRef(uint32_t(s.fontColor)), this);
    if (m_app.Prompts().Run(dialog) != QDialog::Accepted)
        return;
    const QFont font = dialog.SelectedFont();
    // `s` refers to the live settings, so a copy is needed to see afterwards whether anything
    // changed. Accepting the dialog without a change must not close the entries.
    const CAppSettings before = s;
    s.fontName = font.family();
    // Back to tenths of a point, rounded by the added 0.5: 10.5 points are stored as 105, which
    // DefaultBodyFont divides by 10 again.
    s.fontHeight = int(font.pointSizeF() * 10 + 0.5);
    s.fontBold = font.weight();
    s.fontItalic = font.italic();
    s.fontUnderline = font.underline();
    s.fontStrikeout = font.strikeOut();
    s.fontColor = int(RefFromColor(dialog.SelectedColour()));
    // FONT/WIDTH has no use of its own: the chooser has no width, so the stored value stays.
    const bool changed = before.fontName != s.fontName || before.fontHeight != s.fontHeight ||
                         before.fontBold != s.fontBold || before.fontItalic != s.fontItalic ||
                         before.fontUnderline != s.fontUnderline || before.fontStrikeout != s.fontStrikeout ||
                         before.fontColor != s.fontColor;
    if (!changed)
        return;
    // Open entries keep the font they were opened with, so they are closed and reopen with the new one.
    if (m_diaries->OpenCount() > 0)
        m_app.Prompts().Message(Str::FontChangedClosing, MsgIcon::Information);
    m_diaries->CloseAll();
    EntriesOpenChanged();
}

void CMainFrame::DataSettingsCommand()
{
    if (!ShowDataSettings(m_app.Prompts(), m_app.Settings(), false, this))
        return;
    m_diaries->CloseAll();
    EntriesOpenChanged();
    // The startup steps run again under the changed settings, after the entries are closed. If
    // they return false, the program ends.
    if (!m_app.RunPostFrameStartup())
        m_app.EndProgram();
}

// Flips between the default data folder (flag not 0) and the user's own (flag 0). Without an own
// folder there is nothing to switch to, and the command returns before any entry is closed.
void CMainFrame::SwitchDataFolder()
{
    CAppSettings& s = m_app.Settings();
    if (s.fileLocationDefault == 0)
        s.fileLocationDefault = 1;
    else if (!s.fileLocation.isEmpty())
        s.fileLocationDefault = 0;
    else
        return;
    m_diaries->CloseAll();
    EntriesOpenChanged();
    if (!m_app.RunPostFrameStartup())
        m_app.EndProgram();
}

void CMainFrame::SecurityCommand()
{
    CSecurityDlg dialog(m_app.SkipEnter(), m_app.Store().IsSealed(), this);
    dialog.SetChangePassphrase([this] { ChangePassphraseCommand(m_app); });
    if (m_app.Prompts().Run(dialog) != QDialog::Accepted)
        return;
    m_app.SetSkipEnter(dialog.SkipEnter());
    // The application takes the choice in any case; the store is written only when it is not
    // read-only.
    if (!m_app.IsReadOnly())
        m_app.Store().SetSkipEnter(dialog.SkipEnter());
    // The store is asked again after the dialog, and only a real change of the seal goes on to the
    // rewrite.
    if (dialog.Sealed() == m_app.Store().IsSealed() || m_app.IsReadOnly())
        return;
    // Sealing and unsealing rewrite the whole file: the entries are closed first, as for compaction.
    m_diaries->CloseAll();
    EntriesOpenChanged();
    if (dialog.Sealed())
        SealCommand(m_app);
    else
        UnsealCommand(m_app);
}

void CMainFrame::ChangePasswordCommand()
{
    CPwChangeDlg dialog(m_app.Prompts(), m_app.Store().GetPassword(), this);
    if (m_app.Prompts().Run(dialog) == QDialog::Accepted)
        m_app.Store().SetPassword(dialog.NewPassword());
}

void CMainFrame::ToggleToolbar()
{
    // isHidden tells the bar's own state, whereas isVisible would also be false while the frame
    // itself is not shown. The setting is read back from the bar after the change.
    m_cmdBar->setVisible(m_cmdBar->isHidden());
    m_app.Settings().toolbarVisible = !m_cmdBar->isHidden();
}

void CMainFrame::ToggleSidebar()
{
    m_sidebarDock->setVisible(m_sidebarDock->isHidden());
    m_app.Settings().daybarVisible = !m_sidebarDock->isHidden();
}

void CMainFrame::ToggleFormatBar()
{
    // Plain-text mode leaves both the bar and its stored setting untouched.
    if (m_app.PlainTextMode())
        return;
    m_editBar->setVisible(m_editBar->isHidden());
    m_app.Settings().editbarVisible = !m_editBar->isHidden();
}

void CMainFrame::SearchWeb(SearchEngine engine, const QString& text)
{
    // No address comes back when the text is too long for one; the browser is then not opened.
    const std::optional<QString> address = SearchAddress(engine, text);
    if (!address) {
        m_app.Prompts().Message(Str::TextTooLong, MsgIcon::Warning);
        return;
    }
    m_app.Prompts().OpenUrl(QUrl(*address));
}

void CMainFrame::AboutCommand()
{
    CAboutDlg dialog(this);
    m_app.Prompts().Run(dialog);
}

void CMainFrame::DonationCommand()
{
    CDonationMsgDlg dialog(m_app.Prompts(), false, this);
    m_app.Prompts().Run(dialog);
}

void CMainFrame::ConvertOldCommand()
{
    const CAppSettings& s = m_app.Settings();
    CConvertOldDlg dialog(m_app.Prompts(), s.fileLocationDefault ? DefaultDataFolder() : s.fileLocation,
                          this);
    if (m_app.Prompts().Run(dialog) != QDialog::Accepted)
        return;
    // The notes are read again only when older data was really taken in.
    if (m_app.OfferOlderDataIn(dialog.Folder()))
        RefreshStickyNotes();
}
