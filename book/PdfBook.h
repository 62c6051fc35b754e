// The diary of a period as a typeset PDF book: a cover, a table of contents by month, then each
// month from a new page, its entries headed by date, weekday, holiday, title and weather, their
// bodies as written and their pictures, never split across pages. Two passes: the first finds the
// page each month starts on (for the contents), the second paints; pictures are decoded one at a
// time in the second pass only.
#pragma once

#include "book/BookOptions.h"

class CDiaryStore;
class IProgress;
class QString;

namespace book
{
// Writes the book to `path` (a temporary file beside it, renamed into place when whole).
BookOutcome WritePdfBook(CDiaryStore& store, const BookOptions& options, const QString& path,
                         IProgress& progress);
} // namespace book
