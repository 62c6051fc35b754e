// Reads the RTF of an entry body (as Rich Edit writes it) into a QTextDocument.
#pragma once

#include <QByteArray>

class QTextCursor;
class QTextDocument;

namespace rtf
{

// Replaces the document's content by the RTF. The load itself is not undoable: the undo history is
// empty afterwards. Returns false when the bytes are not RTF; they are then taken as plain text in
// code page 932. Malformed RTF keeps whatever text could be read.
bool readRtf(const QByteArray& rtf, QTextDocument* document);

// Inserts the RTF at the cursor, replacing its selection, as one undo step (a paste of our own
// clipboard format). The cursor ends after the inserted text. Returns false as readRtf does.
bool insertRtf(const QByteArray& rtf, QTextCursor& cursor);

} // namespace rtf
