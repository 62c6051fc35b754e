// Entry heads and bodies: finding, reading, saving and deleting the records of a date.
#include "store/CDiaryStore.h"

#include "res/MarluneStrings.h"
#include "store/internal/Compression.h"
#include "store/internal/RecordFile.h"
#include "store/internal/Records.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

namespace
{
// The three record types that make up an entry. Attachments, thumbnails and sticky notes share its
// date but are not part of it, so saving leaves them alone and DeleteEntry takes them only on
// request.
bool IsEntryType(uint8_t t)
{
    return t == rec::EntryHead || t == rec::PlainBody || t == rec::RichBody;
}

} // namespace

Unit CDiaryStore::FindEntryHead(const DiaryDate& date) const
{
    return m_rf->FindRecord(rec::EntryHead, date);
}

bool CDiaryStore::HasEntry(const DiaryDate& date) const
{
    // Any one of the three is enough: a date with a body but no head has an entry here, though
    // HasEntryHead says no.
    return m_rf->FindRecord(rec::EntryHead, date) || m_rf->FindRecord(rec::PlainBody, date) ||
           m_rf->FindRecord(rec::RichBody, date);
}

std::vector<DiaryDate> CDiaryStore::EntryDates(const QString& fromKey, const QString& toKey) const
{
    // Keyed by the text key, the map merges the records of one date and puts the dates in
    // ascending order: a head and a plain body for 20240105 give one date.
    std::map<QString, DiaryDate> dates;
    for (const IndexEntry& e : m_rf->Index().Entries()) {
        if (e.hidden || !IsEntryType(e.type))
            continue;
        const QString key = e.Date().Key();
        // Both ends are included, and an empty key leaves that end open.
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
    return ReadEntryHeadAt(m_rf->FindRecord(rec::EntryHead, date), fields);
}

bool CDiaryStore::ReadEntryHeadAt(Unit u, EntryHeadFields* fields)
{
    const size_t i = m_rf->Index().Find(u);
    // Unit 0 stands for "no record", which is what a failed FindRecord passes on. The index must
    // also know the unit as a head, so a unit number that has gone stale is refused.
    if (u == 0 || i >= m_rf->Index().Size() || m_rf->Index().Entries()[i].type != rec::EntryHead)
        return false;
    // A head may be a single unit; it is then decoded without the second one, where the title is
    // kept.
    const bool full = m_rf->Index().Entries()[i].length >= 2;
    uint8_t units[2 * rec::kUnit];
    if (u + (full ? 2 : 1) > m_rf->Total() ||
        !m_rf->ReadHeadAndText(u, full ? 2 : 1, rec::kUnit, rec::kUnit, units))
        return false;
    *fields = rec::DecodeEntryHead(units, full ? units + rec::kUnit : nullptr);
    return true;
}

bool CDiaryStore::ReadEntryTitleAt(Unit u, QString* title)
{
    const size_t i = m_rf->Index().Find(u);
    if (u == 0 || i >= m_rf->Index().Size() || m_rf->Index().Entries()[i].type != rec::EntryHead)
        return false;
    // A one-unit head has no second unit to take the title from, so the full decoder settles what
    // its title is.
    if (m_rf->Index().Entries()[i].length < 2) {
        EntryHeadFields fields;
        if (!ReadEntryHeadAt(u, &fields))
            return false;
        *title = fields.title;
        return true;
    }
    uint8_t units[2 * rec::kUnit];
    if (u + 2 > m_rf->Total() || !m_rf->ReadHeadAndText(u, 2, rec::kUnit, rec::kUnit, units, 0))
        return false;
    *title = rec::Utf16Field(units + rec::kUnit, rec::head::TitleChars);
    return true;
}

// Null pointers are allowed for values the caller does not want; on failure none of them is
// written.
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

// Reads a body record at `unit`. Damaged records (sizes beyond the record, a stream that does not
// inflate to its declared size, a sealed unit that fails its tag, a unit the file cannot give) give
// string 122 and no body, so that an empty body is never shown in its place unsaid; they never read
// outside the record.
std::optional<QByteArray> CDiaryStore::ReadBodyAt(Unit unit)
{
    QByteArray record;
    bool noMemory = false;
    if (!m_rf->ReadRecordAt(unit, &record, &noMemory)) {
        Message(noMemory ? Str::NoMemory : Str::DecompressFailed);
        return std::nullopt;
    }
    return DecodeBodyRecord(record);
}

// Takes a record already in memory, from ReadBodyAt or ReadPlainBodyStartAt. When it returns
// nothing the user has already had a message, so callers need not give another.
std::optional<QByteArray> CDiaryStore::DecodeBodyRecord(const QByteArray& record)
{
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

// No value means either that the date has no plain body, which is silent, or that reading it
// failed, which has been reported.
std::optional<QByteArray> CDiaryStore::ReadPlainBody(const DiaryDate& date)
{
    const Unit u = m_rf->FindRecord(rec::PlainBody, date);
    return u ? ReadBodyAt(u) : std::nullopt;
}

// A missing, a damaged and a truly empty body all come back as an empty string; use ReadPlainBody
// where the difference matters, for instance before saving the text again.
QString CDiaryStore::ReadPlainBodyText(const DiaryDate& date)
{
    const auto body = ReadPlainBody(date);
    return body ? rec::TextFromUtf16Bytes(*body) : QString();
}

std::optional<QByteArray> CDiaryStore::ReadPlainBodyBytesAt(Unit unit)
{
    const size_t i = m_rf->Index().Find(unit);
    // Stops a unit that now belongs to another kind of record from being decoded as text.
    if (i >= m_rf->Index().Size() || m_rf->Index().Entries()[i].type != rec::PlainBody)
        return std::nullopt;
    return ReadBodyAt(unit);
}

bool CDiaryStore::HasEntryHead(const DiaryDate& date) const
{
    return FindEntryHead(date) != 0;
}

bool CDiaryStore::HasRichBody(const DiaryDate& date)
{
    return FindRichBody(date) != 0;
}

Unit CDiaryStore::FindRichBody(const DiaryDate& date)
{
    return m_rf->FindRecord(rec::RichBody, date);
}

std::optional<QByteArray> CDiaryStore::ReadRichBody(const DiaryDate& date)
{
    const Unit u = m_rf->FindRecord(rec::RichBody, date);
    return u ? ReadBodyAt(u) : std::nullopt;
}

// Adds the freeing of a date's matching records to the current step; nothing is final until
// StepCommit. After false some records may already be in the step, so the caller must call
// StepAbandon.
bool CDiaryStore::StepFreeDate(const DiaryDate& date, bool (*wanted)(uint8_t))
{
    // The units are gathered first, so the walk over the index is finished before StepFree runs.
    std::vector<Unit> victims;
    for (const IndexEntry& e : m_rf->Index().Entries())
        if (e.type != rec::Free && e.type != rec::WeatherList && !e.hidden && e.SameDate(date) &&
            wanted(e.type))
            victims.push_back(e.unit);
    for (Unit u : victims)
        if (!m_rf->StepFree(u))
            return false;
    return true;
}

bool CDiaryStore::DeleteEntry(const DiaryDate& date, bool withAttachments, bool withStickyNote)
{
    // No step has been begun here, so there is nothing to abandon on return.
    if (!m_rf->ChainIntact() || m_rf->File().IsReadOnly() || !m_rf->CheckFileStillOurs())
        return false;
    // One step: an interruption leaves the whole entry with its attachments and note, or none of it.
    bool ok = StepFreeDate(date, IsEntryType);
    // Once one group fails the later ones are skipped, and the whole step is dropped below.
    if (ok && withAttachments)
        ok = StepFreeDate(date, [](uint8_t t) { return t == rec::Attachment || t == rec::Thumbnail; });
    if (ok && withStickyNote)
        ok = StepFreeDate(date, [](uint8_t t) { return t == rec::StickyNote; });
    if (!ok) {
        m_rf->StepAbandon();
        return false;
    }
    return m_rf->StepCommit();
}

bool CDiaryStore::SaveEntry(const EntryData& entry)
{
    if (!m_rf->ChainIntact() || m_rf->File().IsReadOnly()) {
        Message(Str::DiskWriteFailed);
        return false;
    }
    if (!m_rf->CheckFileStillOurs())
        return false;
    // Cut to the width of the head's fields before the test for emptiness, so that test sees what
    // would really be stored.
    const QString title = CutToUnits(entry.title, rec::head::TitleChars);
    const QString weather = CutToUnits(entry.weather, rec::head::WeatherChars);
    // Colours alone keep an entry alive. An empty entry adds no records and only frees the old
    // ones, so saving it deletes the entry.
    const bool empty =
        title.isEmpty() && weather.isEmpty() && entry.body.isEmpty() && !entry.colours.coloursSet;
    // The new records are written typed Free; the commit makes them the entry and frees the old ones
    // together, so an interruption at any point leaves the whole old or the whole new entry.
    auto fail = [&](int message) {
        // Failures before the commit leave through here, so that records already added to the step
        // are dropped and the old entry stays in force.
        m_rf->StepAbandon();
        Message(message);
        return false;
    };
    if (!empty) {
        QByteArray head = rec::EncodeEntryHead(entry.date, {title, weather, entry.colours});
        if (m_rf->StepAdd(head) == 0)
            return fail(Str::DiskWriteFailed);

        struct Body {
            uint8_t type;
            QByteArray raw;
        };
        // The plain body is written even when its text is empty, for instance for an entry with
        // only a title.
        std::vector<Body> bodies;
        try {
            bodies.push_back({rec::PlainBody, rec::Utf16WithNul(WithCrLf(entry.body))});
            // A null rtf means no rich body, while an empty one that is not null is still stored.
            // In plain text mode it is left out, and since the old rich body is freed below,
            // saving in that mode drops the formatting.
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
            if (m_rf->StepAdd(record) == 0)
                return fail(Str::DiskWriteFailed);
        }
    }
    // Comes after the new records are all written, and removes an old rich body even when no new
    // one takes its place.
    if (!StepFreeDate(entry.date, IsEntryType))
        return fail(Str::DiskWriteFailed);
    if (!m_rf->StepCommit()) {
        Message(Str::DiskWriteFailed);
        return false;
    }
    return true;
}

bool CDiaryStore::ImportEntry(const DiaryDate& date, const QString& body, const QString& title,
                              const QString& weather)
{
    // An import with nothing in it removes the entry but keeps the date's attachments and sticky
    // note.
    if (body.isEmpty() && title.isEmpty() && weather.isEmpty())
        return DeleteEntry(date, false, false);
    // SaveEntry replaces every entry record of the date, so an import over an existing entry also
    // drops its colours and rich body.
    EntryData entry;
    entry.date = date;
    entry.title = title;
    entry.weather = weather.left(20);
    entry.body = body;
    // Imported entries carry no colours and no rich body: they open in plain form.
    return SaveEntry(entry);
}

namespace
{
// The nearest date after (`later`) or before `date` with a body or an attachment.
std::optional<DiaryDate> NeighbourDate(const CRecordIndex& index, const DiaryDate& date, bool later)
{
    // Points into the index, so the date is copied out before returning. Looking later than
    // 20240105 through 20240103, 20240110 and 20240107, the first is passed over, the second
    // becomes best and the third replaces it.
    const IndexEntry* best = nullptr;
    for (const IndexEntry& e : index.Entries()) {
        // A date that has only a head, or only a rich body, is not a stop for next and previous.
        if (e.hidden || (e.type != rec::PlainBody && e.type != rec::Attachment))
            continue;
        const int order = CompareKeys(e.Date(), date);
        if ((later ? order > 0 : order < 0) && (!best || (later ? CompareKeys(e.Date(), best->Date()) < 0
                                                                : CompareKeys(e.Date(), best->Date()) > 0)))
            best = &e;
    }
    return best ? std::optional<DiaryDate>(best->Date()) : std::nullopt;
}
} // namespace

std::optional<DiaryDate> CDiaryStore::NextEntryDate(const DiaryDate& date) const
{
    return NeighbourDate(m_rf->Index(), date, true);
}

std::optional<DiaryDate> CDiaryStore::PreviousEntryDate(const DiaryDate& date) const
{
    return NeighbourDate(m_rf->Index(), date, false);
}

bool CDiaryStore::CountRecords(const QString& fromKey, const QString& toKey, RecordCounts* counts) const
{
    counts->Clear();
    // Unit 0 is never counted, so a file this short has no records and the zero counts are right.
    if (m_rf->Total() < 2)
        return true;
    const QString from = fromKey.isEmpty() ? QStringLiteral("00000000") : fromKey;
    const QString to = toKey.isEmpty() ? QStringLiteral("99999999") : toKey;
    DiaryDate lo, hi;
    // Eight-digit bounds are compared as dates, which spares building a key string for every
    // record. Other bounds fall back to comparing text, which follows the same order.
    const bool numeric = DiaryDate::FromKey(from, &lo) && DiaryDate::FromKey(to, &hi);
    for (const IndexEntry& e : m_rf->Index().Entries()) {
        if (e.unit == 0 || e.hidden)
            continue;
        // A type beyond the known ones ends the count; what `counts` holds then is partial and
        // must not be used.
        if (e.type > rec::Thumbnail)
            return false;
        const DiaryDate d = e.Date();
        const bool inRange = numeric ? (CompareKeys(d, lo) >= 0 && CompareKeys(d, hi) <= 0)
                                     : (d.Key() >= from && d.Key() <= to);
        if (inRange)
            ++counts->Of(RecordKind(e.type));
    }
    return true;
}

// Unlike DeleteEntry this is not one step: each record is freed on its own, so an interruption can
// leave part of the content. The weather list is kept, and hidden records are freed as well.
bool CDiaryStore::DeleteAllContent()
{
    if (!m_rf->ChainIntact() || m_rf->File().IsReadOnly())
        return false;
    std::vector<Unit> victims;
    for (const IndexEntry& e : m_rf->Index().Entries())
        if (e.type >= rec::EntryHead && e.type <= rec::Thumbnail && e.type != rec::WeatherList)
            victims.push_back(e.unit);
    bool ok = true;
    // FreeRecordAt stands before `&& ok` so that it still runs after an earlier failure; in the
    // other order the first failure would leave all later records in place.
    for (Unit u : victims)
        ok = m_rf->FreeRecordAt(u) && ok;
    // Flush comes first for the same reason: what was freed is written out even if some records
    // failed.
    return m_rf->File().Flush() && ok;
}

// Gives the first `wantedBytes` of a plain body while reading only the front of its record, for
// lists that show an excerpt. `whole` turns false only when a shortened text is returned; short
// bodies, and starts that cannot be used, take the full path. With 200 wanted bytes it reads the
// units needed for 712, or the whole record if that is smaller.
std::optional<QByteArray> CDiaryStore::ReadPlainBodyStartAt(Unit unit, uint64_t units, size_t wantedBytes,
                                                            bool* whole)
{
    *whole = true;
    // The stored bytes of that much text, with room for the stream's own tables.
    const uint64_t part = std::min<uint64_t>(units, rec::plain::UnitsFor(uint64_t(wantedBytes) + 512));
    QByteArray start(qsizetype(part * rec::kUnit), '\0');
    if (!m_rf->ReadUnits(unit, part, rec::Bytes(start)))
        return ReadPlainBodyBytesAt(unit);
    const uint8_t* p = rec::Bytes(start);
    const uint32_t rawSize = rec::Get32(p, rec::plain::RawSize);
    const uint32_t stored = rec::Get32(p, rec::plain::StoredSize);
    // `capacity` is the data space of the whole record and `here` the part of it just read; the
    // sizes in the record are checked against the first, what can be used now against the second.
    const uint64_t capacity = units * rec::kUnit - uint64_t(rec::plain::Data);
    const size_t here = size_t(start.size()) - size_t(rec::plain::Data);
    if (rawSize > wantedBytes) {
        QByteArray raw;
        // Plain text can be cut directly if the declared size fits the record and enough was read.
        // A compressed stream is inflated from the bytes at hand and stops at the wanted length,
        // so its missing tail does not matter.
        if (!rec::IsCompressed(p[rec::plain::Compressed])) {
            if (rawSize <= capacity && wantedBytes <= here) {
                *whole = false;
                return start.mid(rec::plain::Data, qsizetype(wantedBytes));
            }
        } else if (stored <= capacity &&
                   InflateStart(start.constData() + rec::plain::Data, std::min<size_t>(stored, here), &raw,
                                wantedBytes) == ZResult::Ok) {
            *whole = false;
            return raw;
        }
    }
    // A short body, or a start that does not decode: read whole, as any reader would, which also tells
    // the user of damage.
    return part == units ? DecodeBodyRecord(start) : ReadPlainBodyBytesAt(unit);
}

std::vector<YearRecord> CDiaryStore::ScanYear(int year, bool withBodies, int bodyChars)
{
    std::vector<YearRecord> out;
    // Copied: reading a body can report a damaged record, and nothing here may hold on to the index.
    std::vector<IndexEntry> entries;
    // A plain body is taken only for real days (day not 0), so month and year notes still appear
    // through their heads and attachments but without text.
    for (const IndexEntry& e : m_rf->Index().Entries())
        if (!e.hidden && e.year == year &&
            (e.type == rec::EntryHead || e.type == rec::Attachment || e.type == rec::Thumbnail ||
             (withBodies && e.type == rec::PlainBody && e.day != 0))) // notes show no excerpt
            entries.push_back(e);
    out.reserve(entries.size());
    // A year's records lie close together: read ahead, and decipher only what the list shows.
    const CRecordFile::CReadAhead readAhead(*m_rf);
    // One buffer serves every case, so each record must be decoded into `r` before the next is
    // read.
    uint8_t units[rec::att::HeadUnits * rec::kUnit];
    for (const IndexEntry& e : entries) {
        YearRecord r;
        r.date = e.Date();
        r.record = RecordId{e.unit};
        // `continue` in a case goes on with the next record, so a head, attachment or thumbnail
        // that cannot be read is left out of the list. A body that cannot be read still gives a
        // row, with empty text.
        switch (e.type) {
        case rec::EntryHead: {
            const bool full = e.length >= 2;
            if (!m_rf->ReadHeadAndText(e.unit, full ? 2 : 1, rec::kUnit, rec::kUnit, units))
                continue;
            r.kind = YearRecord::Kind::Head;
            r.head = rec::DecodeEntryHead(units, full ? units + rec::kUnit : nullptr);
            break;
        }
        case rec::PlainBody: {
            r.kind = YearRecord::Kind::Body;
            // Two bytes per UTF-16 character: a `bodyChars` of 100 asks for 200 bytes. Zero or
            // less reads whole bodies.
            const auto bytes =
                bodyChars > 0 ? ReadPlainBodyStartAt(e.unit, e.length, size_t(bodyChars) * 2, &r.bodyWhole)
                              : ReadPlainBodyBytesAt(e.unit);
            if (bytes)
                r.body = rec::TextFromUtf16Bytes(*bytes);
            break;
        }
        case rec::Attachment:
            // An attachment needs its name; a thumbnail only its number.
            if (e.length < uint32_t(rec::att::HeadUnits) ||
                !m_rf->ReadHeadAndText(e.unit, rec::att::HeadUnits, rec::att::Name, rec::att::NameBytes,
                                       units))
                continue;
            r.kind = YearRecord::Kind::Attachment;
            r.attachment = rec::DecodeAttachmentHead(units, units + rec::kUnit);
            r.attachment.record = RecordId{e.unit};
            break;
        case rec::Thumbnail:
            if (!m_rf->ReadUnits(e.unit, 1, units))
                continue;
            r.kind = YearRecord::Kind::Thumbnail;
            r.attachment = rec::DecodeAttachmentHead(units, nullptr);
            r.attachment.record = RecordId{e.unit};
            break;
        }
        // One row per record, in index order: a date with a head, a body and two attachments gives
        // four rows, which the caller has to bring together by date.
        out.push_back(std::move(r));
    }
    return out;
}

// Changes the colours without touching title, weather or bodies. Only the head's first unit is
// rewritten in place, so no step is needed as in SaveEntry.
bool CDiaryStore::SetEntryColours(const DiaryDate& date, const EntryColours& c)
{
    if (!m_rf->CheckFileStillOurs())
        return false;
    uint8_t head[rec::kUnit];
    const Unit u = FindEntryHead(date);
    if (u != 0 && m_rf->ReadUnits(u, 1, head)) {
        // Patches the unit just read, so its other fields go back as they were.
        rec::PutColours(head, c);
        if (!m_rf->WriteUnitAt(u, head)) {
            Message(Str::DiskWriteFailed);
            return false;
        }
        return m_rf->File().Flush();
    }
    // A date without a head gets one with empty title and weather, so a day can carry colours and
    // nothing else; SaveEntry keeps such an entry too.
    const QByteArray record = rec::EncodeEntryHead(date, {QString(), QString(), c});
    if (!m_rf->WriteRecord(rec::Bytes(record))) {
        Message(Str::DiskWriteFailed);
        return false;
    }
    return m_rf->File().Flush();
}
