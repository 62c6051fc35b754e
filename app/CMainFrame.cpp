#include "app/CMainFrame.h"

#include "app/CEmptyEntryPage.h"
#include "app/CMarluneApp.h"
#include "app/Commands.h"
#include "app/Dpi.h"
#include "app/FrameStandIns.h"
#include "app/MainMenus.h"
#include "app/StickyNoteTable.h"
#include "diary/CTabBand.h"
#include "res/MarluneStrings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

namespace
{
constexpr int kBarTimerMs = 100;
constexpr int kTabPressMs = 500;

// PrepareMenu gets the id back from this name by cutting off the four characters of the prefix, so
// both must change together. Command 32818 becomes "cmd_32818" and is read back as 32818.
QString CommandName(int id)
{
    return QStringLiteral("cmd_%1").arg(id);
}

// The commands that change the data file; they are greyed while it is read-only.
bool NeedsWritableFile(int id)
{
    switch (id) {
    case Cmd::SaveUnderDate:
    case Cmd::DeleteEntry:
    case Cmd::Attach:
    case Cmd::Merge:
    case Cmd::MigrateOlder:
    case Cmd::ChangePassword:
    case Cmd::AttachedFiles:
    case Cmd::Compact:
    case Cmd::CompactToo:
        return true;
    default:
        return false;
    }
}

// Ctrl+Y is redo inside an edit box (the control's own key) and 昨日の日記を開く everywhere else.
bool RedoInFocusedEdit()
{
    // Returns true when the focus is in an edit box, even a read-only one where nothing is redone,
    // so that Ctrl+Y there does not go on to open an entry. A combo box without a line edit gives
    // null, fails all the casts and counts as no edit box.
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        focus = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        if (!line->isReadOnly())
            line->redo();
        return true;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        if (!text->isReadOnly())
            text->redo();
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        if (!plain->isReadOnly())
            plain->redo();
        return true;
    }
    return false;
}
} // namespace

CMainFrame::CMainFrame(CMarluneApp& app)
    : m_app(app), m_ownDiaries(std::make_unique<CNoDiaryWindows>()),
      m_ownSidebar(std::make_unique<CEmptySidebar>()), m_diaries(m_ownDiaries.get()),
      m_sidebar(m_ownSidebar.get())
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(MarluneString(Str::MainTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/marlune.svg")));
    m_recent.SetSlots(app.Settings().recentEntries);
    m_lastDialogDate = ToDiaryDate(app.GetLogicalToday());

    m_entryArea = new QStackedWidget(this);
    m_entryArea->setObjectName(QStringLiteral("entryArea"));
    m_entryArea->addWidget(new CEmptyEntryPage([&app] { return app.Settings().mainBackColor; }, m_entryArea));
    setCentralWidget(m_entryArea);
    // The bars come before the menus: BuildMenus ends in PrepareMenu, which reads the bars' hidden
    // state for the check marks.
    BuildBars();
    BuildMenus();
    BuildAccelerators();

    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setObjectName(QStringLiteral("blinkTimer"));
    connect(m_blinkTimer, &QTimer::timeout, this, &CMainFrame::OnBlinkTimer);
    m_barTimer = new QTimer(this);
    m_barTimer->setObjectName(QStringLiteral("barTimer"));
    m_barTimer->setInterval(kBarTimerMs);
    connect(m_barTimer, &QTimer::timeout, this, [this] { m_diaries->UpdateBars(); });
    m_tabPressTimer = new QTimer(this);
    m_tabPressTimer->setObjectName(QStringLiteral("tabPressTimer"));
    m_tabPressTimer->setSingleShot(true);
    m_tabPressTimer->setInterval(kTabPressMs);
    // Set before the blink timer starts, so the first tick does not report a new day.
    m_lastTickToday = app.GetLogicalToday();
    RestartBlinkTimer();
    m_barTimer->start();
    m_stickyNotes = std::make_unique<CStickyNoteTable>(app, *this);
    app.SetStickyNotes(m_stickyNotes.get());
}

// The application holds only a plain pointer to the note table. It is cleared here because the
// table itself is destroyed after this body, with the other members.
CMainFrame::~CMainFrame()
{
    m_blinkTimer->stop();
    m_barTimer->stop();
    m_tabPressTimer->stop();
    m_app.SetStickyNotes(nullptr);
}

void CMainFrame::BuildBars()
{
    // The bars are empty holders; the diary windows put their toolbar and format bar in them.
    m_cmdBar = addToolBar(QStringLiteral("CmdBar"));
    m_cmdBar->setObjectName(QStringLiteral("cmdToolBar"));
    m_cmdBar->setMovable(false);
    addToolBarBreak();
    m_editBar = addToolBar(QStringLiteral("EditBar"));
    m_editBar->setObjectName(QStringLiteral("editToolBar"));
    m_editBar->setMovable(false);

    m_sidebarDock = new QDockWidget(this);
    m_sidebarDock->setObjectName(QStringLiteral("sidebarDock"));
    m_sidebarDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget in place of the title bar leaves the dock without a visible caption.
    m_sidebarDock->setTitleBarWidget(new QWidget(m_sidebarDock));
    m_sidebarDock->setWidget(m_sidebar->Widget());
    m_sidebar->Widget()->setMinimumSize(ScaleByDpi(65), 1);
    const auto area = m_app.Settings().daybarLeft ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea;
    addDockWidget(area, m_sidebarDock);
    // A stored width below the scaled minimum of 65 is raised to it.
    resizeDocks({m_sidebarDock}, {std::max(m_app.Settings().daybarWidth, ScaleByDpi(65))}, Qt::Horizontal);
}

void CMainFrame::BuildMenus()
{
    // Remembers which of the two menus is built; EntriesOpenChanged compares against it.
    m_menuWithEntries = m_diaries->OpenCount() > 0;
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    // A std::function, because the lambda calls itself for nested submenus and a plain `auto`
    // lambda cannot name itself.
    std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&](QMenu* menu,
                                                                         const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            switch (item.kind) {
            case MenuItem::Separator:
                menu->addSeparator();
                break;
            case MenuItem::Submenu:
                fill(menu->addMenu(item.text), item.children);
                break;
            case MenuItem::RecentSubmenu:
                // Points at the submenu of the bar being built. The previous one is deleted along
                // with its bar, so the pointer must move on at each rebuild.
                m_recentMenu = menu->addMenu(item.text);
                m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
                break;
            case MenuItem::Command: {
                QAction* action = menu->addAction(item.text);
                action->setObjectName(CommandName(item.id));
                const int id = item.id;
                connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
                break;
            }
            }
        }
    };
    int index = 0;
    for (const MenuPopup& popup : MainMenu(m_menuWithEntries)) {
        QMenu* menu = bar->addMenu(popup.title);
        menu->setObjectName(QStringLiteral("menu%1").arg(index++));
        fill(menu, popup.items);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { PrepareMenu(menu); });
    }
    setMenuBar(bar); // deletes the previous bar
    // Has to follow setMenuBar, since PrepareMenu searches the current menuBar(). Its argument is
    // not used: opening one menu refreshes the whole bar.
    PrepareMenu(nullptr);
}

void CMainFrame::BuildAccelerators()
{
    // Window-wide shortcuts, apart from the menu items (whose texts only show the keys), as an
    // accelerator table is apart from a menu. Edits take their own editing keys first.
    for (const Accelerator& a : AcceleratorTable()) {
        auto* action = new QAction(this);
        // The "key_" names belong to actions of the frame, not of the menu bar, so PrepareMenu
        // does not grey them.
        action->setObjectName(
            QStringLiteral("key_%1_%2").arg(a.id).arg(a.keys.toString(QKeySequence::PortableText)));
        action->setShortcut(a.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = a.id;
        connect(action, &QAction::triggered, this, [this, id, keys = a.keys] {
            if (keys == QKeySequence(Qt::CTRL | Qt::Key_Y) && RedoInFocusedEdit())
                return;
            ExecuteCommand(id);
        });
        addAction(action);
    }
}

// A hook can only take a command away. If it returns true for Cmd::Compact while the file is
// read-only, the command is still disabled.
bool CMainFrame::IsCommandEnabled(int id) const
{
    if (const auto hook = m_enabledHooks.find(id); hook != m_enabledHooks.end() && !hook->second())
        return false;
    return !(NeedsWritableFile(id) && m_app.IsReadOnly());
}

void CMainFrame::PrepareMenu(QMenu*)
{
    // Filled first, so that the new recent items are among the actions enabled or disabled below.
    FillRecentMenu();
    for (QAction* action : menuBar()->findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (!name.startsWith(QLatin1String("cmd_")))
            continue;
        const int id = name.mid(4).toInt();
        action->setEnabled(IsCommandEnabled(id));
        if (id == Cmd::ToggleToolbar || id == Cmd::ToggleSidebar || id == Cmd::ToggleFormatBar) {
            action->setCheckable(true);
            QWidget* bar = id == Cmd::ToggleToolbar   ? static_cast<QWidget*>(m_cmdBar)
                           : id == Cmd::ToggleSidebar ? static_cast<QWidget*>(m_sidebarDock)
                                                      : static_cast<QWidget*>(m_editBar);
            // isHidden() tells whether the bar itself was hidden. A bar set to visible stays
            // checked even while the frame is not on the screen.
            action->setChecked(!bar->isHidden());
        }
        // Plain-text mode has no formatting, so the format bar is not offered.
        if (id == Cmd::ToggleFormatBar)
            action->setVisible(!m_app.PlainTextMode());
    }
}

void CMainFrame::FillRecentMenu()
{
    if (!m_recentMenu)
        return;
    // Also deletes the old actions, which the menu owns, along with their connections.
    m_recentMenu->clear();
    for (const auto& [slot, title] : m_recent.MenuItems()) {
        QAction* action = m_recentMenu->addAction(title);
        // The slot travels inside the command id: slot 2 becomes Cmd::RecentFirst + 2.
        const int id = Cmd::RecentFirst + slot;
        action->setObjectName(CommandName(id));
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    }
}

void CMainFrame::EntriesOpenChanged()
{
    // Rebuilds only when the count crosses between none and some. Going from 0 to 1 swaps the
    // menu; going from 1 to 2 does not.
    if ((m_diaries->OpenCount() > 0) != m_menuWithEntries)
        BuildMenus();
}

void CMainFrame::SetDiaryWindows(IDiaryWindows* windows)
{
    m_diaries = windows ? windows : m_ownDiaries.get();
    EntriesOpenChanged();
}

void CMainFrame::SetSidebar(ISidebar* sidebar)
{
    m_sidebar = sidebar ? sidebar : m_ownSidebar.get();
    QWidget* old = m_sidebarDock->widget();
    m_sidebarDock->setWidget(m_sidebar->Widget());
    m_sidebar->Widget()->setMinimumSize(ScaleByDpi(65), 1);
    if (old && old != m_sidebar->Widget() && old == m_ownSidebar->Widget())
        old->setParent(nullptr);
}

void CMainFrame::SetCommandHook(int id, std::function<void()> handler)
{
    m_hooks[id] = std::move(handler);
}

void CMainFrame::SetEnabledHook(int id, std::function<bool()> enabled)
{
    m_enabledHooks[id] = std::move(enabled);
}

void CMainFrame::RecomputeTabs()
{
    // Widths are measured in the tab band's own caption font, not the frame's font.
    const QFontMetrics metrics(CTabBand::CaptionFont());
    m_tabs.Recompute(m_app.Settings().tabWeekday != 0,
                     [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    update();
}

void CMainFrame::AddRecentEntry(const QString& title)
{
    m_recent.Add(title);
    // Copied back after each addition, so the settings hold the same list as m_recent.
    m_app.Settings().recentEntries = m_recent.Slots();
}

void CMainFrame::SetDocumentTitle(const QString& title)
{
    m_documentTitle = title;
    const QString base = MarluneString(Str::MainTitle);
    setWindowTitle(title.isEmpty() ? base : base + QStringLiteral(" - ") + title);
}

void CMainFrame::StartTabPressTimer()
{
    // Starting a running timer begins the 500 ms again, so TabPressPending must be asked before
    // this call. After a press at 0 ms, one at 300 ms finds it pending and one at 600 ms does not.
    m_tabPressTimer->start();
}

bool CMainFrame::TabPressPending() const
{
    return m_tabPressTimer->isActive();
}

void CMainFrame::RestartBlinkTimer()
{
    // An interval of 0 would fire on every pass of the event loop, so at least 1 ms is used.
    // Calling this on a running timer applies a changed setting.
    m_blinkTimer->start(std::max(1, m_app.Settings().titleBlinkInterval));
}

void CMainFrame::OnBlinkTimer()
{
    // One phase is flipped here and handed to all receivers, so they blink in step.
    m_blinkPhase = !m_blinkPhase;
    m_sidebar->SetBlinkPhase(m_blinkPhase);
    m_diaries->SetBlinkPhase(m_blinkPhase);
    if (IStickyNotes* notes = m_app.StickyNotes())
        notes->SetBlinkPhase(m_blinkPhase);
    // The day is compared on each tick, so a change shows up within about one blink interval.
    const QDate today = m_app.GetLogicalToday();
    if (today != m_lastTickToday) {
        m_lastTickToday = today;
        m_sidebar->TodayChanged();
    }
}

void CMainFrame::ApplyBarVisibility()
{
    const CAppSettings& s = m_app.Settings();
    m_cmdBar->setVisible(s.toolbarVisible != 0);
    // Plain-text mode hides the format bar without touching the stored setting, which counts again
    // once the mode is off.
    m_editBar->setVisible(s.editbarVisible != 0 && !m_app.PlainTextMode());
    m_sidebarDock->setVisible(s.daybarVisible != 0);
}

void CMainFrame::HideSidebar()
{
    m_sidebarDock->hide();
}

void CMainFrame::ApplyStoredPlacement()
{
    if (m_placementApplied)
        return;
    // Set before the show calls, which can bring another show event; that event then queues
    // nothing.
    m_placementApplied = true;
    const QString state = m_app.Settings().winStat;
    if (state == QLatin1String("MAXIMIZE"))
        showMaximized();
    else if (state == QLatin1String("MINIMIZE"))
        showMinimized();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs once control is back in the event loop, so the window state is not changed inside the
    // show event. Should two calls be queued, the flag stops the second.
    if (!m_placementApplied)
        QTimer::singleShot(0, this, &CMainFrame::ApplyStoredPlacement);
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The table may be absent: it is registered at the end of the constructor and withdrawn in the
    // destructor, and a move can arrive outside that span.
    if (IStickyNotes* notes = m_app.StickyNotes())
        notes->Reposition();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (IStickyNotes* notes = m_app.StickyNotes())
        notes->Reposition();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // CloseFrame decides. When it returns false the event is ignored and the window stays open.
    if (m_app.CloseFrame())
        event->accept();
    else
        event->ignore();
}
