// The sticky notes' rules apart from their windows: where a note hangs, how a drag moves it, when
// it blinks, how opaque it is, and the checks of the period in "色の設定".
#pragma once

#include "store/StoreTypes.h"

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace tag
{

constexpr int kMaxNotes = 100;
constexpr int kPositionScale = 10000; // positions are ten-thousandths of the main window's height
constexpr int kMaxTextChars = 20;     // the longest text the settings dialog takes

// The top-left corner of a note of `size` hanging on `reference` (the main window's rectangle):
// outside the left edge or right of the right edge, `position` ten-thousandths down, kept inside
// the reference's height (at the top when the window is shorter than the note).
QPoint PlaceNote(const QRect& reference, const QSize& size, bool rightEdge, int position);

// Where a drag puts the note: the edge follows the half of `reference` the pointer is in, the top
// follows the pointer (`grabOffsetY` below the note's top) within the reference.
struct DragPlace {
    bool rightEdge = false;
    int position = 0;
    QPoint topLeft;
};
DragPlace DragNote(const QRect& reference, const QSize& size, const QPoint& pointer, int grabOffsetY);

// True while today lies within the note's blink period (an end left open is no limit).
bool InBlinkPeriod(const StickyNote& note, const QDate& today);

// The window opacity 0..255 of a note: opaque unless notes are translucent; one rate for all or the
// note's own.
int NoteOpacity(bool translucent, bool oneRateForAll, int commonRate, int ownRate);

// The label of a new note: the entry's title, or the entry's date when it has none.
QString NewNoteText(const DiaryDate& date, const QString& title);

// The blink period fields of "色の設定" as typed.
struct PeriodInput {
    bool fromOn = false;
    QString fromYear, fromMonth, fromDay;
    bool toOn = false;
    QString toYear, toMonth, toDay;
};
// The first fault of the period: the message number and the field (0-2 start year, month, day;
// 3-5 end year, month, day). message 0 means the period is good.
struct PeriodFault {
    int message = 0;
    int field = 0;
};
PeriodFault CheckPeriod(const PeriodInput& input);

} // namespace tag
