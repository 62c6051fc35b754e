/*
 * Converts record heads between the RecordHead struct and their stored bytes; Decode and
 * EncodeInto use the same offsets and must change together.
 */
#include "store/StoreTypes.h"

#include "store/internal/RecordHead.h"
#include "store/internal/RecordLayout.h"

RecordHead RecordHead::For(uint8_t type, const DiaryDate& date, uint32_t units)
{
    RecordHead head;
    head.type = type;
    head.year = int16_t(date.year);
    head.month = uint8_t(date.month);
    head.day = uint8_t(date.day);
    head.length = units;
    return head;
}

RecordHead RecordHead::Decode(const uint8_t* h)
{
    RecordHead r;
    r.type = h[0];
    r.reserved1 = h[1];
    r.year = int16_t(rec::Get16(h, 2));
    r.month = h[4];
    r.day = h[5];
    r.length = rec::Get32(h, rec::kLength);
    return r;
}

void RecordHead::EncodeInto(uint8_t* h) const
{
    h[0] = type;
    h[1] = reserved1;
    rec::Put16(h, 2, uint16_t(year));
    h[4] = month;
    h[5] = day;
    // Decode does not keep bytes 6 and 7, so a head read and written back has zeros there.
    h[6] = h[7] = 0;
    rec::Put32(h, rec::kLength, length);
}
