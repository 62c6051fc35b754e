#include "store/StoreTypes.h"

#include "store/internal/RecordLayout.h"

#include <charconv>
#include <cstring>

namespace
{
// Writes the text key into buf (no terminator) and returns its length; handles years and
// months outside the usual widths the way "%04d%02d%02d" does.
int FormatKey(const DiaryDate& d, char* buf)
{
    char* p = buf;
    auto put = [&p](int value, int width) {
        char tmp[16];
        auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, value < 0 ? -value : value);
        (void)ec;
        const int digits = int(end - tmp);
        if (value < 0)
            *p++ = '-';
        for (int i = digits + (value < 0 ? 1 : 0); i < width; ++i)
            *p++ = '0';
        std::memcpy(p, tmp, size_t(digits));
        p += digits;
    };
    put(d.year, 4);
    put(d.month, 2);
    put(d.day, 2);
    return int(p - buf);
}
} // namespace

QString DiaryDate::Key() const
{
    char buf[48];
    const int n = FormatKey(*this, buf);
    return QString::fromLatin1(buf, n);
}

bool DiaryDate::FromKey(const QString& key, DiaryDate* out)
{
    if (key.size() != 8)
        return false;
    for (QChar c : key)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    out->year = key.left(4).toInt();
    out->month = key.mid(4, 2).toInt();
    out->day = key.mid(6, 2).toInt();
    return true;
}

int CompareKeys(const DiaryDate& a, const DiaryDate& b)
{
    // The common case: both keys are exactly eight digits, so text order is numeric order.
    auto plain = [](const DiaryDate& d) {
        return d.year >= 0 && d.year <= 9999 && d.month <= 99 && d.day <= 99;
    };
    if (plain(a) && plain(b)) {
        const long ka = long(a.year) * 10000 + a.month * 100 + a.day;
        const long kb = long(b.year) * 10000 + b.month * 100 + b.day;
        return ka < kb ? -1 : (ka > kb ? 1 : 0);
    }
    char ba[48], bb[48];
    const int na = FormatKey(a, ba), nb = FormatKey(b, bb);
    const int c = std::memcmp(ba, bb, size_t(std::min(na, nb)));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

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
    r.flags = h[1];
    r.year = int16_t(rec::Get16(h, 2));
    r.month = h[4];
    r.day = h[5];
    r.length = rec::Get32(h, rec::kLength);
    return r;
}

void RecordHead::EncodeInto(uint8_t* h) const
{
    h[0] = type;
    h[1] = flags;
    rec::Put16(h, 2, uint16_t(year));
    h[4] = month;
    h[5] = day;
    h[6] = h[7] = 0;
    rec::Put32(h, rec::kLength, length);
}
