// What the main frame needs from the diary windows, the sidebar and the sticky notes, which live in
// their own libraries and register themselves with the frame. Until one is registered the frame
// uses a do-nothing stand-in, so the shell runs on its own. The diary windows and the sidebar also
// reach each other only through these interfaces, as the frame hands them out.
#pragma once

#include "store/StoreTypes.h"

#include <QString>

class QWidget;

// The open entries: their documents, windows and tab band.
class IDiaryWindows
{
public:
    virtual ~IDiaryWindows() = default;
    // Opens the entry of `date` or activates its window; false when nothing was opened.
    virtual bool OpenDiary(const DiaryDate& date, bool keepOpen) = 0;
    virtual int OpenCount() const = 0;
    // Saves every modified entry (without asking) and closes every entry window.
    virtual void CloseAll() = 0;
    // A command meant for the active entry (editing, next/previous entry, print, ...); false when
    // the windows do not handle it.
    virtual bool HandleCommand(int id) = 0;
    // Timer 1: the blink phase changed.
    virtual void SetBlinkPhase(bool) {}
    // Timer 2: bring the toolbar and the format bar up to date with the active entry.
    virtual void UpdateBars() {}
    // The date of the active entry window; year 0 when no entry is open.
    virtual DiaryDate ActiveDate() const { return {0, 0, 0}; }
    // The frame's delete command for a date (asks, closes its window and deletes the entry).
    virtual void DeleteDiary(const DiaryDate&) {}
    // The colours of a date were stored elsewhere: an open window of that date takes them, so that
    // its next save does not write the old ones back.
    virtual void ColoursChanged(const DiaryDate&, const EntryColours&) {}
    // The display settings changed: body background, head views and tab bands of the open entries
    // follow.
    virtual void DisplaySettingsChanged() {}
    // The attachments of a date changed outside its window (viewer, day list): an open window
    // reads them again.
    virtual void AttachmentsChanged(const DiaryDate&) {}
    // Saves every modified entry (before a context menu of another window).
    virtual void SaveAllModified() {}
};

// The docking sidebar with its day list and calendar.
class ISidebar
{
public:
    virtual ~ISidebar() = default;
    virtual QWidget* Widget() = 0;
    virtual void Rebuild() = 0;
    virtual bool HandleCommand(int id) = 0;
    virtual void SetBlinkPhase(bool) {}
    // The logical today moved on (the today mark must move).
    virtual void TodayChanged() {}
    virtual bool ExistOnly() const = 0;
    virtual bool PicturesOnly() const { return false; }
    virtual void FinishFirstDisplay() {}
    // An entry was saved or deleted (a note when day or month is 0): its row and calendar day follow.
    virtual void DayChanged(const DiaryDate&, const QString& /*title*/, const QString& /*body*/,
                            const EntryColours&)
    {
    }
    // Scrolls the day list to `date` (a note: its month or year).
    virtual void ShowDate(const DiaryDate&) {}
    // Another entry window became active (or none is left): the active-date marks move.
    virtual void ActiveEntryChanged() {}
    // The display settings changed: colours, lists and side are read again.
    virtual void ReloadSettings() {}
};

// The sticky-note windows on the desktop.
class IStickyNotes
{
public:
    virtual ~IStickyNotes() = default;
    virtual void CreateAll() = 0;
    virtual void DestroyAll() = 0;
    virtual void Reposition() {}
    virtual void SetBlinkPhase(bool) {}
};
