// The folding tables. Written out rather than taken from a locale service: none on Linux maps
// half-width kana with their sound marks, hiragana iteration marks and widths exactly this way.
#include "search/FoldText.h"

#include <array>
#include <memory>
#include <mutex>

namespace
{
// Full-width forms of U+FF61-U+FF9F, in order (punctuation, small kana, the prolonged sound mark,
// the kana of the syllabary, and the two sound marks standing alone).
constexpr char16_t kHalfWidthKana[0x3F] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

constexpr char16_t kVoicedMark = 0xFF9E, kSemiVoicedMark = 0xFF9F;

// The one kana a full-width katakana `base` becomes with the voiced (or semi-voiced) mark; 0 when
// there is none.
char16_t Compose(char16_t base, bool semiVoiced)
{
    if (semiVoiced)
        return (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0) ? char16_t(base + 2) : 0;
    if ((base >= 0x30AB && base <= 0x30C1 && (base - 0x30AB) % 2 == 0) || base == 0x30C4 || base == 0x30C6 ||
        base == 0x30C8 || (base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0))
        return char16_t(base + 1);
    switch (base) {
    case 0x30A6: // ウ → ヴ
        return 0x30F4;
    case 0x30EF: // ワ → ヷ
        return 0x30F7;
    case 0x30F2: // ヲ → ヺ
        return 0x30FA;
    default:
        return 0;
    }
}

char16_t Upper(char16_t c)
{
    if (QChar::isSurrogate(c))
        return c;
    const char32_t u = QChar::toUpper(char32_t(c));
    return u <= 0xFFFF ? char16_t(u) : c;
}

char16_t Widen(char16_t c)
{
    if (c == 0x20)
        return 0x3000;
    if (c >= 0x21 && c <= 0x7E)
        return char16_t(c - 0x21 + 0xFF01);
    if (c >= 0xFF61 && c <= 0xFF9F)
        return kHalfWidthKana[c - 0xFF61];
    return c;
}

char16_t Katakana(char16_t c)
{
    if (c >= 0x3041 && c <= 0x3096)
        return char16_t(c + 0x60);
    if (c == 0x309D || c == 0x309E) // ゝゞ → ヽヾ
        return char16_t(c + 0x60);
    return c;
}

// One unit-for-unit table per combination of options, built on first use.
using Table = std::array<char16_t, 0x10000>;

const Table& TableFor(const FoldOptions& o)
{
    static std::unique_ptr<Table> tables[8];
    static std::once_flag once[8];
    const int i = (o.distinguishCase ? 1 : 0) | (o.distinguishWidth ? 2 : 0) | (o.distinguishKana ? 4 : 0);
    std::call_once(once[i], [&] {
        auto t = std::make_unique<Table>();
        for (uint32_t c = 0; c < 0x10000; ++c) {
            char16_t f = char16_t(c);
            if (!o.distinguishCase)
                f = Upper(f);
            if (!o.distinguishWidth)
                f = Widen(f);
            if (!o.distinguishKana)
                f = Katakana(f);
            (*t)[c] = f;
        }
        tables[i] = std::move(t);
    });
    return *tables[i];
}

bool IsHalfWidthKana(char16_t c)
{
    return c >= 0xFF66 && c <= 0xFF9D;
}

template <typename Emit> void Fold(QStringView text, const FoldOptions& options, Emit&& emit)
{
    const Table& table = TableFor(options);
    const char16_t* p = text.utf16();
    const int n = int(text.size());
    const bool compose = !options.distinguishWidth;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (compose && i + 1 < n && IsHalfWidthKana(c) &&
            (p[i + 1] == kVoicedMark || p[i + 1] == kSemiVoicedMark)) {
            if (const char16_t composed = Compose(Widen(c), p[i + 1] == kSemiVoicedMark)) {
                emit(table[composed], i);
                ++i;
                continue;
            }
        }
        emit(table[c], i);
    }
}

// The same folding without the way back, in the form the walks run over every body: the test for a
// half-width kana comes first, as one comparison, since almost no character is one.
int FoldFast(QStringView text, const FoldOptions& options, char16_t* out)
{
    const Table& table = TableFor(options);
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    char16_t* q = out;
    if (options.distinguishWidth) {
        while (p < end)
            *q++ = table[*p++];
        return int(q - out);
    }
    while (p < end) {
        const char16_t c = *p++;
        if (char16_t(c - 0xFF66) <= 0xFF9D - 0xFF66 && p < end &&
            (*p == kVoicedMark || *p == kSemiVoicedMark)) {
            if (const char16_t composed = Compose(Widen(c), *p == kSemiVoicedMark)) {
                *q++ = table[composed];
                ++p;
                continue;
            }
        }
        *q++ = table[c];
    }
    return int(q - out);
}
} // namespace

QString FoldText(QStringView text, const FoldOptions& options, std::vector<int>* sourceIndex)
{
    if (sourceIndex)
        sourceIndex->clear();
    if (options.FoldsNothing()) {
        if (sourceIndex)
            for (int i = 0; i < int(text.size()); ++i)
                sourceIndex->push_back(i);
        return text.toString();
    }
    QString out(text.size(), Qt::Uninitialized);
    char16_t* q = reinterpret_cast<char16_t*>(out.data());
    if (!sourceIndex) {
        out.truncate(FoldFast(text, options, q));
        return out;
    }
    int k = 0;
    Fold(text, options, [&](char16_t c, int source) {
        q[k++] = c;
        sourceIndex->push_back(source);
    });
    out.truncate(k);
    return out;
}

void FoldTextInto(QStringView text, const FoldOptions& options, QString* out)
{
    if (options.FoldsNothing()) {
        *out = text.toString();
        return;
    }
    out->resize(text.size());
    out->truncate(FoldFast(text, options, reinterpret_cast<char16_t*>(out->data())));
}
