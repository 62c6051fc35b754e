// What the main frame needs from the diary windows, the sidebar and the sticky notes, which live in
// their own libraries and register themselves with the frame. Until one is registered the frame
// uses a do-nothing stand-in, so the shell runs on its own.
#pragma once

#include "store/StoreTypes.h"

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
    virtual void FinishFirstDisplay() {}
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
