// The rows of the day list for one year, built from the store: one row per day (fewer when a
// filter is on), the note flags of the months and the year, and the attachments of the days.
// No widgets: the list and the calendar paint from it, the tests check it directly.
#pragma once

#include "store/StoreTypes.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

class CDiaryStore;

struct DayRow {
    uint8_t month = 0;
    uint8_t day = 0;
    bool entry = false; // an entry head exists
    QString title;
    QString excerpt;          // only while the body text is shown in the sidebar
    uint32_t titleColour = 0; // 0x00BBGGRR
    bool backgroundOn = false;
    uint32_t backgroundColour = 0;
    uint8_t blink = 0;
    bool files = false;
    bool pictures = false;
    bool colourSet = false; // the head carries colours chosen with "色の設定" or a style

    bool HasContent() const { return entry || files || pictures || colourSet; }
    // The grey corner mark: content that shows something, or a head without chosen colours.
    bool ShowsMark() const
    {
        return HasContent() && (!title.isEmpty() || !excerpt.isEmpty() || files || pictures || !colourSet);
    }
};

struct NoteFlags {
    bool exists = false;
    bool files = false;
    bool pictures = false;
    bool Any() const { return exists || files || pictures; }
};

struct AttachmentItem {
    uint8_t month = 0;
    uint8_t day = 0;
    int number = 0;
    uint32_t fileSize = 0;
    bool isPicture = false;
    QString name;
    RecordId thumbnail; // null: no stored thumbnail (or beyond the 25 a day keeps)
};

class CDayRows
{
public:
    struct Options {
        bool entriesOnly = false;
        bool picturesOnly = false; // wins over entriesOnly
        bool textInSidebar = true;
    };
    static constexpr int kMaxThumbnailsPerDay = 25;
    static constexpr int kExcerptLength = 80;
    // The characters of each body the rows read; a body whose excerpt lies further in is read whole.
    static constexpr int kExcerptSource = 256;

    // Reads every record of `year` in file order. The store must stay open while the rows are used
    // (thumbnails are decoded from it on first use).
    void Rebuild(CDiaryStore& store, int year, const Options& options);

    int Year() const { return m_year; }
    int Count() const { return int(m_rows.size()); }
    const DayRow& Row(int row) const { return m_rows[size_t(row)]; }
    const Options& Filters() const { return m_options; }

    // Row of a date, or -1 when the day is filtered away (or not a date of the year).
    int RowOf(int month, int day) const;
    // The first row on or after (month, day); Count() when there is none.
    int FirstRowOnOrAfter(int month, int day) const;
    // The last row on or before (month, day); -1 when there is none.
    int LastRowOnOrBefore(int month, int day) const;
    // The first row of a month or the first row after it; Count() when there is none.
    int FirstRowOfMonth(int month) const { return FirstRowOnOrAfter(month, 1); }

    const NoteFlags& MonthNote(int month) const { return m_months[size_t(std::clamp(month, 1, 12) - 1)]; }
    const NoteFlags& YearNote() const { return m_yearNote; }
    int PictureCount() const { return m_pictureCount; }

    // The attachments of a day in number order.
    std::span<const AttachmentItem> AttachmentsOf(int month, int day) const;
    // The stored thumbnail of an item, decoded on first use and kept until the next rebuild. Null
    // when it has none or it does not decode.
    QImage Thumbnail(const AttachmentItem& item) const;

    // An entry was saved. False when the day has no row (it was filtered away): then the caller
    // rebuilds. A note only sets its month's or the year's flag.
    bool RefreshDay(const DiaryDate& date, const QString& title, const QString& text,
                    const EntryColours& colours);
    enum class AttachmentFlag { File, Picture };
    void SetAttachmentFlag(const DiaryDate& date, AttachmentFlag flag, bool value);

    // The excerpt rule: a first line made only of "1234567890:/ " with a colon (a time line) is
    // dropped with the line breaks after it; then the first 80 characters.
    static QString MakeExcerpt(const QString& body);
    // Whether the excerpt of a body that begins with `start` and goes on lies within `start`.
    static bool ExcerptWithin(const QString& start);

private:
    int DayIndex(int month, int day) const; // 0-based day of the year, -1 when invalid
    std::pair<size_t, size_t> ItemRange(int month, int day) const;

    int m_year = 0;
    Options m_options;
    std::vector<DayRow> m_rows;
    std::array<int16_t, 366> m_rowOfDay{};
    std::array<int, 12> m_monthStart{}; // day index of the 1st
    std::array<NoteFlags, 12> m_months{};
    NoteFlags m_yearNote;
    int m_pictureCount = 0;
    std::vector<AttachmentItem> m_items; // sorted by (month, day, number)
    CDiaryStore* m_store = nullptr;
    mutable std::vector<std::pair<RecordId, QImage>> m_decoded; // sorted by record
};
