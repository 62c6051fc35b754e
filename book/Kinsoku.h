// Japanese line-breaking rules (kinsoku) on top of Qt's text layout. Qt's Unicode line breaking
// already keeps closing marks, 、。 and small kana off the start of a line and opening brackets off
// its end, but when a run has no break opportunity and is cut "anywhere" (long numbers, Latin words,
// a URL before 、) it cuts before any character. The pass below pushes such a cut back.
#pragma once

#include <QChar>
#include <QStringList>

class QFont;
class QTextDocument;

namespace book
{
// Characters that never start a line: closing brackets and quotes, 、。，．・：；？！ and the like,
// small kana, the prolonged sound mark and iteration marks.
bool CannotStartLine(char32_t c);
// Characters that never end a line: opening brackets and quotes.
bool CannotEndLine(char32_t c);

// Lays out `doc` (its page size and paint device set) and moves every line break that breaks a rule
// by inserting a line separator earlier in the line before, so the offending character travels down
// with what precedes it. Returns the number of breaks moved. A run made only of such characters
// (。。。。) is left as it comes.
int ApplyKinsoku(QTextDocument& doc);

// The lines `text` is broken into in `font` within `width` pixels, after ApplyKinsoku.
QStringList BreakLines(const QString& text, const QFont& font, qreal width);
} // namespace book
