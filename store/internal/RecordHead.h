// The head every record starts with, as the engine and the whole-file operations read it.
#pragma once

#include "store/DiaryDate.h"

#include <cstdint>

// The fixed 24-byte head of a record, decoded.
struct RecordHead {
    uint8_t type = 0;
    uint8_t reserved1 = 0; // byte 1: reserved, kept as read
    int16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint32_t length = 0;

    DiaryDate Date() const { return {year, month, day}; }
    // The head of a new record of `type` for `date`, `units` long.
    static RecordHead For(uint8_t type, const DiaryDate& date, uint32_t units);
    static RecordHead Decode(const uint8_t* head24);
    void EncodeInto(uint8_t* head24) const; // bytes 12-23 are left as they are
};
