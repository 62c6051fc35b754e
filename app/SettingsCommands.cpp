// The display settings and the other settings: their dialogs and the order in which the frame
// applies what changed.
#include "app/CAppearanceDlg.h"
#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/CStartSettingDlg.h"
#include "app/CWeatherDlg.h"
#include "res/MarluneStrings.h"

#include <QColorDialog>
#include <QDockWidget>
#include <QTimer>

// The dialog's display values reach the settings record only once it is accepted. They are then
// taken over in groups, each stored before the step that refreshes the window from it.
void CMainFrame::DisplaySettingsCommand()
{
    IUserPrompts& prompts = m_app.Prompts();
    CAppearanceDlg::Hooks hooks;
    hooks.pickColour = [this, &prompts](const QColor& initial) {
        QColorDialog picker(initial, this);
        picker.setObjectName(QStringLiteral("systemColourDialog"));
        // An invalid QColor tells the caller that the picker was cancelled.
        return prompts.Run(picker) == QDialog::Accepted ? picker.selectedColor() : QColor();
    };
    // The weather choices are written as soon as their dialog is confirmed, whatever happens next.
    hooks.editWeather = [this, &prompts] {
        CDiaryStore& store = m_app.Store();
        CWeatherDlg dialog(store.WeatherChoices(), this);
        // In a read-only run the dialog can still be opened, but its choices are dropped.
        if (prompts.Run(dialog) != QDialog::Accepted || m_app.IsReadOnly())
            return;
        // The application gets the list as the store returns it after the write, not the dialog's
        // copy; a failed write leaves the old choices in use.
        if (store.WriteWeatherList(dialog.Choices()))
            m_app.SetWeatherChoices(store.WeatherChoices());
    };
    hooks.blinkTimer = m_blinkTimer;
    hooks.blinkPhase = [this] { return m_blinkPhase; };
    CAppearanceDlg dialog(prompts, m_app.Settings(), hooks, this);
    if (prompts.Run(dialog) != QDialog::Accepted)
        return;
    CAppSettings& s = m_app.Settings();
    // A copy, not a reference: s is overwritten below, and the comparisons need the old values.
    const CAppSettings before = s;
    const CAppSettings& chosen = dialog.Settings();

    s.daybarLeft = chosen.daybarLeft;
    s.tagTransparent = chosen.tagTransparent;
    s.tagTransparentRate = chosen.tagTransparentRate;
    s.tagTransparentSetAll = chosen.tagTransparentSetAll;
    s.titleColor32 = chosen.titleColor32;
    s.titleBackcolSpec = chosen.titleBackcolSpec;
    s.titleBackColor = chosen.titleBackColor;
    s.titleBlink = chosen.titleBlink;
    s.titleBlinkInterval = chosen.titleBlinkInterval;
    RestartBlinkTimer();

    if (before.tagTransparent != s.tagTransparent || before.tagTransparentRate != s.tagTransparentRate ||
        before.tagTransparentSetAll != s.tagTransparentSetAll)
        RefreshStickyNotes();

    // DockSidebarAtStoredSide reads daybarLeft from the settings record, so the new side must
    // already be stored there.
    if (before.daybarLeft != s.daybarLeft)
        DockSidebarAtStoredSide();

    s.tabWeekday = chosen.tabWeekday;
    RecomputeTabs();

    s.mainColorSpecify = chosen.mainColorSpecify;
    s.weatherEnable = chosen.weatherEnable;
    s.enableSaturdayColor = chosen.enableSaturdayColor;
    s.textInSidebar = chosen.textInSidebar;
    s.styleColor = chosen.styleColor;
    s.dispThumbnail = chosen.dispThumbnail;
    s.noUseInternalPicViewer = chosen.noUseInternalPicViewer;
    s.picAlwaysMaxDisp = chosen.picAlwaysMaxDisp;
    // CSidebarBridge builds the sidebar's settings from this same record, so the title colours,
    // the colour scheme and the thumbnail choice have to be in it before the reload.
    m_sidebar->ReloadSettings();

    s.mainBackColor = chosen.mainBackColor;
    m_diaries->DisplaySettingsChanged();
    m_diaries->UpdateBars(); // the toolbar's colours follow the scheme
}

void CMainFrame::DockSidebarAtStoredSide()
{
    const auto area = m_app.Settings().daybarLeft ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea;
    if (dockWidgetArea(m_sidebarDock) == area)
        return;
    // isHidden() tells whether the dock itself was hidden, while isVisible() would also be false
    // whenever the main window is not shown. removeDockWidget hides the dock, so its state is read
    // before the move and set again after it.
    const bool visible = !m_sidebarDock->isHidden();
    removeDockWidget(m_sidebarDock);
    addDockWidget(area, m_sidebarDock);
    m_sidebarDock->setVisible(visible);
}

// The dialog edits values from two places: the program's settings, taken over whenever it is
// accepted, and the data file's header, where a value is written only if it changed and the run is
// not read-only.
void CMainFrame::OtherSettingsCommand()
{
    IUserPrompts& prompts = m_app.Prompts();
    CDiaryStore& store = m_app.Store();
    CStartSettingDlg::HeaderValues header;
    header.plainText = store.GetPlainTextMode();
    header.autoResize = store.GetAutoResize();
    const uint32_t stored = store.GetMaxPictureSize();
    header.maxPictureSize = stored ? int(stored) : 1280; // 0 stands for the default size
    CStartSettingDlg dialog(prompts, m_app.Settings(), header, this);
    if (prompts.Run(dialog) != QDialog::Accepted)
        return;
    CAppSettings& s = m_app.Settings();
    const CAppSettings& chosen = dialog.Settings();
    s.todayOpen = chosen.todayOpen;
    s.imeEnable = chosen.imeEnable;
    s.todayRange = chosen.todayRange;
    s.sepBeforeLine = chosen.sepBeforeLine;
    s.sepAfterLine = chosen.sepAfterLine;
    s.firstFocusTitle = chosen.firstFocusTitle;
    s.viewMode = chosen.viewMode;
    s.autoClose = chosen.autoClose;

    const CStartSettingDlg::HeaderValues& after = dialog.Header();
    if (m_app.IsReadOnly())
        return; // the header cannot be written; the dialog's header values go nowhere
    if (after.plainText != header.plainText) {
        store.SetPlainTextMode(after.plainText);
        prompts.Message(Str::EffectiveAfterRestart, MsgIcon::Warning);
        // Leaving plain-text mode brings the format bar back at the next start.
        if (!after.plainText)
            s.editbarVisible = 1;
    }
    if (after.autoResize != header.autoResize)
        store.SetAutoResize(after.autoResize);
    // The comparison is with the value the dialog was given, not the stored one: a stored 0, shown
    // as 1280 and left alone, stays 0 in the header, while a change to 1600 is written.
    if (after.maxPictureSize != header.maxPictureSize)
        store.SetMaxPictureSize(uint32_t(after.maxPictureSize));
}
