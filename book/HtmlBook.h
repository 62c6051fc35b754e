// The diary of a period as a folder of web pages any browser opens without a network: index.html
// with the months and their entries, one page per month with links to the months before and
// after, the pictures as JPEG files beside them. Plain HTML and CSS, UTF-8, lang="ja", no script.
// Everything taken from the diary is escaped; every file name is made here, none comes from it.
#pragma once

#include "book/BookOptions.h"

#include <functional>

class CDiaryStore;
class IProgress;
class QImage;
class QString;
class QTextDocument;

namespace book
{
// Writes the folder `dir` (a temporary folder beside it, swapped into place when whole).
BookOutcome WriteHtmlBook(CDiaryStore& store, const BookOptions& options, const QString& dir,
                          IProgress& progress);

// A body as HTML paragraphs: its text escaped, its decorations (bold, italic, underline, strike,
// colours, sizes, alignment) as inline styles built only from numbers and fixed words. A picture
// inside the body is handed to `picture`, which writes it and returns its file's relative name
// (empty: the picture is left out); without one, pictures are left out.
QString BodyHtml(const QTextDocument& body, const std::function<QString(const QImage&)>& picture = {});
// Text made safe for HTML content and attribute values: & < > " ' escaped, control characters
// dropped.
QString Escaped(const QString& text);
} // namespace book
