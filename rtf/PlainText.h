// The plain body that goes with a rich one: what search, export and the day list read.
#pragma once

#include <QString>

class QTextDocument;

namespace rtf
{

// The document's text with "\n" for each paragraph or line break, one character for each of the
// document's, so that positions stay the editor's. An embedded picture or object stands as a
// space (its U+FFFC would show in excerpts and export as "?"); a table's frame marks as breaks.
QString plainText(const QTextDocument& document);

} // namespace rtf
