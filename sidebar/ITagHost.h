// What a sticky-note window needs from the table that owns it (the main frame's note table).
#pragma once

#include "store/StoreTypes.h"

#include <QDate>
#include <QRect>

class CTagWnd;

class ITagHost
{
public:
    virtual ~ITagHost() = default;
    // The main window's rectangle on the screen, which the notes hang on.
    virtual QRect ReferenceRect() const = 0;
    virtual int DotsPerInch() const = 0;
    virtual bool ReadOnly() const = 0;
    // The local calendar date the blink periods are compared with.
    virtual QDate Today() const = 0;
    // Writes the note's record; a failure is reported by the host (once per run).
    virtual bool SaveNote(const StickyNote& note) = 0;
    // The note's size changed: every note is placed again.
    virtual void NoteResized() = 0;
    // Window opacity 0..255 for a note of `ownRate` percent transparency.
    virtual int Opacity(int ownRate) const = 0;

    // The commands of the note's menu and its double click.
    virtual void OpenNoteEntry(const DiaryDate& date) = 0;
    virtual void MoveSidebarTo(const DiaryDate& date) = 0;
    // Removes the note; the window is deleted once its own event has returned.
    virtual void RemoveNote(const DiaryDate& date) = 0;
    // "付箋の詳細設定" for `note`.
    virtual void EditNote(CTagWnd& note) = 0;
};
