// What the diary windows need from the main window that holds them: the tab list, the recent
// entries, the sidebar, messages and dialogs, settings and the clock. The main frame implements it;
// tests use a small host of their own.
#pragma once

#include "store/StoreTypes.h"
#include "store/StoreUi.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <cstdint>

class CDiaryStore;
class QDialog;
class QUrl;
class QWidget;

// A Windows colour value 0x00BBGGRR, as the settings and the entry heads keep colours.
inline QColor ColorFromRef(uint32_t ref)
{
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}
inline uint32_t RefFromColor(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// The settings the diary windows read; the host fills it from its settings record.
struct DiarySettings {
    // FONT/*: the body editor's default character format.
    QString fontName = QStringLiteral("ＭＳ Ｐゴシック");
    int fontHeight = 110; // tenths of a point
    int fontBold = 400;   // weight; anything but 400 is bold
    bool fontItalic = false;
    bool fontUnderline = false;
    bool fontStrikeout = false;
    uint32_t fontColor = 0;
    // MAIN_WINDOW/COLOR_SPECIFY and BACK_COLOR: the body's background.
    bool backColorSpecify = false;
    uint32_t backColor = 0xFFFFF5; // RGB 245,255,255
    bool firstFocusTitle = false;  // ETC/FIRST_FOCUS_TITLE
    bool weatherEnable = false;    // ETC/WEATHER_ENABLE
    // TITLECOL/TITLECOLOR32, BACKCOL_SPEC, BACKCOLOR, BLINK: colours of a new entry.
    EntryColours titleDefaults{0, false, 0xFFFFFF, 0, false};
    uint32_t selectedColor = 0x0000FF; // EDIT/SELECTED_COLOR, red
    // ETC/ATTACHLOADFOLDER, ATTACHSAVEFOLDER, NOUSE_INTERNAL_PICVIEWER
    QString attachLoadFolder;
    QString attachSaveFolder;
    bool internalViewer = true;
};

// One tab of the main window's tab list.
struct DiaryTab {
    DiaryDate date;
    QString caption;
    int width = 0; // pixels
    bool pinned = false;
};

enum class AskButtons { YesNo, YesNoCancel, OkCancel };
enum class AskAnswer { Yes, No, Cancel, Ok };

class IDiaryHost
{
public:
    virtual ~IDiaryHost() = default;

    virtual CDiaryStore& Store() = 0;
    virtual const DiarySettings& Settings() const = 0;
    // EDIT/SELECTED_COLOR changed (the format bar's colour button).
    virtual void SetSelectedColor(uint32_t colorRef) = 0;
    // The local time; a seam for the inserts that stamp the time.
    virtual QDateTime Now() const { return QDateTime::currentDateTime(); }
    virtual bool BlinkPhase() const = 0;

    // ---- the tab list (at most 100 tabs; the host makes captions and widths) ----
    virtual int TabCount() const = 0;
    virtual DiaryTab Tab(int index) const = 0;
    virtual int CurrentTab() const = 0;
    virtual void SetCurrentTab(int index) = 0;
    virtual int FirstVisibleTab() const = 0;
    virtual void SetFirstVisibleTab(int index) = 0;
    // Appends a tab and makes it current; false when the list is full.
    virtual bool AddTab(const DiaryDate& date, bool pinned) = 0;
    virtual void RemoveTab(int index) = 0;
    // Moves the tab at `from` to `to`, shifting the ones between (the user's own order).
    virtual void MoveTab(int from, int to) = 0;
    virtual void SetTabPinned(int index, bool pinned) = 0;
    virtual void SetTabDate(int index, const DiaryDate& date) = 0;
    // The double-press window of a tab (timer 3).
    virtual void StartTabPressTimer() = 0;
    virtual bool TabPressPending() const = 0;

    // ---- the entry windows' place in the main window ----
    // The parent of new diary windows (the area between the bars).
    virtual QWidget* FrameParent() = 0;
    // Shows `frame` as the visible diary window.
    virtual void ShowFrame(QWidget* frame) = 0;
    // The first diary window opened or the last one closed (menus switch).
    virtual void EntriesOpenChanged(bool anyOpen) = 0;
    virtual void SetPreviousActiveDate(const DiaryDate& date) = 0;

    // ---- the rest of the program ----
    virtual void AddRecentEntry(const QString& title) = 0;
    // The day list's row of `date` after a save; an empty title and body mean the entry is gone.
    virtual void RefreshDay(const DiaryDate& date, const QString& title, const QString& body,
                            const EntryColours& colours) = 0;
    // Rebuilds and repaints the day list (after a delete).
    virtual void RebuildDayList() = 0;
    virtual bool HasStickyNote(const DiaryDate& date) const = 0;
    virtual void RemoveStickyNote(const DiaryDate& date) = 0;
    // Commands carried out by other parts of the program for an entry: sticky note on/off (32828,
    // 32861), move the sidebar (33057), print (57607), attach by dialog (32838).
    virtual void EntryCommand(int id, const DiaryDate& date) = 0;
    // Shows attachment `number` of `date`: a picture in the viewer, a file with its program.
    virtual void ShowAttachment(const DiaryDate& date, int number, bool picture) = 0;
    virtual void OpenUrl(const QUrl& url) = 0;
    // engine: 0 Google, 1 Yahoo! JAPAN, 2 Bing; checks the length itself (message 198).
    virtual void SearchWeb(int engine, const QString& text) = 0;
    virtual bool CalendarFloating() const { return false; }
    // What the toolbar mirrors besides the active entry.
    virtual bool SearchTextEmpty() const { return true; }
    virtual bool EntriesOnlyFilter() const { return false; }
    virtual bool PicturesOnlyFilter() const { return false; }

    // ---- attachments ----
    // The program's temporary folder: copies handed to other programs are written there.
    virtual QString TemporaryFolder() = 0;
    // Opens attachment `number` of `date` with the program the desktop associates with its type.
    virtual void OpenWithProgram(const DiaryDate& date, int number) = 0;
    // Remembers ETC/ATTACHLOADFOLDER (`save` false) or ATTACHSAVEFOLDER.
    virtual void SetAttachFolder(bool save, const QString& folder) = 0;
    // An open-file (or save-file) dialog; the chosen path, empty on Cancel.
    virtual QString ChooseFile(bool save, const QString& title, const QString& start,
                               const QStringList& filters) = 0;

    // ---- messages, questions and dialogs (scripted in tests) ----
    virtual void ShowMessage(int stringId, MsgIcon icon, const QStringList& args = {}) = 0;
    virtual AskAnswer Ask(int stringId, AskButtons buttons, MsgIcon icon, const QStringList& args = {}) = 0;
    // Runs a modal dialog; returns QDialog::Accepted or Rejected.
    virtual int ExecDialog(QDialog& dialog) = 0;
};
