/*
 * Searches the text of an open entry and shows the hit as the selection of the body editor or the
 * title edit. Each search starts from the widget's current selection or caret, so repeated finds
 * advance without any state kept here. The row functions translate between the window's focus and
 * the three rows, so a search can tell where it stands and move on.
 */
#include "diary/EntryFind.h"

#include "diary/CChildFrame.h"
#include "diary/CHeadView.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "search/TextFind.h"

#include <QLineEdit>
#include <QTextCursor>

namespace entryfind
{
bool FindInBody(CMarluneView& body, const SearchConditions& c, bool forward)
{
    const QTextCursor cursor = body.textCursor();
    // Raw text positions are the editor's: one unit per paragraph break.
    const TextSpan span =
        FindInText(body.document()->toRawText(), cursor.selectionStart(), cursor.selectionEnd(), c, forward);
    if (!span.Found())
        return false;
    // The anchor goes to the start of the hit and the caret to its end; setTextCursor then shows
    // that as the selection.
    QTextCursor hit(body.document());
    hit.setPosition(span.start);
    hit.setPosition(span.end, QTextCursor::KeepAnchor);
    body.setTextCursor(hit);
    body.ensureCursorVisible();
    return true;
}

bool FindInTitle(CHeadView& head, const QString& text, const FoldOptions& fold)
{
    QLineEdit* edit = head.TitleEdit();
    // Starting behind the selection keeps a repeated find from returning the same hit: with
    // characters 2 to 4 selected it starts at 5.
    const int from = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
    const TextSpan span = FindTermInText(edit->text(), from, text, fold);
    if (!span.Found())
        return false;
    // QLineEdit takes a length, not an end: a span from 3 to 7 becomes start 3, length 4.
    edit->setSelection(span.start, span.end - span.start);
    return true;
}

void PutBodyCaret(CMarluneView& body, bool atEnd)
{
    QTextCursor cursor = body.textCursor();
    cursor.movePosition(atEnd ? QTextCursor::End : QTextCursor::Start);
    body.setTextCursor(cursor);
}

void PutTitleCaretAtStart(CHeadView& head)
{
    head.TitleEdit()->setCursorPosition(0);
}

Row ActiveRow(const CMarluneDoc& doc)
{
    CChildFrame* frame = doc.Frame();
    QWidget* focus = frame ? frame->focusWidget() : nullptr;
    if (!focus)
        return BodyRow;
    // isAncestorOf is false for the widget itself, hence the second comparison.
    if (frame->Head()->isAncestorOf(focus) || focus == frame->Head())
        return HeadRow;
    if (frame->PictureRow()->isAncestorOf(focus) || focus == frame->PictureRow())
        return AttachmentRow;
    return BodyRow;
}

void ActivateRow(CMarluneDoc& doc, Row row)
{
    CChildFrame* frame = doc.Frame();
    if (!frame)
        return;
    switch (row) {
    case HeadRow:
        frame->Head()->TitleEdit()->setFocus();
        break;
    case AttachmentRow:
        // The pane takes the focus once it exists; until then the row keeps none of its own.
        frame->PictureRow()->setFocusPolicy(Qt::StrongFocus);
        frame->PictureRow()->setFocus();
        break;
    case BodyRow:
        frame->Body()->setFocus();
        break;
    }
}
} // namespace entryfind
