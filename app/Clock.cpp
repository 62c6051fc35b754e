/*
 * Turns a clock reading into the diary's day: with hour 4, 03:59 on 1 May gives 30 April and 04:00
 * gives 1 May.
 */
#include "app/Clock.h"

QDate LogicalToday(const QDateTime& now, int todayRangeHour)
{
    const QDate date = now.date();
    return now.time().hour() < todayRangeHour ? date.addDays(-1) : date;
}

DiaryDate ToDiaryDate(const QDate& date)
{
    return {date.year(), date.month(), date.day()};
}
