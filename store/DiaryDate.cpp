/*
 * Holds the calendar rules and turns dates into text and back. FormatKey writes the key text for
 * both Key and CompareKeys, so the text and the order agree; Joined and Split serve the dash and
 * slash forms, which differ only in the separator. The parsers check form alone and write their
 * result only on success, so a caller must still ask IsValid whether the day exists.
 */
#include "store/DiaryDate.h"

#include <charconv>
#include <cstring>

namespace
{
// Writes the text key into buf (no terminator) and returns its length; handles years and
// months outside the usual widths the way "%04d%02d%02d" does.
int FormatKey(const DiaryDate& d, char* buf)
{
    char* p = buf;
    // The sign counts towards the width, as in printf: -5 at width 4 becomes "-005", and a value
    // wider than its field is written in full.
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

QString Padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString Joined(const DiaryDate& d, QChar separator)
{
    QString text = Padded(d.year, 4);
    // A day without a month still writes the month as 00, so the day keeps its place: {2024, 0, 5}
    // gives "2024-00-05".
    if (d.month != 0 || d.day != 0)
        text += separator + Padded(d.month, 2);
    if (d.day != 0)
        text += separator + Padded(d.day, 2);
    return text;
}

bool Digits(const QString& text, int from, int count, int* value)
{
    // The caller must have checked the length, as the range is read without a test. Only ASCII
    // digits pass, and `value` stays untouched on failure.
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    *value = v;
    return true;
}

bool Split(const QString& text, QChar separator, DiaryDate* out)
{
    const qsizetype n = text.size();
    if (n != 4 && n != 7 && n != 10)
        return false;
    DiaryDate d;
    if (!Digits(text, 0, 4, &d.year))
        return false;
    // A month or day the form spells out is never 00: "2024-00" is no year note.
    if (n >= 7 && (text.at(4) != separator || !Digits(text, 5, 2, &d.month) || d.month == 0))
        return false;
    if (n == 10 && (text.at(7) != separator || !Digits(text, 8, 2, &d.day) || d.day == 0))
        return false;
    *out = d;
    return true;
}
} // namespace

bool DiaryDate::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DiaryDate::DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Also keeps the table index below within 0 to 11.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool DiaryDate::IsValid(int minYear) const
{
    if (year < minYear || year > 9999)
        return false;
    // 2024 with month 0 and day 5 fails here; 2023-02-29 fails below because DaysInMonth gives 28.
    if (month == 0)
        return day == 0;
    return month <= 12 && day >= 0 && day <= DaysInMonth(year, month);
}

QString DiaryDate::Key() const
{
    // Three fields of at most a sign and ten digits need 33 characters, so 48 is enough.
    char buf[48];
    const int n = FormatKey(*this, buf);
    return QString::fromLatin1(buf, n);
}

bool DiaryDate::FromKey(const QString& key, DiaryDate* out)
{
    // Unlike Split, this accepts zeros, since "20240000" is a year note's key; "20241399" also
    // parses, with month 13.
    if (key.size() != 8)
        return false;
    DiaryDate d;
    if (!Digits(key, 0, 4, &d.year) || !Digits(key, 4, 2, &d.month) || !Digits(key, 6, 2, &d.day))
        return false;
    *out = d;
    return true;
}

QString DiaryDate::DashText() const
{
    return Joined(*this, QLatin1Char('-'));
}

bool DiaryDate::FromDashText(const QString& text, DiaryDate* out)
{
    return Split(text, QLatin1Char('-'), out);
}

QString DiaryDate::SlashText() const
{
    return Joined(*this, QLatin1Char('/'));
}

bool DiaryDate::FromSlashText(const QString& text, DiaryDate* out)
{
    return Split(text, QLatin1Char('/'), out);
}

int CompareKeys(const DiaryDate& a, const DiaryDate& b)
{
    // The common case: both keys are exactly eight digits, so text order is numeric order.
    auto plain = [](const DiaryDate& d) {
        return d.year >= 0 && d.year <= 9999 && d.month <= 99 && d.day <= 99;
    };
    if (plain(a) && plain(b)) {
        // 5 January 2024 gives 20240105 and the note for that month 20240100, so the note sorts
        // first.
        const long ka = long(a.year) * 10000 + a.month * 100 + a.day;
        const long kb = long(b.year) * 10000 + b.month * 100 + b.day;
        return ka < kb ? -1 : (ka > kb ? 1 : 0);
    }
    char ba[48], bb[48];
    const int na = FormatKey(a, ba), nb = FormatKey(b, bb);
    // Compares the common length first; if that is equal, the shorter key sorts first, as text
    // does.
    const int c = std::memcmp(ba, bb, size_t(std::min(na, nb)));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}
