/*
 * Turns what was typed in the search window into either an error with the field to focus or a pair
 * of period keys, and keeps the list of recent texts. The check stops at the first fault, so later
 * fields are not looked at until earlier ones pass. Without a period, the default keys stay.
 */
#include "app/FindForm.h"

#include "res/MarluneStrings.h"
#include "search/SearchConditions.h"

FindFormCheck CheckFindForm(const FindFormInput& input)
{
    FindFormCheck check;
    if (input.first.isEmpty()) {
        check.errorId = Str::EnterSearchText;
        check.focus = FindField::FirstText;
        return check;
    }
    if (!input.period)
        return check;
    const struct {
        const std::array<QString, 3>& edits;
        bool upper;
        QString* key;
        FindField firstField;
    } bounds[] = {{input.from, false, &check.fromKey, FindField::FromYear},
                  {input.to, true, &check.toKey, FindField::ToYear}};
    for (const auto& b : bounds) {
        const PeriodBound bound = MakePeriodBound(b.edits[0], b.edits[1], b.edits[2], b.upper);
        if (bound.errorId) {
            check.errorId = bound.errorId;
            // `bound.field` counts on from the first field of its bound: for the end, ToYear (5)
            // plus 1 gives ToMonth (6). The enum must keep year, month, day in this order.
            check.focus = FindField(int(b.firstField) + bound.field);
            return check;
        }
        *b.key = bound.key;
    }
    // The keys compare as text. No single field is at fault here, so the focus stays None.
    if (check.fromKey > check.toKey)
        check.errorId = Str::FromAfterTo;
    return check;
}

void CSearchHistory::Enter(const QString& text)
{
    const qsizetype i = m_entries.indexOf(text);
    // Removing before prepending keeps one copy at most, so one removal is enough.
    if (i >= 0)
        m_entries.removeAt(i);
    m_entries.prepend(text);
    while (m_entries.size() > kSize)
        m_entries.removeLast();
}

QStringList CSearchHistory::Shown() const
{
    QStringList shown;
    for (const QString& entry : m_entries)
        if (!entry.isEmpty() && !shown.contains(entry))
            shown << entry;
    return shown;
}
