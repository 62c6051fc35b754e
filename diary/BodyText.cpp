/*
 * Builds the texts and edits that go into a diary body and recognises the link around a position.
 * The body is only read: TimelineEdit and ContinueEdit return an edit that replaces the line
 * breaks at its end. FindLinkAt tries a web address first and then a span in brackets, whose
 * length decides which date form it holds.
 */
#include "diary/BodyText.h"

#include "diary/DiaryDates.h"

#include <algorithm>

namespace
{
bool IsBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}
bool IsStop(QChar c)
{
    return IsBreak(c) || c == u' ';
}

// A body of nothing but breaks gives its full length, so the edits below start at 0 and treat it
// as empty.
int TrailingBreaks(const QString& body)
{
    int run = 0;
    while (run < body.size() && IsBreak(body.at(body.size() - 1 - run)))
        ++run;
    return run;
}

// Clears ok on failure but never sets it, so that several reads can share one flag. The test
// against 128 keeps out digits of other scripts, which isDigit() accepts.
int Digits(const QString& text, int from, int count, bool* ok)
{
    const QString part = text.mid(from, count);
    bool good = part.size() == count;
    for (QChar c : part)
        good = good && c.isDigit() && c.unicode() < 128;
    *ok = *ok && good;
    return good ? part.toInt() : 0;
}

// Year, month and day from a date form of the length that `kind` gives (0 year, 1 month, 2 day),
// starting at `from`.
DiaryDate ReadDateForm(const QString& span, int from, int kind, bool* ok)
{
    DiaryDate d;
    *ok = *ok && DiaryDate::FromSlashText(span.mid(from, 4 + 3 * kind), &d);
    return d;
}
} // namespace

QString SeparatorText(bool longSeparator)
{
    // A break before and after, so the separator always stands on its own line.
    return QStringLiteral("\n") + QString(longSeparator ? 30 : 19, u'-') + QStringLiteral("\n\n");
}

QString DateTimeStamp(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::asprintf("%04d/%02d/%02d(", d.year(), d.month(), d.day()) +
           DiaryWeekday({d.year(), d.month(), d.day()}) +
           QString::asprintf(") %02d:%02d:%02d", t.hour(), t.minute(), t.second());
}

// For "abc" and three breaks the edit replaces 3 to 6, so the gap before the dashes is the same
// however many breaks were there. An empty body gets the time without a separator.
TextEdit TimelineEdit(const QString& body, const QTime& now)
{
    const int run = TrailingBreaks(body);
    TextEdit edit{int(body.size()) - run, int(body.size()), {}};
    if (edit.start > 0)
        edit.text = QStringLiteral("\n\n") + QString(19, u'-') + QStringLiteral("\n");
    edit.text += QString::asprintf("%02d:%02d:%02d", now.hour(), now.minute(), now.second());
    edit.text += QStringLiteral("\n\n");
    return edit;
}

// Brings the end of the body to exactly one break after the text, or to nothing when there is no
// text.
TextEdit ContinueEdit(const QString& body)
{
    const int run = TrailingBreaks(body);
    TextEdit edit{int(body.size()) - run, int(body.size()), {}};
    if (edit.start > 0)
        edit.text = QStringLiteral("\n");
    return edit;
}

// A span that starts like a link but has a wrong number, date or length comes back with its kind
// set and valid false, so callers must check valid as well.
LinkHit FindLinkAt(const QString& text, int pos)
{
    LinkHit hit;
    pos = std::clamp(pos, 0, int(text.size()));

    int from = pos;
    while (from > 0 && !IsStop(text.at(from - 1)))
        --from;
    int to = pos;
    while (to < text.size() && !IsStop(text.at(to)))
        ++to;
    const QString word = text.mid(from, to - from);
    if (word.size() >= 15 && word.startsWith(QStringLiteral("http"))) {
        hit.kind = LinkHit::WebAddress;
        hit.start = from;
        hit.length = int(word.size());
        hit.address = word;
        hit.valid = true;
        return hit;
    }

    // The bracket span around the caret, on one line and without spaces.
    int open = std::min(pos, int(text.size()) - 1);
    while (open >= 0 && text.at(open) != u'【' && !IsStop(text.at(open)))
        --open;
    if (open < 0 || text.at(open) != u'【')
        return hit;
    int close = open + 1;
    while (close < text.size() && text.at(close) != u'】' && !IsStop(text.at(close)))
        ++close;
    // A position behind the closing bracket is outside the link, even directly behind it.
    if (close >= text.size() || text.at(close) != u'】' || pos > close)
        return hit;
    const QString span = text.mid(open, close - open + 1);
    const int len = int(span.size());
    hit.start = open;
    hit.length = len;

    static const QString kPicture = QStringLiteral("【添付画像:");
    static const QString kFile = QStringLiteral("【添付ファイル:");
    static const QString kDiary = QStringLiteral("【日記:");
    bool ok = true;
    if (span.startsWith(kPicture) || span.startsWith(kFile)) {
        const bool picture = span.startsWith(kPicture);
        hit.kind = picture ? LinkHit::Picture : LinkHit::File;
        const int prefix = int(picture ? kPicture.size() : kFile.size());
        hit.number = Digits(span, len - 4, 3, &ok);
        if (span.at(len - 5) == u'-') {
            // The 9 are the four digits of a year, the hyphen, three digits and the closing
            // bracket. A picture link with a full day has 21 characters and a prefix of 6, which
            // leaves 6.
            const int extra = len - prefix - 9; // 0 year, 3 month, 6 day
            const int kind = extra == 0 ? 0 : extra == 3 ? 1 : extra == 6 ? 2 : -1;
            if (kind < 0)
                return hit;
            hit.date = ReadDateForm(span, prefix, kind, &ok);
            hit.valid = ok && hit.date.IsValid();
        } else {
            // The short form has no date, just three digits and the bracket after the prefix.
            hit.hasDate = false;
            hit.valid = ok && len == prefix + 4;
        }
        return hit;
    }
    if (span.startsWith(kDiary)) {
        hit.kind = LinkHit::Diary;
        // Four characters of prefix and the closing bracket around a date of 4, 7 or 10.
        const int kind = len == 9 ? 0 : len == 12 ? 1 : len == 15 ? 2 : -1;
        if (kind < 0)
            return hit;
        hit.date = ReadDateForm(span, int(kDiary.size()), kind, &ok);
        hit.valid = ok && hit.date.IsValid();
        return hit;
    }
    // Other text in brackets is no link, so the start and length set above are dropped.
    return {};
}
