// Entry titles, date forms and date checks shared by the diary windows.
#pragma once

#include "store/StoreTypes.h"

#include <QString>

// One-character weekday name of a day ("日" for Sunday ... "土"); empty for an impossible date.
QString DiaryWeekday(const DiaryDate& date);
// "2024年01月05日(金)", "2024年01月" or "2024年": the window title and the document's name.
QString MakeDiaryTitle(const DiaryDate& date);
// Reads a caption back (documents open by date; this is for captions kept as text): the year from characters
// 0-3, the month when character 7 is "月", the day when character 10 is "日"; what is missing is 0.
DiaryDate ParseDiaryTitle(const QString& title);
// "【日記:2024/01/05】"
QString DiaryLink(const DiaryDate& date);
