// Printing an entry's body: the pages of a body laid out on any paged device (a printer, a PDF),
// with one-inch margins and "-- %d --" centred in the top margin of every page.
#pragma once

class QPagedPaintDevice;
class QTextDocument;

namespace print
{

// Lays `body` out with its own formatting onto `device`, starting a page for each page of text.
// Returns the number of pages; an empty body starts no page (and leaves the device unopened); -1
// when the device cannot be painted on (a file that cannot be written).
int PrintBody(const QTextDocument& body, QPagedPaintDevice& device);
// What PrintBody returns for a body too long to lay out (the text layout places lines up to about
// 33 million device pixels down, some 2,800 A4 pages at 1200 dpi); the device opens no page.
constexpr int kTooLarge = -2;

} // namespace print
