// The find operations the search offers on an open entry: the body editor's FindInBody, the title
// edit's FindInTitle, the entry's active row, and the attachment chosen by a hit.
#pragma once

#include "search/SearchConditions.h"

class CHeadView;
class CMarluneDoc;
class CMarluneView;

namespace entryfind
{
// The rows of an entry window.
enum Row { HeadRow = 0, AttachmentRow = 1, BodyRow = 2 };

// Finds from the body's selection with the search conditions (prepared) and selects the hit,
// scrolled into view; false when there is none.
bool FindInBody(CMarluneView& body, const SearchConditions& c, bool forward);
// Finds `text` in the title from the end of its selection and selects it, scrolled into view.
bool FindInTitle(CHeadView& head, const QString& text, const FoldOptions& fold);
// Puts the body's caret at its start (or its end).
void PutBodyCaret(CMarluneView& body, bool atEnd);
void PutTitleCaretAtStart(CHeadView& head);

// The row the entry's focus is in (the last focused widget of its window); the body when none.
Row ActiveRow(const CMarluneDoc& doc);
// Makes `row` active and gives it the focus.
void ActivateRow(CMarluneDoc& doc, Row row);
} // namespace entryfind
