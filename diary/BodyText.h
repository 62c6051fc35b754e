// The body editor's text rules, apart from the widget: inserts, the timeline, continue writing and
// the recognition of web addresses and link strings. Texts here use "\n" for a paragraph end, one
// character per break, so positions equal the editor's positions.
#pragma once

#include "store/StoreTypes.h"

#include <QDateTime>
#include <QString>

// The text of a separator on its own line: 30 dashes (long) or 19 (short).
QString SeparatorText(bool longSeparator);
// "2024/01/05(金) 21:07:03"
QString DateTimeStamp(const QDateTime& now);

// Replace [start, end) by text.
struct TextEdit {
    int start = 0;
    int end = 0;
    QString text;
    bool operator==(const TextEdit&) const = default;
};
// The trailing breaks become a blank line, a short separator, the time and a blank line.
TextEdit TimelineEdit(const QString& body, const QTime& now);
// The trailing breaks go; the caret lands on the line after the last text.
TextEdit ContinueEdit(const QString& body);

struct LinkHit {
    enum Kind { None, WebAddress, Diary, Picture, File };
    Kind kind = None;
    int start = 0; // the span to select
    int length = 0;
    QString address;     // WebAddress
    bool valid = false;  // date and number read (the span is selected either way)
    bool hasDate = true; // false for "【添付画像:001】" inside the same entry
    DiaryDate date;
    int number = 0;
};
// What a double click at `pos` means.
LinkHit FindLinkAt(const QString& text, int pos);
