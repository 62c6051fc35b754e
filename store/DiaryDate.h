// The date of an entry and every rule about dates: validity, days in a month, the key that orders
// the file, and the text forms of the command line, the export folder and the link strings.
#pragma once

#include <QString>

// A day, a month note (day 0) or a year note (month and day 0).
struct DiaryDate {
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const DiaryDate&) const = default;
    bool IsYearNote() const { return month == 0 && day == 0; }
    bool IsMonthNote() const { return month != 0 && day == 0; }

    static bool IsLeapYear(int year);
    // 28 to 31; 0 for a month outside 1-12.
    static int DaysInMonth(int year, int month);
    // A year from `minYear` to 9999 and a real day, a month note or a year note. The diary keeps years
    // from 1900 on; the command line takes any four-digit year.
    bool IsValid(int minYear = 1900) const;

    // "%04d%02d%02d": keys compare as text, which orders a month note before its first day.
    QString Key() const;
    // Parses "YYYYMMDD" keys; false for anything else.
    static bool FromKey(const QString& key, DiaryDate* out);
    // "2024-01-05", "2024-01" or "2024": the command line's form and the export folder's names.
    QString DashText() const;
    // Reads the dash form: exactly 4, 7 or 10 characters, digits and "-" in their places, no 00 month
    // or day. Only the form is checked; validity is the caller's (IsValid).
    static bool FromDashText(const QString& text, DiaryDate* out);
    // "2024/01/05", "2024/01" or "2024": the date inside link strings.
    QString SlashText() const;
    static bool FromSlashText(const QString& text, DiaryDate* out);
};

// Compares two dates by their text keys (the order every range and neighbour search uses).
int CompareKeys(const DiaryDate& a, const DiaryDate& b);
