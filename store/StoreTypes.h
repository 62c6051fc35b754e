// Plain value types shared by the store and its callers.
#pragma once

#include "store/DiaryDate.h"
#include "store/RecordLimits.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>

using Unit = uint64_t; // a unit number; 0 means "not found" (unit 0 is the header)

// Names one record of the open file while the file is not rewritten as a whole; a reader may keep
// it as a key, but it means nothing outside the store. The null id names no record.
struct RecordId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    auto operator<=>(const RecordId&) const = default;
};
template <> struct std::hash<RecordId> {
    size_t operator()(const RecordId& id) const noexcept { return std::hash<uint64_t>()(id.value); }
};

// The per-date colour fields of an entry head.
struct EntryColours {
    uint32_t titleColour = 0; // 0x00BBGGRR
    bool backgroundSet = false;
    uint32_t backgroundColour = 0; // 0x00BBGGRR
    uint8_t blink = 0;             // 0 none, 1 text, 2 text and background
    bool coloursSet = false;       // false: the display defaults apply
    bool operator==(const EntryColours&) const = default;
};

// The text fields and colours of an entry head.
struct EntryHeadFields {
    QString title;   // up to 64 UTF-16 units
    QString weather; // up to 10 UTF-16 units
    EntryColours colours;
};

// A sticky note as it is stored for one date.
struct StickyNote {
    DiaryDate date;
    QString face;      // up to 16 UTF-16 units
    int32_t width = 0; // the font's logical size
    int32_t height = 0;
    int32_t weight = 400;
    bool italic = false;
    uint32_t textColour = 0; // 0x00BBGGRR
    uint32_t background = 0;
    uint32_t position = 0; // 1/10000 of the main window's height
    bool rightEdge = false;
    uint8_t transparency = 0; // percent
    uint8_t blink = 0;        // 0 none, 1 text, 2 text and background
    bool startEnabled = false;
    DiaryDate start;
    bool endEnabled = false;
    DiaryDate end;
    QString text; // up to 64 UTF-16 units
    bool operator==(const StickyNote&) const = default;
};

// The first `units` UTF-16 units of `text`, one fewer where the cut would split a surrogate pair:
// a lone half is no character, and the Shift-JIS export stumbles over it.
inline QString CutToUnits(const QString& text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    if (units > 0 && text.at(units - 1).isHighSurrogate() && text.at(units).isLowSurrogate())
        --units;
    return text.left(std::max<qsizetype>(units, 0));
}

// Bodies are stored with CR LF line breaks whoever writes them; lone LFs and CRs become CR LF.
inline QString WithCrLf(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// What an Attachment (or Thumbnail) record says of its file.
struct AttachmentInfo {
    RecordId record; // the null id for one not yet written
    int number = 0;  // 1, 2, 3 ... within the date
    QString name;    // the stored name: outside input, never a path as it is
    uint32_t fileSize = 0;
    uint64_t storedSize = 0; // the zlib stream's size when compressed, else 0
    bool compressed = false;
    int64_t created = 0, written = 0, accessed = 0; // seconds since 1970-01-01 UTC
    uint8_t attributes = 0;                         // 0x01 read-only, 0x02 hidden, 0x04 system, 0x20 archive
    int rotation = 0;                               // quarter turns clockwise, 0-3
    uint32_t reserved36 = 0;                        // kept as read, never interpreted
    uint8_t reserved65[7] = {};
    bool ReadOnly() const { return attributes & 0x01; }
};

// An attachment with the entry it belongs to, as the attachment manager lists them.
struct DatedAttachment {
    DiaryDate date;
    AttachmentInfo info;
};

// The fields of the data file header that have no setting of their own.
struct HeaderInfo {
    int major = 0, minor = 0; // version of the program that created the file
    int plainTextMode = 0;    // 0 never chosen, 1 on, 2 off
};

// One record of a year as the day list needs it, in file order (see CDiaryStore::ScanYear).
struct YearRecord {
    enum class Kind { Head, Body, Attachment, Thumbnail } kind = Kind::Head;
    DiaryDate date;
    RecordId record;
    EntryHeadFields head;      // EntryHead
    QString body;              // PlainBody, when bodies were asked for
    bool bodyWhole = true;     // false: `body` is only the start the scan asked for
    AttachmentInfo attachment; // Attachment and Thumbnail (the name only for attachments)
};

// What the diary document saves for one date.
struct EntryData {
    DiaryDate date;
    QString title;
    QString weather;
    EntryColours colours;
    QString body;   // the body as plain text
    QByteArray rtf; // the body as RTF; written only when plain-text mode is off and this is not null
};
