// Writes a QTextDocument as RTF in the form Rich Edit writes and reads on a Japanese Windows.
#pragma once

#include <QByteArray>

class QTextCursor;
class QTextDocument;

namespace rtf
{

// The whole document. Each paragraph, the last one included, ends with \par as Rich Edit's own
// output does; readRtf takes the final one as the end of the text.
QByteArray writeRtf(const QTextDocument* document);

// Only the cursor's selection (empty RTF text without a selection).
QByteArray writeRtf(const QTextCursor& selection);

} // namespace rtf
