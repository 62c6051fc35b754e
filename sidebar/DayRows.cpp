/*
 * Turns one year's stored records into sorted rows, note flags and attachment items, and answers
 * date lookups on them by index or binary search. Rebuild must run first: it fixes the month
 * starts that DayIndex needs, makes a row for each day, fills the rows from the scan, sorts the
 * attachments, pairs thumbnails with them and only then filters the rows. RefreshDay and
 * SetAttachmentFlag patch that result after a change, while Thumbnail goes back to the store when
 * an image is first wanted. The lookups depend on rows and items staying in date order.
 */
#include "sidebar/DayRows.h"

#include "store/CDiaryStore.h"
#include "store/Pictures.h"

#include <QDate>
#include <algorithm>

namespace
{
bool Before(const AttachmentItem& a, int month, int day)
{
    return a.month != month ? a.month < month : a.day < day;
}
} // namespace

// Validity depends on m_year and the position on m_monthStart, so both must be set before the
// first call. 1 March gives 59 + 1 - 1 = 59 in a common year and 60 in a leap year.
int CDayRows::DayIndex(int month, int day) const
{
    if (month < 1 || month > 12 || day < 1 || day > DiaryDate::DaysInMonth(m_year, month))
        return -1;
    return m_monthStart[size_t(month - 1)] + day - 1;
}

namespace
{
bool TimeChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u':' || c == u'/' || c == u' ';
}

// Where the excerpt of `body` begins: after its first line and the line ends that follow when that
// line is a date or time alone.
qsizetype ExcerptBegin(QStringView body)
{
    // For "08:15\r\n\r\nRain" the first line ends at 5 and the four line-end characters are
    // skipped, so the excerpt begins at 9. A first line without a colon, such as "2024/03/05",
    // stays in the excerpt.
    qsizetype end = 0;
    while (end < body.size() && body[end] != u'\r' && body[end] != u'\n')
        ++end;
    const QStringView first = body.left(end);
    const bool timeLine = first.contains(u':') && std::all_of(first.begin(), first.end(), TimeChar);
    qsizetype start = 0;
    if (timeLine) {
        start = end;
        while (start < body.size() && (body[start] == u'\r' || body[start] == u'\n'))
            ++start;
    }
    return start;
}
} // namespace

QString CDayRows::MakeExcerpt(const QString& body)
{
    return body.mid(ExcerptBegin(body), kExcerptLength);
}

bool CDayRows::ExcerptWithin(const QString& start)
{
    // A first line the start does not end may still turn out a time line, unless it already holds
    // something else.
    const bool lineEnds =
        std::any_of(start.begin(), start.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (!lineEnds && std::all_of(start.begin(), start.end(), TimeChar))
        return false;
    // The last character may be half of a pair.
    return ExcerptBegin(start) + kExcerptLength < start.size();
}

void CDayRows::Rebuild(CDiaryStore& store, int year, const Options& options)
{
    m_store = &store;
    m_year = year;
    m_options = options;
    m_rows.clear();
    m_items.clear();
    m_decoded.clear();
    m_months = {};
    m_yearNote = {};
    m_pictureCount = 0;

    int start = 0;
    for (int m = 1; m <= 12; ++m) {
        m_monthStart[size_t(m - 1)] = start;
        start += DiaryDate::DaysInMonth(year, m);
    }
    const int days = start;
    m_rows.resize(size_t(days));
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= DiaryDate::DaysInMonth(year, m); ++d) {
            // No filter has run yet, so the day index is also the row index, here and in the scan
            // below.
            DayRow& row = m_rows[size_t(m_monthStart[size_t(m - 1)] + d - 1)];
            row.month = uint8_t(m);
            row.day = uint8_t(d);
        }

    struct ThumbRef {
        uint8_t month, day;
        int number;
        RecordId record;
    };
    // Thumbnails wait until the items are complete and sorted, because ItemRange needs sorted
    // items; pairing then does not depend on where a record stands in the file.
    std::vector<ThumbRef> thumbs;
    for (const YearRecord& r : store.ScanYear(year, options.textInSidebar, kExcerptSource)) {
        const int month = r.date.month, day = r.date.day;
        const bool yearNote = r.date.IsYearNote();
        const bool monthNote = month >= 1 && month <= 12 && day == 0;
        const int index = DayIndex(month, day);
        if (!yearNote && !monthNote && index < 0)
            continue; // a date that cannot exist: nothing to show it in
        // A null note marks a record of a real day. A note's record sets flags and may add an
        // item, but its title, body and thumbnail are passed over.
        NoteFlags* note = yearNote ? &m_yearNote : monthNote ? &m_months[size_t(month - 1)] : nullptr;
        switch (r.kind) {
        case YearRecord::Kind::Head: {
            if (note) {
                note->exists = true;
                break;
            }
            DayRow& row = m_rows[size_t(index)];
            row.entry = true;
            row.title = r.head.title;
            row.titleColour = r.head.colours.titleColour;
            row.backgroundOn = r.head.colours.backgroundSet;
            row.backgroundColour = r.head.colours.backgroundColour;
            row.blink = r.head.colours.blink;
            row.colourSet = r.head.colours.coloursSet;
            break;
        }
        case YearRecord::Kind::Body:
            if (!note)
                m_rows[size_t(index)].excerpt = MakeExcerpt(
                    r.bodyWhole || ExcerptWithin(r.body) ? r.body : store.ReadPlainBodyText(r.date));
            break;
        case YearRecord::Kind::Attachment: {
            AttachmentItem item;
            item.month = uint8_t(month);
            item.day = uint8_t(day);
            item.number = r.attachment.number;
            item.fileSize = r.attachment.fileSize;
            item.name = r.attachment.name;
            item.isPicture = IsPictureName(item.name);
            NoteFlags dayFlags;
            NoteFlags& flags = note ? *note : dayFlags;
            (item.isPicture ? flags.pictures : flags.files) = true;
            if (!note) {
                DayRow& row = m_rows[size_t(index)];
                (item.isPicture ? row.pictures : row.files) = true;
                if (item.isPicture)
                    ++m_pictureCount;
            }
            // Items of notes are kept as well, though they do not count in m_pictureCount. A month
            // note's items have day 0, so they sort before those of the month's first day.
            m_items.push_back(std::move(item));
            break;
        }
        case YearRecord::Kind::Thumbnail:
            if (!note)
                thumbs.push_back({uint8_t(month), uint8_t(day), r.attachment.number, r.record});
            break;
        }
    }

    // Sorting makes each day one contiguous run, which ItemRange relies on; being stable, it
    // leaves equal numbers in file order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const AttachmentItem& a, const AttachmentItem& b) {
        return std::tie(a.month, a.day, a.number) < std::tie(b.month, b.day, b.number);
    });
    // Thumbnails in file order, the first one of a picture wins; at most 25 a day.
    for (const ThumbRef& t : thumbs) {
        const auto [first, last] = ItemRange(t.month, t.day);
        const auto begin = m_items.begin() + first, end = m_items.begin() + last;
        if (std::count_if(begin, end, [](const AttachmentItem& i) { return bool(i.thumbnail); }) >=
            kMaxThumbnailsPerDay)
            continue;
        auto item = std::find_if(begin, end, [&](const AttachmentItem& i) {
            return i.number == t.number && i.isPicture && !i.thumbnail;
        });
        if (item != end)
            item->thumbnail = t.record;
    }

    if (options.picturesOnly || options.entriesOnly) {
        // Erasing keeps the date order that the binary searches need. picturesOnly decides when
        // both filters are on; entriesOnly also keeps a day that has attachments or chosen colours
        // but no entry.
        std::erase_if(m_rows, [&](const DayRow& row) {
            return options.picturesOnly ? !row.pictures : !row.HasContent();
        });
    }
    // From here on row and day index can differ, and a filtered day stays at -1. With only 1
    // January and 1 March left in a common year, index 59 maps to row 1.
    m_rowOfDay.fill(-1);
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rowOfDay[size_t(DayIndex(m_rows[i].month, m_rows[i].day))] = int16_t(i);
}

int CDayRows::RowOf(int month, int day) const
{
    const int index = DayIndex(month, day);
    return index < 0 ? -1 : m_rowOfDay[size_t(index)];
}

int CDayRows::FirstRowOnOrAfter(int month, int day) const
{
    // The date need not exist: 31 February sorts after the 29th, so the search lands on the first
    // row from 1 March on.
    auto it =
        std::lower_bound(m_rows.begin(), m_rows.end(), std::pair(month, day), [](const DayRow& r, auto key) {
            return r.month != key.first ? r.month < key.first : r.day < key.second;
        });
    return int(it - m_rows.begin());
}

int CDayRows::LastRowOnOrBefore(int month, int day) const
{
    // upper_bound finds the first row after the date, and one step back is the answer. When no row
    // is early enough, that gives 0 - 1 = -1.
    auto it =
        std::upper_bound(m_rows.begin(), m_rows.end(), std::pair(month, day), [](auto key, const DayRow& r) {
            return key.first != r.month ? key.first < r.month : key.second < r.day;
        });
    return int(it - m_rows.begin()) - 1;
}

std::pair<size_t, size_t> CDayRows::ItemRange(int month, int day) const
{
    // The 0 is a dummy that the lambda ignores; the date comes in through the capture. A day
    // without items yields two equal positions, hence an empty span in AttachmentsOf.
    auto first = std::lower_bound(m_items.begin(), m_items.end(), 0,
                                  [&](const AttachmentItem& a, int) { return Before(a, month, day); });
    auto last = first;
    while (last != m_items.end() && last->month == month && last->day == day)
        ++last;
    return {size_t(first - m_items.begin()), size_t(last - m_items.begin())};
}

std::span<const AttachmentItem> CDayRows::AttachmentsOf(int month, int day) const
{
    const auto [first, last] = ItemRange(month, day);
    return std::span<const AttachmentItem>(m_items).subspan(first, last - first);
}

QImage CDayRows::Thumbnail(const AttachmentItem& item) const
{
    if (!item.thumbnail || !m_store)
        return QImage();
    // The cache is sorted by record, so the iterator is either the hit or the place where the
    // insert below keeps the order.
    auto it = std::lower_bound(m_decoded.begin(), m_decoded.end(), item.thumbnail,
                               [](const auto& entry, RecordId id) { return entry.first < id; });
    if (it != m_decoded.end() && it->first == item.thumbnail)
        return it->second;
    QByteArray bmp;
    QImage image;
    if (m_store->ReadThumbnailData(item.thumbnail, &bmp))
        image = QImage::fromData(bmp, "BMP");
    m_decoded.insert(it, {item.thumbnail, image}); // a failure is remembered as a null image
    return image;
}

// True also covers the case of nothing to update, such as a date in another year. With entriesOnly
// on, the first entry of an empty day has no row yet and gives false.
bool CDayRows::RefreshDay(const DiaryDate& date, const QString& title, const QString& text,
                          const EntryColours& colours)
{
    if (date.year != m_year)
        return true;
    if (date.IsYearNote()) {
        m_yearNote.exists = true;
        return true;
    }
    if (date.IsMonthNote()) {
        if (date.month <= 12)
            m_months[size_t(date.month - 1)].exists = true;
        return true;
    }
    const int row = RowOf(date.month, date.day);
    if (row < 0)
        return false;
    DayRow& r = m_rows[size_t(row)];
    r.entry = true;
    r.title = title;
    if (m_options.textInSidebar)
        r.excerpt = MakeExcerpt(text);
    r.titleColour = colours.titleColour;
    r.backgroundOn = colours.backgroundSet;
    r.backgroundColour = colours.backgroundColour;
    r.blink = colours.blink;
    if (colours.coloursSet)
        r.colourSet = true;
    return true;
}

// Changes the flag alone: m_items, m_pictureCount and the filter's choice of rows stay as they are
// until the next Rebuild.
void CDayRows::SetAttachmentFlag(const DiaryDate& date, AttachmentFlag flag, bool value)
{
    if (date.year != m_year)
        return;
    NoteFlags* note = date.IsYearNote()                        ? &m_yearNote
                      : date.IsMonthNote() && date.month <= 12 ? &m_months[size_t(date.month - 1)]
                                                               : nullptr;
    if (note) {
        (flag == AttachmentFlag::File ? note->files : note->pictures) = value;
        return;
    }
    const int row = RowOf(date.month, date.day);
    if (row >= 0)
        (flag == AttachmentFlag::File ? m_rows[size_t(row)].files : m_rows[size_t(row)].pictures) = value;
}
