// Plain value types shared by the store and its callers.
#pragma once

#include <QByteArray>
#include <QString>
#include <compare>
#include <cstdint>

using Unit = uint64_t; // a unit number; 0 means "not found" (unit 0 is the header)

// The date of an entry: a day, a month note (day 0) or a year note (month and day 0).
struct DiaryDate {
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const DiaryDate&) const = default;
    // "%04d%02d%02d": keys compare as text, which orders a month note before its first day.
    QString Key() const;
    // Parses "YYYYMMDD" keys; false for anything else.
    static bool FromKey(const QString& key, DiaryDate* out);
    bool IsYearNote() const { return month == 0 && day == 0; }
    bool IsMonthNote() const { return month != 0 && day == 0; }
};

// The fixed 24-byte head of a record, decoded.
struct RecordHead {
    uint8_t type = 0;
    uint8_t flags = 0; // the reserved byte 1: kPending for records of an uncommitted save
    int16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint32_t length = 0;

    DiaryDate Date() const { return {year, month, day}; }
    static RecordHead Decode(const uint8_t* head24);
    void EncodeInto(uint8_t* head24) const; // bytes 12-23 are left as they are
};

// Compares two dates by their text keys (the order every range and neighbour search uses).
int CompareKeys(const DiaryDate& a, const DiaryDate& b);

// The per-date colour fields of an entry head.
struct EntryColours {
    uint32_t titleColour = 0; // 0x00BBGGRR
    bool backgroundSet = false;
    uint32_t backgroundColour = 0; // 0x00BBGGRR
    uint8_t blink = 0;             // 0 none, 1 text, 2 text and background
    bool coloursSet = false;       // false: the display defaults apply
    bool operator==(const EntryColours&) const = default;
};

// What the diary document saves for one date.
struct EntryData {
    DiaryDate date;
    QString title;
    QString weather;
    EntryColours colours;
    QString body;   // the body as plain text
    QByteArray rtf; // the body as RTF; written only when plain-text mode is off and this is not null
};
