// Entry heads and bodies: finding, reading, saving and deleting the records of a date.
#include "store/CDiaryStore.h"

#include "res/MarluneStrings.h"
#include "store/internal/Records.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

namespace
{
bool IsEntryType(uint8_t t)
{
    return t == rec::EntryHead || t == rec::PlainBody || t == rec::RichBody;
}

} // namespace

Unit CDiaryStore::FindRecord(uint8_t type, const DiaryDate& date) const
{
    for (const IndexEntry& e : m_index.Entries())
        if (e.type == type && !e.hidden && e.SameDate(date))
            return e.unit;
    return 0;
}

Unit CDiaryStore::FindEntryHead(const DiaryDate& date) const
{
    return FindRecord(rec::EntryHead, date);
}

bool CDiaryStore::HasEntry(const DiaryDate& date) const
{
    return FindRecord(rec::EntryHead, date) || FindRecord(rec::PlainBody, date) ||
           FindRecord(rec::RichBody, date);
}

std::vector<DiaryDate> CDiaryStore::EntryDates(const QString& fromKey, const QString& toKey) const
{
    std::map<QString, DiaryDate> dates;
    for (const IndexEntry& e : m_index.Entries()) {
        if (e.hidden || !IsEntryType(e.type))
            continue;
        const QString key = e.Date().Key();
        if ((fromKey.isEmpty() || key >= fromKey) && (toKey.isEmpty() || key <= toKey))
            dates.emplace(key, e.Date());
    }
    std::vector<DiaryDate> out;
    out.reserve(dates.size());
    for (const auto& [key, date] : dates)
        out.push_back(date);
    return out;
}

bool CDiaryStore::ReadEntryHead(const DiaryDate& date, EntryHeadFields* fields)
{
    return ReadEntryHeadAt(FindRecord(rec::EntryHead, date), fields);
}

bool CDiaryStore::ReadEntryHeadAt(Unit u, EntryHeadFields* fields)
{
    const size_t i = m_index.Find(u);
    if (u == 0 || i >= m_index.Size() || m_index.Entries()[i].type != rec::EntryHead)
        return false;
    const bool full = m_index.Entries()[i].length >= 2;
    uint8_t units[2 * rec::kUnit];
    if (u + (full ? 2 : 1) > m_total || !ReadHeadAndText(u, full ? 2 : 1, rec::kUnit, rec::kUnit, units))
        return false;
    *fields = rec::DecodeEntryHead(units, full ? units + rec::kUnit : nullptr);
    return true;
}

bool CDiaryStore::ReadEntryTitleAt(Unit u, QString* title)
{
    const size_t i = m_index.Find(u);
    if (u == 0 || i >= m_index.Size() || m_index.Entries()[i].type != rec::EntryHead)
        return false;
    if (m_index.Entries()[i].length < 2) {
        EntryHeadFields fields;
        if (!ReadEntryHeadAt(u, &fields))
            return false;
        *title = fields.title;
        return true;
    }
    uint8_t units[2 * rec::kUnit];
    if (u + 2 > m_total || !ReadHeadAndText(u, 2, rec::kUnit, rec::kUnit, units, 0))
        return false;
    *title = rec::Utf16Field(units + rec::kUnit, rec::head::TitleChars);
    return true;
}

bool CDiaryStore::ReadEntryHead(const DiaryDate& date, QString* title, QString* weather,
                                EntryColours* colours)
{
    EntryHeadFields fields;
    if (!ReadEntryHead(date, &fields))
        return false;
    if (title)
        *title = fields.title;
    if (weather)
        *weather = fields.weather;
    if (colours)
        *colours = fields.colours;
    return true;
}

bool CDiaryStore::ReadRecordAt(Unit unit, QByteArray* record, bool* noMemory)
{
    return ReadWholeRecordAt(unit, record, noMemory, false);
}

bool CDiaryStore::ReadWholeRecordAt(Unit unit, QByteArray* record, bool* noMemory, bool asStored)
{
    if (noMemory)
        *noMemory = false;
    const size_t i = m_index.Find(unit);
    if (i >= m_index.Size())
        return false;
    const uint64_t length = m_index.Entries()[i].length;
    if (unit + length > m_total)
        return false; // a record running past the file's end is damaged: never allocate for it
    try {
        record->resize(qsizetype(length * rec::kUnit));
    } catch (const std::bad_alloc&) {
        if (noMemory)
            *noMemory = true;
        return false;
    }
    return asStored ? ReadStoredUnits(unit, length, rec::Bytes(*record))
                    : ReadUnits(unit, length, rec::Bytes(*record));
}

RecordHead CDiaryStore::ReadHeadAt(Unit unit)
{
    uint8_t h[rec::kHeadSize] = {};
    if (unit >= m_total || !ReadHead24(unit, h))
        return RecordHead{};
    RecordHead head = RecordHead::Decode(h);
    // The new records of a committed step not yet carried out are still typed Free on disk.
    const size_t i = m_index.Find(unit);
    if (i < m_index.Size())
        head.type = m_index.Entries()[i].type;
    return head;
}

// Reads a body record at `unit`. Damaged records (sizes beyond the record, a stream that does not
// inflate to its declared size) give string 122 and no body; they never read outside the record.
std::optional<QByteArray> CDiaryStore::ReadBodyAt(Unit unit)
{
    QByteArray record;
    bool noMemory = false;
    if (!ReadRecordAt(unit, &record, &noMemory)) {
        if (noMemory)
            Message(Str::NoMemory);
        return std::nullopt;
    }
    QByteArray raw;
    switch (rec::DecodeBody(record, &raw)) {
    case rec::Decoded::Ok:
        return raw;
    case rec::Decoded::NoMemory:
        Message(Str::NoMemory);
        return std::nullopt;
    case rec::Decoded::Damaged:
        break;
    }
    Message(Str::DecompressFailed);
    return std::nullopt;
}

std::optional<QByteArray> CDiaryStore::ReadPlainBody(const DiaryDate& date)
{
    const Unit u = FindRecord(rec::PlainBody, date);
    return u ? ReadBodyAt(u) : std::nullopt;
}

QString CDiaryStore::ReadPlainBodyText(const DiaryDate& date)
{
    const auto body = ReadPlainBody(date);
    return body ? rec::TextFromUtf16Bytes(*body) : QString();
}

QString CDiaryStore::ReadPlainBodyAt(Unit unit)
{
    const auto body = ReadPlainBodyBytesAt(unit);
    return body ? rec::TextFromUtf16Bytes(*body) : QString();
}

std::optional<QByteArray> CDiaryStore::ReadPlainBodyBytesAt(Unit unit)
{
    const size_t i = m_index.Find(unit);
    if (i >= m_index.Size() || m_index.Entries()[i].type != rec::PlainBody)
        return std::nullopt;
    return ReadBodyAt(unit);
}

bool CDiaryStore::ReadStoredPlainBodyAt(Unit unit, QByteArray* record)
{
    const size_t i = m_index.Find(unit);
    return i < m_index.Size() && m_index.Entries()[i].type == rec::PlainBody &&
           ReadWholeRecordAt(unit, record, nullptr, true);
}

bool CDiaryStore::CBodyInflater::Inflate(QByteArray& record, QByteArray* body) const
{
    m_cipher.Decipher(rec::Bytes(record), size_t(record.size()));
    return rec::DecodeBody(record, body) == rec::Decoded::Ok;
}

Unit CDiaryStore::FindRichBody(const DiaryDate& date)
{
    return FindRecord(rec::RichBody, date);
}

std::optional<QByteArray> CDiaryStore::ReadRichBody(const DiaryDate& date)
{
    const Unit u = FindRecord(rec::RichBody, date);
    return u ? ReadBodyAt(u) : std::nullopt;
}

bool CDiaryStore::StepFreeDate(const DiaryDate& date, bool (*wanted)(uint8_t))
{
    std::vector<Unit> victims;
    for (const IndexEntry& e : m_index.Entries())
        if (e.type != rec::Free && e.type != rec::WeatherList && !e.hidden && e.SameDate(date) &&
            wanted(e.type))
            victims.push_back(e.unit);
    for (Unit u : victims)
        if (!StepFree(u))
            return false;
    return true;
}

bool CDiaryStore::DeleteEntry(const DiaryDate& date, bool withAttachments, bool withStickyNote)
{
    if (!m_chainIntact || m_file.IsReadOnly() || !CheckFileStillOurs())
        return false;
    // One step: an interruption leaves the whole entry with its attachments and note, or none of it.
    bool ok = StepFreeDate(date, IsEntryType);
    if (ok && withAttachments)
        ok = StepFreeDate(date, [](uint8_t t) { return t == rec::Attachment || t == rec::Thumbnail; });
    if (ok && withStickyNote)
        ok = StepFreeDate(date, [](uint8_t t) { return t == rec::StickyNote; });
    if (!ok) {
        StepAbandon();
        return false;
    }
    return StepCommit();
}

bool CDiaryStore::SaveEntry(const EntryData& entry)
{
    if (!m_chainIntact || m_file.IsReadOnly()) {
        Message(Str::DiskWriteFailed);
        return false;
    }
    if (!CheckFileStillOurs())
        return false;
    const QString title = CutToUnits(entry.title, rec::head::TitleChars);
    const QString weather = CutToUnits(entry.weather, rec::head::WeatherChars);
    const bool empty =
        title.isEmpty() && weather.isEmpty() && entry.body.isEmpty() && !entry.colours.coloursSet;
    // The new records are written typed Free; the commit makes them the entry and frees the old ones
    // together, so an interruption at any point leaves the whole old or the whole new entry.
    auto fail = [&](int message) {
        StepAbandon();
        Message(message);
        return false;
    };
    if (!empty) {
        QByteArray head = rec::EncodeEntryHead(entry.date, {title, weather, entry.colours});
        if (StepAdd(head) == 0)
            return fail(Str::DiskWriteFailed);

        struct Body {
            uint8_t type;
            QByteArray raw;
        };
        std::vector<Body> bodies;
        try {
            bodies.push_back({rec::PlainBody, rec::Utf16WithNul(WithCrLf(entry.body))});
            if (!entry.rtf.isNull() && !GetPlainTextMode())
                bodies.push_back({rec::RichBody, entry.rtf});
        } catch (const std::bad_alloc&) {
            return fail(Str::NoMemorySave);
        }
        for (const Body& b : bodies) {
            QByteArray record;
            switch (rec::EncodeBody(b.type, entry.date, b.raw, &record)) {
            case rec::Built::Ok:
                break;
            case rec::Built::CompressFailed:
                return fail(Str::CompressFailed);
            case rec::Built::NoMemory:
                return fail(Str::NoMemorySave);
            }
            if (StepAdd(record) == 0)
                return fail(Str::DiskWriteFailed);
        }
    }
    if (!StepFreeDate(entry.date, IsEntryType))
        return fail(Str::DiskWriteFailed);
    if (!StepCommit()) {
        Message(Str::DiskWriteFailed);
        return false;
    }
    return true;
}

bool CDiaryStore::ImportEntry(const DiaryDate& date, const QString& body, const QString& title,
                              const QString& weather)
{
    if (body.isEmpty() && title.isEmpty() && weather.isEmpty()) {
        DeleteEntry(date, false, false);
        return true;
    }
    EntryData entry;
    entry.date = date;
    entry.title = title;
    entry.weather = weather.left(20);
    entry.body = body;
    // Imported entries carry no colours and no rich body: they open in plain form.
    return SaveEntry(entry);
}

Unit CDiaryStore::NextEntryDate(const DiaryDate& date)
{
    const IndexEntry* best = nullptr;
    for (const IndexEntry& e : m_index.Entries()) {
        if (e.hidden || (e.type != rec::PlainBody && e.type != rec::Attachment))
            continue;
        const DiaryDate d = e.Date();
        if (CompareKeys(d, date) > 0 && (!best || CompareKeys(d, best->Date()) < 0))
            best = &e;
    }
    return best ? best->unit : 0;
}

Unit CDiaryStore::PreviousEntryDate(const DiaryDate& date)
{
    const IndexEntry* best = nullptr;
    for (const IndexEntry& e : m_index.Entries()) {
        if (e.hidden || (e.type != rec::PlainBody && e.type != rec::Attachment))
            continue;
        const DiaryDate d = e.Date();
        if (CompareKeys(d, date) < 0 && (!best || CompareKeys(d, best->Date()) > 0))
            best = &e;
    }
    return best ? best->unit : 0;
}

bool CDiaryStore::CountRecords(const QString& fromKey, const QString& toKey, std::array<uint64_t, 8>* counts)
{
    counts->fill(0);
    if (m_total < 2)
        return true;
    const QString from = fromKey.isEmpty() ? QStringLiteral("00000000") : fromKey;
    const QString to = toKey.isEmpty() ? QStringLiteral("99999999") : toKey;
    DiaryDate lo, hi;
    const bool numeric = DiaryDate::FromKey(from, &lo) && DiaryDate::FromKey(to, &hi);
    for (const IndexEntry& e : m_index.Entries()) {
        if (e.unit == 0 || e.hidden)
            continue;
        if (e.type > rec::Thumbnail)
            return false;
        const DiaryDate d = e.Date();
        const bool inRange = numeric ? (CompareKeys(d, lo) >= 0 && CompareKeys(d, hi) <= 0)
                                     : (d.Key() >= from && d.Key() <= to);
        if (inRange)
            ++(*counts)[e.type];
    }
    return true;
}

Unit CDiaryStore::FindNext(Unit start, bool withAttachments, bool withHeads, RecordHead* head)
{
    const auto& entries = m_index.Entries();
    for (size_t i = m_index.LowerBound(start); i < entries.size(); ++i) {
        const IndexEntry& e = entries[i];
        if (e.hidden)
            continue;
        if (e.type == rec::PlainBody || (withAttachments && e.type == rec::Attachment) ||
            (withHeads && e.type == rec::EntryHead)) {
            if (head)
                *head = RecordHead{e.type, 0, e.year, e.month, e.day, e.length};
            return e.unit;
        }
    }
    return 0;
}

bool CDiaryStore::DeleteAllContent()
{
    if (!m_chainIntact || m_file.IsReadOnly())
        return false;
    std::vector<Unit> victims;
    for (const IndexEntry& e : m_index.Entries())
        if (e.type >= rec::EntryHead && e.type <= rec::Thumbnail && e.type != rec::WeatherList)
            victims.push_back(e.unit);
    bool ok = true;
    for (Unit u : victims)
        ok = FreeRecordAt(u) && ok;
    return m_file.Flush() && ok;
}

std::vector<YearRecord> CDiaryStore::ScanYear(int year, bool withBodies)
{
    std::vector<YearRecord> out;
    // Copied: reading a body can report a damaged record, and nothing here may hold on to the index.
    std::vector<IndexEntry> entries;
    for (const IndexEntry& e : m_index.Entries())
        if (!e.hidden && e.year == year &&
            (e.type == rec::EntryHead || e.type == rec::Attachment || e.type == rec::Thumbnail ||
             (withBodies && e.type == rec::PlainBody && e.day != 0))) // notes show no excerpt
            entries.push_back(e);
    out.reserve(entries.size());
    // A year's records lie close together: read ahead, and decipher only what the list shows.
    CReadAhead readAhead(*this);
    uint8_t units[rec::att::HeadUnits * rec::kUnit];
    for (const IndexEntry& e : entries) {
        YearRecord r;
        r.date = e.Date();
        r.unit = e.unit;
        switch (e.type) {
        case rec::EntryHead: {
            const bool full = e.length >= 2;
            if (!ReadHeadAndText(e.unit, full ? 2 : 1, rec::kUnit, rec::kUnit, units))
                continue;
            r.kind = YearRecord::Kind::Head;
            r.head = rec::DecodeEntryHead(units, full ? units + rec::kUnit : nullptr);
            break;
        }
        case rec::PlainBody:
            r.kind = YearRecord::Kind::Body;
            r.body = ReadPlainBodyAt(e.unit);
            break;
        case rec::Attachment:
            // An attachment needs its name; a thumbnail only its number.
            if (e.length < uint32_t(rec::att::HeadUnits) ||
                !ReadHeadAndText(e.unit, rec::att::HeadUnits, rec::att::Name, rec::att::NameBytes, units))
                continue;
            r.kind = YearRecord::Kind::Attachment;
            r.attachment = rec::DecodeAttachmentHead(units, units + rec::kUnit);
            r.attachment.unit = e.unit;
            break;
        case rec::Thumbnail:
            if (!ReadUnits(e.unit, 1, units))
                continue;
            r.kind = YearRecord::Kind::Thumbnail;
            r.attachment = rec::DecodeAttachmentHead(units, nullptr);
            r.attachment.unit = e.unit;
            break;
        }
        out.push_back(std::move(r));
    }
    return out;
}

bool CDiaryStore::SetEntryColours(const DiaryDate& date, const EntryColours& c)
{
    if (!CheckFileStillOurs())
        return false;
    uint8_t head[rec::kUnit];
    const Unit u = FindEntryHead(date);
    if (u != 0 && ReadUnits(u, 1, head)) {
        rec::PutColours(head, c);
        if (!WriteUnitAt(u, head)) {
            Message(Str::DiskWriteFailed);
            return false;
        }
        return m_file.Flush();
    }
    const QByteArray record = rec::EncodeEntryHead(date, {QString(), QString(), c});
    if (!WriteRecord(rec::Bytes(record))) {
        Message(Str::DiskWriteFailed);
        return false;
    }
    return m_file.Flush();
}
