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

} // namespace print
