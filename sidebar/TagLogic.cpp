/*
 * Pure calculations for sticky notes: placement, dragging, blinking, opacity, default label and
 * the check of a typed period. PlaceNote turns a stored position into a point, and DragNote goes
 * the other way, from a pointer to an edge and position that can be stored. Nothing is kept
 * between calls, so the results depend on the arguments alone.
 */
#include "sidebar/TagLogic.h"

#include <algorithm>

namespace tag
{

QPoint PlaceNote(const QRect& reference, const QSize& size, bool rightEdge, int position)
{
    const int height = reference.height();
    // With a height of 800, position 9500 gives 760; a note 60 high would end at 820, so it moves
    // up to 740.
    int offset = int(int64_t(position) * height / kPositionScale);
    if (offset + size.height() > height)
        offset = height - size.height();
    // Must follow the bottom limit: a note taller than the window makes that offset negative.
    offset = std::max(offset, 0);
    const int x = rightEdge ? reference.x() + reference.width() : reference.x() - size.width();
    return {x, reference.y() + offset};
}

DragPlace DragNote(const QRect& reference, const QSize& size, const QPoint& pointer, int grabOffsetY)
{
    DragPlace place;
    place.rightEdge = pointer.x() >= reference.x() + reference.width() / 2;
    const int lowest = reference.y() + reference.height() - size.height();
    // The upper limit is applied last, so a note taller than the window hangs from its top.
    const int top = std::max(reference.y(), std::min(pointer.y() - grabOffsetY, lowest));
    // Division drops the remainder: 1 pixel down in a height of 768 is stored as 13, which
    // PlaceNote turns back into 0. topLeft keeps the undivided value.
    place.position =
        reference.height() > 0 ? int(int64_t(top - reference.y()) * kPositionScale / reference.height()) : 0;
    place.position = std::clamp(place.position, 0, kPositionScale);
    place.topLeft = {place.rightEdge ? reference.x() + reference.width() : reference.x() - size.width(), top};
    return place;
}

bool InBlinkPeriod(const StickyNote& note, const QDate& today)
{
    // Year, month and day packed as yyyymmdd compare in date order; both end days count as inside.
    const int now = today.year() * 10000 + today.month() * 100 + today.day();
    auto number = [](const DiaryDate& d) { return d.year * 10000 + d.month * 100 + d.day; };
    return (!note.startEnabled || now >= number(note.start)) && (!note.endEnabled || now <= number(note.end));
}

int NoteOpacity(bool translucent, bool oneRateForAll, int commonRate, int ownRate)
{
    if (!translucent)
        return 255;
    // The rate is transparency in percent: 30 gives 70 * 255 / 100 = 178, and 100 gives 0.
    const int rate = std::clamp(oneRateForAll ? commonRate : ownRate, 0, 100);
    // In whole numbers: 2.55 in floating point would make a rate of 0 slightly translucent (254).
    return std::min(255, (100 - rate) * 255 / 100);
}

QString NewNoteText(const DiaryDate& date, const QString& title)
{
    if (!title.isEmpty())
        return title;
    // Tested before the day, because a year note has both month and day 0.
    if (date.month == 0)
        return QStringLiteral("%1年").arg(date.year, 4, 10, QLatin1Char('0'));
    if (date.day == 0)
        return QStringLiteral("%1年%2月")
            .arg(date.year, 4, 10, QLatin1Char('0'))
            .arg(date.month, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1年%2月%3日")
        .arg(date.year, 4, 10, QLatin1Char('0'))
        .arg(date.month, 2, 10, QLatin1Char('0'))
        .arg(date.day, 2, 10, QLatin1Char('0'));
}

namespace
{
// One date of the period: 0 when good, else the fault.
PeriodFault CheckDate(const QString& year, const QString& month, const QString& day, int firstField)
{
    if (year.trimmed().isEmpty())
        return {58113, firstField};
    // Text that is no number converts to 0 and so fails the range checks here and below.
    const int y = year.trimmed().toInt();
    if (y < 1900)
        return {58114, firstField};
    if (month.trimmed().isEmpty())
        return {203, firstField + 1};
    const int m = month.trimmed().toInt();
    if (m < 1 || m > 12)
        return {205, firstField + 1};
    if (day.trimmed().isEmpty())
        return {206, firstField + 2};
    const int d = day.trimmed().toInt();
    // Needs the year and month already checked: 29 February 2023 exceeds 28 days and returns 207.
    if (d < 1 || d > QDate(y, m, 1).daysInMonth())
        return {207, firstField + 2};
    return {};
}

QString Key(const QString& year, const QString& month, const QString& day)
{
    // Zero padding makes text order match date order for four-digit years: 2024, 3, 5 becomes
    // 20240305.
    return QStringLiteral("%1%2%3")
        .arg(year.trimmed().toInt(), 4, 10, QLatin1Char('0'))
        .arg(month.trimmed().toInt(), 2, 10, QLatin1Char('0'))
        .arg(day.trimmed().toInt(), 2, 10, QLatin1Char('0'));
}
} // namespace

PeriodFault CheckPeriod(const PeriodInput& in)
{
    // An end that is switched off is not checked, whatever its fields hold.
    if (in.fromOn)
        if (const PeriodFault f = CheckDate(in.fromYear, in.fromMonth, in.fromDay, 0); f.message)
            return f;
    if (in.toOn)
        if (const PeriodFault f = CheckDate(in.toYear, in.toMonth, in.toDay, 3); f.message)
            return f;
    // Reached only when both dates are good. Equal dates pass; a reversed period is reported on
    // the start year.
    if (in.fromOn && in.toOn &&
        Key(in.fromYear, in.fromMonth, in.fromDay) > Key(in.toYear, in.toMonth, in.toDay))
        return {162, 0};
    return {};
}

} // namespace tag
