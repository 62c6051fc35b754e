// The diary's sense of "today": an injectable clock and the logical day that starts at a set hour.
#pragma once

#include "store/StoreTypes.h"

#include <QDate>
#include <QDateTime>

class IClock
{
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0;
};

class CSystemClock : public IClock
{
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

// Before `todayRangeHour` o'clock the previous calendar day still counts as today, so that writing
// after midnight lands in the evening's entry.
QDate LogicalToday(const QDateTime& now, int todayRangeHour);

DiaryDate ToDiaryDate(const QDate& date);
