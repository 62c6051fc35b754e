// Shared helpers of the RTF tests: a compact, comparable description of a document's text and formats.
#pragma once

#include <QString>

class QTextDocument;

namespace rtftest
{

// Paragraphs joined by "¶"; each run as "[family,size,flags,colours]text" with the flags "b", "i",
// "u", "s", "sup", "sub", the text colour "#rrggbb" and the highlight "bg#rrggbb"; an empty
// paragraph shows the format of its paragraph mark; "<c>", "<r>" or "<j>" lead an aligned paragraph.
// Values not set on the text are taken from the document's default font, as they are displayed.
QString describe(const QTextDocument& document);

} // namespace rtftest
