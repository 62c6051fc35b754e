// Checks the date typed into the date dialog and the dates read back from recent-entry titles.
#pragma once

#include "store/StoreTypes.h"

#include <QString>

struct DateInputResult {
    enum Field { None, Year, Month, Day };
    int messageId = 0;  // 0 when the input is valid
    Field field = None; // the edit whose text is selected after the message
    DiaryDate date;     // month or day 0 for a year or month note
};

// Year, month and day as typed (empty texts allowed for month and day).
DateInputResult CheckDateInput(const QString& year, const QString& month, const QString& day);
