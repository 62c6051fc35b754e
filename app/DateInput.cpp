/*
 * Trims the three texts and checks them from year to day, stopping at the first failure; a failed
 * result names the message and the edit, and its date is left at the default.
 */
#include "app/DateInput.h"

#include "res/MarluneStrings.h"

#include <QDate>

DateInputResult CheckDateInput(const QString& yearText, const QString& monthText, const QString& dayText)
{
    DateInputResult r;
    const QString y = yearText.trimmed(), m = monthText.trimmed(), d = dayText.trimmed();
    if (y.isEmpty())
        return {Str::EnterYear, DateInputResult::Year, {}};
    // toInt gives 0 for text that is no number, so "abc" is refused by the 1900 check.
    r.date.year = y.toInt();
    if (r.date.year < 1900)
        return {Str::YearFrom1900, DateInputResult::Year, {}};
    if (!d.isEmpty() && m.isEmpty())
        return {Str::EnterMonth, DateInputResult::Month, {}};
    if (!m.isEmpty()) {
        r.date.month = m.toInt();
        if (r.date.month < 1 || r.date.month > 12)
            return {Str::WrongMonth, DateInputResult::Month, {}};
    }
    if (!d.isEmpty()) {
        r.date.day = d.toInt();
        if (r.date.day < 1 || r.date.day > DiaryDate::DaysInMonth(r.date.year, r.date.month))
            return {Str::WrongDay, DateInputResult::Day, {}};
    }
    return r;
}
