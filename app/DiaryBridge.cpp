/*
 * Connects the diary manager and the main frame in both directions. Calls from the frame go to the
 * manager, or straight to the open documents; calls from the manager go on to the frame's tabs,
 * sidebar and entry area, or to the application's store, settings, clock and prompts. The bridge
 * keeps hardly any state of its own: the settings copy is rebuilt at each read, and tabs stay in
 * the frame. Adding, removing, moving or redating a tab is followed by RecomputeTabs.
 */
#include "app/DiaryBridge.h"

#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/PrintCommand.h"
#include "app/TempFiles.h"
#include "diary/CCmdBar.h"
#include "diary/CDiaryManager.h"
#include "diary/CEditBar.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "sidebar/SidebarLook.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLayout>
#include <QStackedWidget>
#include <QToolBar>
#include <QUrl>

DiarySettings DiarySettingsOf(const CAppSettings& s)
{
    DiarySettings d;
    d.fontName = s.fontName;
    d.fontHeight = s.fontHeight;
    d.fontBold = s.fontBold;
    d.fontItalic = s.fontItalic != 0;
    d.fontUnderline = s.fontUnderline != 0;
    d.fontStrikeout = s.fontStrikeout != 0;
    d.fontColor = uint32_t(s.fontColor);
    d.backColorSpecify = s.mainColorSpecify != 0;
    d.backColor = uint32_t(s.mainBackColor);
    d.firstFocusTitle = s.firstFocusTitle != 0;
    d.weatherEnable = s.weatherEnable != 0;
    d.titleDefaults = {uint32_t(s.titleColor32), s.titleBackcolSpec != 0, uint32_t(s.titleBackColor),
                       uint8_t(s.titleBlink), false};
    d.selectedColor = uint32_t(s.editSelectedColor);
    d.attachLoadFolder = s.attachLoadFolder;
    d.attachSaveFolder = s.attachSaveFolder;
    // The stored flag has the opposite sense: 0 turns the internal viewer on.
    d.internalViewer = s.noUseInternalPicViewer == 0;
    return d;
}

CDiaryBridge::CDiaryBridge(CMarluneApp& app, CMainFrame& frame)
    : m_app(app), m_frame(frame), m_settings(DiarySettingsOf(app.Settings())),
      m_manager(std::make_unique<CDiaryManager>(*this)), m_cmdBar(new CCmdBar), m_editBar(new CEditBar(*this))
{
    // Each bar fills its whole row, so the scheme's background reaches the window's right edge.
    for (auto [bar, widget] : {std::pair<QToolBar*, QWidget*>{frame.CommandBar(), m_cmdBar},
                               std::pair<QToolBar*, QWidget*>{frame.FormatBar(), m_editBar}}) {
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bar->setContentsMargins(0, 0, 0, 0);
        bar->layout()->setContentsMargins(0, 0, 0, 0);
        bar->addWidget(widget);
    }
    m_manager->SetBars(m_cmdBar, m_editBar);
    QObject::connect(m_cmdBar, &CCmdBar::CommandTriggered, &frame, &CMainFrame::ExecuteCommand);
    // The current tab is read when the command runs, not when the hook is set.
    frame.SetCommandHook(Cmd::ActivateTab, [this] { m_manager->ActivateTab(m_frame.Tabs().Current()); });
    // Comes last, so the frame can reach the manager only once its bars are in place.
    frame.SetDiaryWindows(this);
}

// Undoes the constructor in reverse: the frame lets go of the bridge first and can send no more
// calls, then the manager drops the bars, which belong to the frame's toolbars. The manager itself
// is destroyed after this body, as a member.
CDiaryBridge::~CDiaryBridge()
{
    m_frame.SetDiaryWindows(nullptr);
    m_manager->SetBars(nullptr, nullptr);
}

// ---- IDiaryWindows ----

bool CDiaryBridge::OpenDiary(const DiaryDate& date, bool keepOpen)
{
    return m_manager->OpenDiary(date, keepOpen) != nullptr;
}

int CDiaryBridge::OpenCount() const
{
    return m_manager->OpenCount();
}

void CDiaryBridge::CloseAll()
{
    m_manager->CloseAll();
}

bool CDiaryBridge::HandleCommand(int id)
{
    return m_manager->HandleCommand(id);
}

void CDiaryBridge::SetBlinkPhase(bool phase)
{
    m_manager->SetBlinkPhase(phase);
}

void CDiaryBridge::UpdateBars()
{
    // STYLE/COLOR may change in the display settings while the program runs.
    const sidebar::ColourScheme scheme = sidebar::SchemeFor(m_app.Settings().styleColor);
    m_cmdBar->SetScheme(scheme.base, scheme.bandAlpha);
    m_editBar->SetScheme(scheme.base, scheme.bandAlpha);
    m_manager->RefreshBars();
}

// Year 0 means that no entry is active. Month or day 0 alone would not do as a mark, since year
// and month notes have them.
DiaryDate CDiaryBridge::ActiveDate() const
{
    const CMarluneDoc* doc = m_manager->Active();
    return doc ? doc->Date() : DiaryDate{0, 0, 0};
}

void CDiaryBridge::DeleteDiary(const DiaryDate& date)
{
    m_manager->DeleteDiary(date);
    m_frame.EntriesOpenChanged();
}

// Only an open entry has a head to recolour; for other dates nothing happens here.
void CDiaryBridge::ColoursChanged(const DiaryDate& date, const EntryColours& colours)
{
    if (CMarluneDoc* doc = m_manager->Find(date))
        doc->Head()->SetColours(colours);
}

void CDiaryBridge::DisplaySettingsChanged()
{
    // `s` refers to m_settings itself, so a Settings() call made during the loop refreshes the
    // values seen through it.
    const DiarySettings& s = Settings();
    // The views are repainted together once all of them carry the new colours.
    m_frame.EntryArea()->setUpdatesEnabled(false);
    for (CMarluneDoc* doc : m_manager->Documents()) {
        CMarluneView* view = doc->View();
        QPalette p = view->palette();
        // Without a colour of its own the view gets the application's base colour back; skipping
        // this would leave the former colour after the setting is switched off.
        p.setColor(QPalette::Base, s.backColorSpecify ? ColorFromRef(s.backColor)
                                                      : QApplication::palette().color(QPalette::Base));
        view->setPalette(p);
        // The weather field may have come or gone.
        doc->Head()->SetNoteLayout(doc->IsNote());
        doc->Head()->update();
        view->viewport()->update();
    }
    // Done while updates are still off, so the bands appear together with the views.
    m_manager->RepaintTabBands();
    m_frame.EntryArea()->setUpdatesEnabled(true);
}

// ---- IDiaryHost ----

CDiaryStore& CDiaryBridge::Store()
{
    return m_app.Store();
}

// The reference points to one shared copy that the next call overwrites. A caller that needs the
// old values after a change, to compare them for instance, must copy the structure first.
const DiarySettings& CDiaryBridge::Settings() const
{
    // Read afresh: the font and colour commands change the record while entries are open.
    m_settings = DiarySettingsOf(m_app.Settings());
    return m_settings;
}

// Written to the application's record rather than to m_settings, which the next Settings() call
// would overwrite.
void CDiaryBridge::SetSelectedColor(uint32_t colorRef)
{
    m_app.Settings().editSelectedColor = int(colorRef);
}

QDateTime CDiaryBridge::Now() const
{
    return m_app.Clock().Now();
}

bool CDiaryBridge::BlinkPhase() const
{
    return m_frame.BlinkPhase();
}

int CDiaryBridge::TabCount() const
{
    return m_frame.Tabs().Count();
}

DiaryTab CDiaryBridge::Tab(int index) const
{
    const TabInfo& t = m_frame.Tabs().At(index);
    return {t.date, t.caption, t.width, t.pinned};
}

int CDiaryBridge::CurrentTab() const
{
    return m_frame.Tabs().Current();
}

void CDiaryBridge::SetCurrentTab(int index)
{
    m_frame.Tabs().SetCurrent(index);
}

int CDiaryBridge::FirstVisibleTab() const
{
    return m_frame.Tabs().FirstVisible();
}

void CDiaryBridge::SetFirstVisibleTab(int index)
{
    m_frame.Tabs().SetFirstVisible(index);
}

// False tells the manager that the frame took no tab; the layout is then not recomputed.
bool CDiaryBridge::AddTab(const DiaryDate& date, bool pinned)
{
    if (!m_frame.Tabs().Add(date, pinned))
        return false;
    m_frame.RecomputeTabs();
    return true;
}

void CDiaryBridge::RemoveTab(int index)
{
    m_frame.Tabs().Remove(index);
    m_frame.RecomputeTabs();
}

void CDiaryBridge::MoveTab(int from, int to)
{
    m_frame.Tabs().Move(from, to);
    m_frame.RecomputeTabs();
}

void CDiaryBridge::SetTabPinned(int index, bool pinned)
{
    m_frame.Tabs().At(index).pinned = pinned;
}

// The new date can change the tab's caption and width, so the tabs are laid out again. The window
// title is taken from the active entry, whichever tab `index` names.
void CDiaryBridge::SetTabDate(int index, const DiaryDate& date)
{
    m_frame.Tabs().At(index).date = date;
    m_frame.RecomputeTabs();
    if (const CMarluneDoc* doc = m_manager->Active())
        m_frame.SetDocumentTitle(doc->Title()); // saved under another date
}

void CDiaryBridge::StartTabPressTimer()
{
    m_frame.StartTabPressTimer();
}

bool CDiaryBridge::TabPressPending() const
{
    return m_frame.TabPressPending();
}

QWidget* CDiaryBridge::FrameParent()
{
    return m_frame.EntryArea();
}

void CDiaryBridge::ShowFrame(QWidget* frame)
{
    QStackedWidget* area = m_frame.EntryArea();
    // A frame joins the stack only the first time it is shown; later calls just bring it to the
    // front.
    if (area->indexOf(frame) < 0)
        area->addWidget(frame);
    area->setCurrentWidget(frame);
    // The main window's caption names the entry shown (the entry window's title).
    m_frame.SetDocumentTitle(frame->windowTitle());
    // Told last, when the entry area and the caption already show the new entry.
    m_frame.Sidebar().ActiveEntryChanged();
}

// When the last entry closes, no ShowFrame call follows to set the title and tell the sidebar, so
// both are done here. The frame is told in either case.
void CDiaryBridge::EntriesOpenChanged(bool anyOpen)
{
    if (!anyOpen) {
        m_frame.SetDocumentTitle(QString());
        m_frame.Sidebar().ActiveEntryChanged();
    }
    m_frame.EntriesOpenChanged();
}

void CDiaryBridge::SetPreviousActiveDate(const DiaryDate& date)
{
    m_frame.SetPreviousActiveDate(date);
}

void CDiaryBridge::AddRecentEntry(const QString& title)
{
    m_frame.AddRecentEntry(title);
}

void CDiaryBridge::RefreshDay(const DiaryDate& date, const QString& title, const QString& body,
                              const EntryColours& colours)
{
    m_frame.Sidebar().DayChanged(date, title, body, colours);
}

void CDiaryBridge::RebuildDayList()
{
    m_frame.Sidebar().Rebuild();
}

bool CDiaryBridge::HasStickyNote(const DiaryDate& date) const
{
    return m_frame.HasStickyNote(date);
}

void CDiaryBridge::RemoveStickyNote(const DiaryDate& date)
{
    m_frame.RemoveStickyNote(date);
}

// Carries out the commands of an entry that need the frame, for the date given, which need not be
// that of the active entry.
void CDiaryBridge::EntryCommand(int id, const DiaryDate& date)
{
    switch (id) {
    case Cmd::MoveSidebar: // "サイドバーをこの日に移動"
        m_frame.Sidebar().ShowDate(date);
        break;
    case Cmd::StickyOn:
        // A second note for the same date is refused with a message that fits the kind of date:
        // 2024/0/0 gives the year's text, 2024/5/0 the month's and 2024/5/7 the day's. The month
        // is tested first because a year note has day 0 as well.
        if (m_frame.HasStickyNote(date))
            ShowMessage(date.month == 0 ? Str::YearHasStickyNote
                        : date.day == 0 ? Str::MonthHasStickyNote
                                        : Str::DayHasStickyNote,
                        MsgIcon::Warning);
        else
            m_frame.CreateStickyNote(date);
        break;
    case Cmd::StickyOff:
        m_frame.RemoveStickyNote(date);
        break;
    case Cmd::Print:
        // Printing takes the text from the open view, so an entry that is not open prints nothing.
        if (CMarluneDoc* doc = m_manager->Find(date); doc && doc->View())
            PrintOnDefaultPrinter(*doc->View()->document(), m_app.Prompts(), &m_frame);
        break;
    default:
        // Attaching by dialog is not built yet; its command ends here.
        break;
    }
}

void CDiaryBridge::ShowAttachment(const DiaryDate& date, int number, bool picture)
{
    m_frame.ShowAttachment(date, number, picture);
}

// The selection is handed over as attachment numbers, not positions, gathered before
// AttachmentsEdited runs. Entries that are not open are passed over.
void CDiaryBridge::AttachmentsChanged(const DiaryDate& date)
{
    if (CMarluneDoc* doc = m_manager->Find(date)) {
        std::vector<int> selected;
        for (const CAttachFile& f : doc->Attachments())
            if (f.selected)
                selected.push_back(f.info.number);
        doc->AttachmentsEdited(selected);
    }
}

void CDiaryBridge::SaveAllModified()
{
    m_manager->SaveAllModified();
}

QString CDiaryBridge::TemporaryFolder()
{
    const QString folder = CTempFiles::Folder();
    // mkpath also succeeds when the folder exists, so this can be called before each use.
    QDir().mkpath(folder);
    return folder;
}

void CDiaryBridge::OpenWithProgram(const DiaryDate& date, int number)
{
    m_frame.OpenWithProgram(date, number);
}

// The conditional picks one of the two settings fields as the target of the assignment; the other
// keeps its folder.
void CDiaryBridge::SetAttachFolder(bool save, const QString& folder)
{
    (save ? m_app.Settings().attachSaveFolder : m_app.Settings().attachLoadFolder) = folder;
}

// Returns an empty string when the dialog is cancelled, so callers must test for that before using
// the path.
QString CDiaryBridge::ChooseFile(bool save, const QString& title, const QString& start,
                                 const QStringList& filters)
{
    QFileDialog dialog(&m_frame, title, start);
    dialog.setObjectName(save ? QStringLiteral("attachSaveDialog") : QStringLiteral("attachLoadDialog"));
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // When saving, `start` serves twice: as the starting place above and here as the suggested
    // file name. When opening, nothing is preselected.
    if (save)
        dialog.selectFile(start);
    if (m_app.Prompts().Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void CDiaryBridge::OpenUrl(const QUrl& url)
{
    m_app.Prompts().OpenUrl(url);
}

// The host interface passes the engine as a plain number, so the numbers used by the diary windows
// must match the values of SearchEngine.
void CDiaryBridge::SearchWeb(int engine, const QString& text)
{
    m_frame.SearchWeb(SearchEngine(engine), text);
}

bool CDiaryBridge::SearchTextEmpty() const
{
    return m_app.Settings().findText.isEmpty();
}

bool CDiaryBridge::EntriesOnlyFilter() const
{
    return m_frame.Sidebar().ExistOnly();
}

bool CDiaryBridge::PicturesOnlyFilter() const
{
    return m_frame.Sidebar().PicturesOnly();
}

void CDiaryBridge::ShowMessage(int stringId, MsgIcon icon, const QStringList& args)
{
    m_app.Prompts().Message(stringId, icon, args);
}

// OK/Cancel questions go through Confirm and can only give Ok or Cancel; the others give Yes, No
// or Cancel. Whatever is neither Yes nor No counts as Cancel, so a caller should treat Cancel as
// "do nothing" even when it offered only Yes and No.
AskAnswer CDiaryBridge::Ask(int stringId, AskButtons buttons, MsgIcon icon, const QStringList& args)
{
    if (buttons == AskButtons::OkCancel)
        return m_app.Prompts().Confirm(stringId, icon, args) ? AskAnswer::Ok : AskAnswer::Cancel;
    const Answer a = m_app.Prompts().Ask(stringId, icon, buttons == AskButtons::YesNoCancel, false, args);
    return a == Answer::Yes ? AskAnswer::Yes : a == Answer::No ? AskAnswer::No : AskAnswer::Cancel;
}

int CDiaryBridge::ExecDialog(QDialog& dialog)
{
    return m_app.Prompts().Run(dialog);
}
