/*
 * Searches a folded copy of the text and reports a hit in positions of the unfolded one. Folding
 * may change the number of units, so Fold() keeps, for each folded unit, the position it came
 * from. FoldedIndex() takes a caller's position into the folded text, and Span() brings a match
 * back.
 */
#include "search/TextFind.h"

#include <algorithm>
#include <vector>

namespace
{
// A folded text with the way back to the text it came from.
struct Folded {
    QString text;
    std::vector<int> source;
    int sourceSize = 0;

    // The folded index of the first unit that comes from `pos` or later.
    int FoldedIndex(int pos) const
    {
        // The binary search needs `source` in ascending order.
        return int(std::lower_bound(source.begin(), source.end(), pos) - source.begin());
    }
    TextSpan Span(int index, int length) const
    {
        // A match ends where the next folded unit starts, or at the end of the source text: with
        // source {0, 2, 3} and size 5, Span(0, 1) is 0 to 2 and Span(2, 1) is 3 to 5.
        const int end = index + length < int(source.size()) ? source[size_t(index + length)] : sourceSize;
        return {source[size_t(index)], end};
    }
};

Folded Fold(const QString& text, const FoldOptions& fold)
{
    Folded f;
    f.text = FoldText(text, fold, &f.source);
    f.sourceSize = int(text.size());
    return f;
}
} // namespace

TextSpan FindInText(const QString& text, int selStart, int selEnd, const SearchConditions& c, bool forward)
{
    if (!forward && selStart <= 0)
        return {};
    const Folded f = Fold(text, c.fold);
    std::vector<QString> terms;
    if (!c.foldedFirst.isEmpty())
        terms.push_back(c.foldedFirst);
    if (c.contain && c.UsesSecond())
        terms.push_back(c.foldedSecond);
    int best = -1, bestLength = 0;
    for (const QString& term : terms) {
        int index = -1;
        if (forward) {
            index = int(f.text.indexOf(term, f.FoldedIndex(selEnd), Qt::CaseSensitive));
            if (index >= 0 && (best < 0 || index < best))
                best = index, bestLength = int(term.size());
        } else {
            const int limit = f.FoldedIndex(selStart) - int(term.size());
            // lastIndexOf() counts a negative start from the end of the text, so a term that does
            // not fit before the selection must be skipped.
            if (limit >= 0)
                index = int(f.text.lastIndexOf(term, limit, Qt::CaseSensitive));
            if (index >= 0 && index > best)
                best = index, bestLength = int(term.size());
        }
    }
    return best < 0 ? TextSpan{} : f.Span(best, bestLength);
}

TextSpan FindTermInText(const QString& text, int from, const QString& term, const FoldOptions& fold)
{
    const QString foldedTerm = FoldText(term, fold);
    // indexOf() finds an empty string at once, and Span() could then read past `source`.
    if (foldedTerm.isEmpty())
        return {};
    const Folded f = Fold(text, fold);
    const int index = int(f.text.indexOf(foldedTerm, f.FoldedIndex(from), Qt::CaseSensitive));
    return index < 0 ? TextSpan{} : f.Span(index, int(foldedTerm.size()));
}
