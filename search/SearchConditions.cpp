/*
 * Decides whether and where a folded text matches, and turns the period edits into eight-digit
 * keys and back. Prepare has to run after a change of texts or fold options, because the matching
 * functions read only the folded terms. The keys are compared as strings, so each part has a fixed
 * width and an open part is filled with 0s or 9s.
 */
#include "search/SearchConditions.h"

#include "res/MarluneStrings.h"
#include "store/DiaryDate.h"

#include <algorithm>

void SearchConditions::Prepare()
{
    foldedFirst = FoldText(firstText, fold);
    foldedSecond = FoldText(secondText, fold);
}

bool Contains(const QString& folded, const QString& foldedTerm)
{
    if (folded.isEmpty())
        return false;
    return foldedTerm.isEmpty() || folded.indexOf(foldedTerm, 0, Qt::CaseSensitive) >= 0;
}

bool MatchesConditions(const SearchConditions& c, const QString& folded)
{
    const bool first = Contains(folded, c.foldedFirst);
    // An empty second term is left out here; being contained in every non-empty text, it would
    // otherwise reject them all under "and" with `contain` off.
    if ((!c.andMode && !c.orMode) || c.foldedSecond.isEmpty())
        return first;
    const bool second = Contains(folded, c.foldedSecond);
    if (c.orMode)
        return first || second;
    return c.contain ? (first && second) : (first && !second);
}

namespace
{
int IndexFrom(const QString& folded, const QString& term, int start)
{
    if (folded.isEmpty() || start > folded.size())
        return -1;
    return int(folded.indexOf(term, start, Qt::CaseSensitive));
}
} // namespace

int FirstMatchPosition(const SearchConditions& c, const QString& folded, int start)
{
    const int p1 = IndexFrom(folded, c.foldedFirst, start);
    if (!c.contain || !c.UsesSecond())
        return p1;
    const int p2 = IndexFrom(folded, c.foldedSecond, start);
    // Under "or" a text can match by its second term alone, so a missing first term does not end
    // the search.
    if (p1 < 0)
        return p2;
    return p2 < 0 ? p1 : std::min(p1, p2);
}

PeriodBound MakePeriodBound(const QString& yearText, const QString& monthText, const QString& dayText,
                            bool upper)
{
    PeriodBound b;
    const QString y = yearText.trimmed(), m = monthText.trimmed(), d = dayText.trimmed();
    if (y.isEmpty() && m.isEmpty() && d.isEmpty()) {
        b.key = upper ? QStringLiteral("99999999") : QStringLiteral("00000000");
        return b;
    }
    auto fail = [&](int id, int field) {
        b.errorId = id;
        b.field = field;
        return b;
    };
    if (y.isEmpty())
        return fail(Str::EnterYear, 0);
    bool ok = false;
    const int year = y.toInt(&ok);
    if (!ok || year < 1900 || year > 9999)
        return fail(Str::YearFrom1900, 0);
    const QString yyyy = QString::asprintf("%04d", year);
    if (m.isEmpty() && d.isEmpty()) {
        // For 2024 the bounds are "20240000" and "20249999", which enclose every key of that year.
        b.key = yyyy + (upper ? QStringLiteral("9999") : QStringLiteral("0000"));
        return b;
    }
    // A day given without a month ends up here, since the year-only case has already returned.
    if (m.isEmpty())
        return fail(Str::EnterMonth, 1);
    const int month = m.toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return fail(Str::WrongMonth, 1);
    if (d.isEmpty()) {
        b.key =
            yyyy + QString::asprintf("%02d", month) + (upper ? QStringLiteral("99") : QStringLiteral("00"));
        return b;
    }
    const int day = d.toInt(&ok);
    // Year and month are valid by now, so the day can be checked against the length of that month.
    if (!ok || day < 1 || day > DiaryDate::DaysInMonth(year, month))
        return fail(Str::WrongDay, 2);
    b.key = yyyy + QString::asprintf("%02d%02d", month, day);
    return b;
}

void SplitPeriodBound(const QString& key, bool upper, QString* year, QString* month, QString* day)
{
    year->clear();
    month->clear();
    day->clear();
    const QString open = upper ? QStringLiteral("99999999") : QStringLiteral("00000000");
    if (key.size() != 8 || key == open)
        return;
    const QString none = upper ? QStringLiteral("99") : QStringLiteral("00");
    *year = key.left(4);
    // Only the filler of the same side counts as empty: the upper bound "20240299" shows 2024, 02
    // and no day.
    if (key.mid(4, 2) != none)
        *month = key.mid(4, 2);
    if (key.mid(6, 2) != none)
        *day = key.mid(6, 2);
}
