// The diary seen as the pages of a book: the dates of a period in order, and one entry at a time
// with its head, its body as a text document and its pictures, read through the store's public
// API. Pictures are decoded one at a time at the size they are shown, never kept.
#pragma once

#include "book/BookOptions.h"
#include "store/StoreTypes.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

class CDiaryStore;
class QTextDocument;

namespace book
{
struct BookEntry {
    DiaryDate date;
    EntryHeadFields head;
    QString holiday;                     // the holiday's name, empty on other days
    std::unique_ptr<QTextDocument> body; // with the body's own formatting
    std::vector<AttachmentInfo> pictures;
};

class CBookSource
{
public:
    CBookSource(CDiaryStore& store, const BookOptions& options);
    ~CBookSource();

    // The entries' dates in key order (a year's note, its month notes before their first days).
    const std::vector<DiaryDate>& Dates() const { return m_dates; }
    int DayCount() const { return m_days; }
    BookEntry Read(const DiaryDate& date);
    // The picture's size standing upright (its orientation tag and its stored turn applied), from
    // its header alone; invalid when it does not decode. Remembered, so a second pass asks no file.
    QSize UprightSize(const AttachmentInfo& picture);
    // The picture upright, decoded at no more than `box` (aspect kept); null when it does not decode.
    QImage Decode(const AttachmentInfo& picture, QSize box);

    // "2015年1月5日（月）", "2015年1月のノート", "2015年のノート".
    static QString DateHeading(const DiaryDate& date);
    // "2015年1月1日 ～ 2015年12月31日" for the dates actually in the book.
    QString PeriodText() const;

private:
    bool ReadBytes(const AttachmentInfo& picture, QByteArray* bytes);

    CDiaryStore& m_store;
    const BookOptions& m_options;
    std::vector<DiaryDate> m_dates;
    int m_days = 0;
    bool m_plainMode = false;
    std::unordered_map<RecordId, QSize> m_sizes;
};

// The period's month of a date: year * 100 + month (0 for a year note).
inline int MonthOf(const DiaryDate& d)
{
    return d.year * 100 + d.month;
}
} // namespace book
