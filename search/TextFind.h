// Finding the search texts inside one open text (the body editor, the title edit), with positions
// in the unfolded text the widget shows.
#pragma once

#include "search/SearchConditions.h"

#include <QString>

struct TextSpan {
    int start = -1;
    int end = -1;
    bool Found() const { return start >= 0; }
};

// Forward: the occurrence of a term that starts first at or after `selEnd`; backward: the one that
// starts last at or before `selStart` minus the term's length (nothing when `selStart` is 0). The
// terms are the first text and, while "contain" is on and the second text takes part, the second;
// on equal starts the first text's. `c` must be prepared.
TextSpan FindInText(const QString& text, int selStart, int selEnd, const SearchConditions& c, bool forward);
// The first occurrence of `term` (unfolded) starting at or after `from`.
TextSpan FindTermInText(const QString& text, int from, const QString& term, const FoldOptions& fold);
