// Entry heads and bodies: finding, reading, saving and deleting the records of a date.
#include "store/CDiaryStore.h"

#include "res/MarluneStrings.h"
#include "store/Codepage932.h"
#include "store/Compression.h"
#include "store/RecordLayout.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
bool IsEntryType(uint8_t t)
{
    return t == rec::EntryHead || t == rec::PlainBody || t == rec::RichBody;
}

using rec::PutUtf16Field;
using rec::Utf16Field;
using rec::Utf16WithNul;

void PutDate(uint8_t* h, uint8_t type, const DiaryDate& d, uint32_t length)
{
    RecordHead head;
    head.type = type;
    head.year = int16_t(d.year);
    head.month = uint8_t(d.month);
    head.day = uint8_t(d.day);
    head.length = length;
    head.EncodeInto(h);
}
} // namespace

QString TextFromUtf16Bytes(const QByteArray& bytes)
{
    // The bytes are UTF-16LE, which is also this machine's order: take them as they are, up to the NUL.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const qsizetype units = bytes.size() / 2;
    QString s(units, Qt::Uninitialized);
    std::memcpy(s.data(), bytes.constData(), size_t(units) * 2);
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0)
        s.truncate(nul);
    return s;
}

Unit CDiaryStore::FindRecord(uint8_t type, const DiaryDate& date) const
{
    for (const IndexEntry& e : m_index.Entries())
        if (e.type == type && !e.hidden && e.SameDate(date))
            return e.unit;
    return 0;
}

Unit CDiaryStore::FindEntryHead(const DiaryDate& date, uint8_t* head128, uint8_t* title128)
{
    const Unit u = FindRecord(rec::EntryHead, date);
    if (u == 0)
        return 0;
    const uint32_t length = m_index.Entries()[m_index.Find(u)].length;
    uint8_t unit0[rec::kUnit] = {};
    if (!ReadUnits(u, 1, unit0))
        return 0;
    if (head128)
        std::memcpy(head128, unit0, rec::kUnit);
    if (title128) {
        std::memset(title128, 0, rec::kUnit);
        if (length >= 2) {
            if (!ReadUnits(u + 1, 1, title128))
                std::memset(title128, 0, rec::kUnit);
        } else {
            const QString title = FromCp932(QByteArray(
                reinterpret_cast<const char*>(unit0 + rec::head::CompactTitle), rec::head::CompactTitleSize));
            PutUtf16Field(title128, title, rec::head::TitleChars);
        }
    }
    return u;
}

bool CDiaryStore::ReadEntryHead(const DiaryDate& date, QString* title, QString* weather,
                                EntryColours* colours)
{
    uint8_t head[rec::kUnit], titleUnit[rec::kUnit];
    if (FindEntryHead(date, head, titleUnit) == 0)
        return false;
    if (title)
        *title = Utf16Field(titleUnit, rec::head::TitleChars);
    if (weather)
        *weather = Utf16Field(head + rec::head::Weather, rec::head::WeatherChars);
    if (colours) {
        colours->titleColour = rec::Get32(head, rec::head::TitleColour);
        colours->backgroundSet = head[rec::head::BackgroundSet] != 0;
        colours->backgroundColour = rec::Get32(head, rec::head::Background);
        colours->blink = head[rec::head::Blink];
        colours->coloursSet = head[rec::head::ColoursSet] != 0;
    }
    return true;
}

RecordHead CDiaryStore::ReadHeadAt(Unit unit)
{
    uint8_t h[rec::kHeadSize] = {};
    if (unit >= m_total || !ReadHead24(unit, h))
        return RecordHead{};
    return RecordHead::Decode(h);
}

// Reads a body record at `unit`. The data of both layouts is contiguous in the file (a plain body's
// from offset 44 of its first unit, a rich body's from its second unit), so the whole record is read
// and deciphered at once. Damaged records (sizes beyond the record, a stream that does not inflate)
// give string 122 and no body; they never read outside the record.
std::optional<QByteArray> CDiaryStore::ReadBodyAt(Unit unit, bool richLayout)
{
    const size_t i = m_index.Find(unit);
    if (i >= m_index.Size())
        return std::nullopt;
    const uint64_t length = m_index.Entries()[i].length;
    if (unit + length > m_total)
        return std::nullopt; // a record running past the file's end is damaged: never allocate for it
    QByteArray record;
    try {
        record.resize(qsizetype(length * rec::kUnit));
    } catch (const std::bad_alloc&) {
        Message(Str::NoMemory);
        return std::nullopt;
    }
    auto* p = reinterpret_cast<uint8_t*>(record.data());
    if (!ReadUnits(unit, length, p))
        return std::nullopt;
    const int dataOffset = richLayout ? int(rec::kUnit) : rec::plain::Data;
    const uint64_t available = uint64_t(record.size()) - uint64_t(dataOffset);
    const uint32_t raw = rec::Get32(p, richLayout ? rec::rich::RawSize : rec::plain::RawSize);
    const uint32_t stored = rec::Get32(p, richLayout ? rec::rich::StoredSize : rec::plain::StoredSize);
    const bool compressed = p[richLayout ? rec::rich::Compressed : rec::plain::Compressed] != 0;
    if (!compressed) {
        if (raw > available) {
            Message(Str::DecompressFailed);
            return std::nullopt;
        }
        return record.mid(dataOffset, raw);
    }
    if (stored > available) {
        Message(Str::DecompressFailed);
        return std::nullopt;
    }
    QByteArray out;
    switch (Inflate(record.constData() + dataOffset, stored, &out, raw)) {
    case ZResult::Ok:
        return out;
    case ZResult::NoMemory:
        Message(Str::NoMemory);
        return std::nullopt;
    case ZResult::Failed:
        break;
    }
    Message(Str::DecompressFailed);
    return std::nullopt;
}

std::optional<QByteArray> CDiaryStore::ReadPlainBody(const DiaryDate& date)
{
    const Unit u = FindRecord(rec::PlainBody, date);
    return u ? ReadBodyAt(u, false) : std::nullopt;
}

QString TextFromUtf16Bytes(const QByteArray& bytes);

QString CDiaryStore::ReadPlainBodyText(const DiaryDate& date)
{
    const auto body = ReadPlainBody(date);
    return body ? TextFromUtf16Bytes(*body) : QString();
}

QString CDiaryStore::ReadPlainBodyAt(Unit unit)
{
    const size_t i = m_index.Find(unit);
    if (i >= m_index.Size() || m_index.Entries()[i].type != rec::PlainBody)
        return QString();
    const auto body = ReadBodyAt(unit, false);
    return body ? TextFromUtf16Bytes(*body) : QString();
}

Unit CDiaryStore::FindRichBody(const DiaryDate& date)
{
    return FindRecord(rec::RichBody, date);
}

std::optional<QByteArray> CDiaryStore::ReadRichBody(const DiaryDate& date)
{
    const Unit u = FindRecord(rec::RichBody, date);
    return u ? ReadBodyAt(u, true) : std::nullopt;
}

bool CDiaryStore::FreeDateRecords(const DiaryDate& date, bool (*wanted)(uint8_t),
                                  const std::vector<Unit>& keep)
{
    std::vector<Unit> victims;
    for (const IndexEntry& e : m_index.Entries())
        if (e.type != rec::Free && e.type != rec::WeatherList && e.SameDate(date) && wanted(e.type) &&
            std::find(keep.begin(), keep.end(), e.unit) == keep.end())
            victims.push_back(e.unit);
    bool ok = true;
    for (Unit u : victims)
        ok = FreeRecordAt(u) && ok;
    return ok;
}

bool CDiaryStore::DeleteEntry(const DiaryDate& date, bool withAttachments, bool withStickyNote)
{
    if (!m_chainIntact || m_file.IsReadOnly())
        return false;
    // Heads and bodies go through the journal so that an interruption never leaves half an entry.
    bool ok = CommitSave(date, {});
    if (withAttachments)
        ok = FreeDateRecords(date, [](uint8_t t) { return t == rec::Attachment || t == rec::Thumbnail; },
                             {}) &&
             ok;
    if (withStickyNote)
        ok = FreeDateRecords(date, [](uint8_t t) { return t == rec::StickyNote; }, {}) && ok;
    return m_file.Flush() && ok;
}

QByteArray CDiaryStore::BuildHeadRecord(const DiaryDate& date, const QString& title, const QString& weather,
                                        const EntryColours& c)
{
    QByteArray record(2 * rec::kUnit, '\0');
    auto* h = reinterpret_cast<uint8_t*>(record.data());
    PutDate(h, rec::EntryHead, date, 2);
    PutUtf16Field(h + rec::head::Weather, weather, rec::head::WeatherChars);
    rec::Put32(h, rec::head::TitleColour, c.titleColour);
    h[rec::head::BackgroundSet] = c.backgroundSet ? 1 : 0;
    rec::Put32(h, rec::head::Background, c.backgroundColour);
    h[rec::head::Blink] = c.blink;
    h[rec::head::ColoursSet] = c.coloursSet ? 1 : 0;
    PutUtf16Field(h + rec::kUnit, title, rec::head::TitleChars);
    return record;
}

CDiaryStore::BuildResult CDiaryStore::BuildBodyRecord(uint8_t type, const DiaryDate& date,
                                                      const QByteArray& raw, QByteArray* record)
{
    QByteArray packed;
    switch (Deflate(raw.constData(), size_t(raw.size()), &packed)) {
    case ZResult::Ok:
        break;
    case ZResult::NoMemory:
        return BuildResult::NoMemory;
    case ZResult::Failed:
        return BuildResult::CompressFailed;
    }
    const bool richLayout = type == rec::RichBody;
    const uint32_t units = richLayout ? rec::rich::UnitsFor(uint64_t(packed.size()))
                                      : rec::plain::UnitsFor(uint64_t(packed.size()));
    try {
        record->fill('\0', qsizetype(units) * rec::kUnit);
    } catch (const std::bad_alloc&) {
        return BuildResult::NoMemory;
    }
    auto* h = reinterpret_cast<uint8_t*>(record->data());
    PutDate(h, type, date, units);
    rec::Put32(h, richLayout ? rec::rich::RawSize : rec::plain::RawSize, uint32_t(raw.size()));
    h[richLayout ? rec::rich::Compressed : rec::plain::Compressed] = 1;
    if (richLayout)
        rec::Put64(h, rec::rich::StoredSize, uint64_t(packed.size()));
    else
        rec::Put32(h, rec::plain::StoredSize, uint32_t(packed.size()));
    std::memcpy(h + (richLayout ? rec::kUnit : rec::plain::Data), packed.constData(), size_t(packed.size()));
    return BuildResult::Ok;
}

// Writes a prepared record, marked pending when it belongs to a save not yet committed.
Unit CDiaryStore::WriteNewRecord(QByteArray& record, bool pending)
{
    auto* h = reinterpret_cast<uint8_t*>(record.data());
    h[1] = pending ? rec::kPending : 0;
    return WriteRecord(h) ? m_lastWritten : 0;
}

// The commit of a save: with `written` durable on disk, one header write records that they are the
// date's entry; then the old heads and bodies are freed, the pending marks cleared and the journal
// erased. Should anything after the commit fail, the next Open finishes the same steps.
bool CDiaryStore::CommitSave(const DiaryDate& date, const std::vector<Unit>& written)
{
    if (written.empty()) {
        bool any = false;
        for (const IndexEntry& e : m_index.Entries())
            any = any || (!e.hidden && IsEntryType(e.type) && e.SameDate(date));
        if (!any)
            return true; // nothing to replace and nothing to free
    }
    if (!written.empty() && !m_file.Flush())
        return false;
    uint8_t header[rec::kUnit];
    if (!ReadHeader(header))
        return false;
    std::memcpy(header + rec::hdr::JournalMark, rec::hdr::kJournal, 4);
    rec::Put16(header, rec::hdr::JournalYear, uint16_t(date.year));
    header[rec::hdr::JournalMonth] = uint8_t(date.month);
    header[rec::hdr::JournalDay] = uint8_t(date.day);
    for (int i = 0; i < 3; ++i)
        rec::Put64(header, rec::hdr::JournalUnits + 8 * i, i < int(written.size()) ? written[size_t(i)] : 0);
    if (!WriteHeader(header) || !m_file.Flush())
        return false;

    bool ok = FreeDateRecords(date, IsEntryType, written);
    for (Unit u : written) {
        uint8_t h[rec::kHeadSize];
        if (ReadHead24(u, h)) {
            h[1] = 0;
            ok = WriteHead24(u, h) && ok;
        } else {
            ok = false;
        }
        IndexEntry e = m_index.Entries()[m_index.Find(u)];
        e.hidden = 0;
        m_index.Update(e);
    }
    std::memset(header + rec::hdr::JournalMark, 0, 36);
    ok = WriteHeader(header) && ok;
    return ok;
}

bool CDiaryStore::SaveEntry(const EntryData& entry)
{
    if (!m_chainIntact || m_file.IsReadOnly()) {
        Message(Str::DiskWriteFailed);
        return false;
    }
    const QString title = entry.title.left(rec::head::TitleChars);
    const QString weather = entry.weather.left(rec::head::WeatherChars);
    const bool empty =
        title.isEmpty() && weather.isEmpty() && entry.body.isEmpty() && !entry.colours.coloursSet;
    std::vector<Unit> written;
    auto fail = [&](int message) {
        for (Unit u : written)
            FreeRecordAt(u);
        m_file.Flush();
        Message(message);
        return false;
    };
    if (!empty) {
        QByteArray head = BuildHeadRecord(entry.date, title, weather, entry.colours);
        const Unit h = WriteNewRecord(head, true);
        if (h == 0)
            return fail(Str::DiskWriteFailed);
        written.push_back(h);

        struct Body {
            uint8_t type;
            QByteArray raw;
        };
        std::vector<Body> bodies;
        try {
            bodies.push_back({rec::PlainBody, Utf16WithNul(entry.body)});
            if (!entry.rtf.isNull() && !GetPlainTextMode())
                bodies.push_back({rec::RichBody, entry.rtf});
        } catch (const std::bad_alloc&) {
            return fail(Str::NoMemorySave);
        }
        for (const Body& b : bodies) {
            QByteArray record;
            switch (BuildBodyRecord(b.type, entry.date, b.raw, &record)) {
            case BuildResult::Ok:
                break;
            case BuildResult::CompressFailed:
                return fail(Str::CompressFailed);
            case BuildResult::NoMemory:
                return fail(Str::NoMemorySave);
            }
            const Unit u = WriteNewRecord(record, true);
            if (u == 0)
                return fail(Str::DiskWriteFailed);
            written.push_back(u);
        }
    }
    if (!CommitSave(entry.date, written)) {
        // Until the journal reached the header the old entry is still the entry, so this save's
        // records go; once it is there, the next Open completes the save instead.
        uint8_t header[rec::kUnit];
        const bool committed =
            ReadHeader(header) && std::memcmp(header + rec::hdr::JournalMark, rec::hdr::kJournal, 4) == 0;
        if (!committed)
            for (Unit u : written)
                FreeRecordAt(u);
        Message(Str::DiskWriteFailed);
        return false;
    }
    return m_file.Flush();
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

Unit CDiaryStore::FindNextOfYear(Unit start, int year, uint8_t* unit128)
{
    const auto& entries = m_index.Entries();
    for (size_t i = m_index.LowerBound(start); i < entries.size(); ++i) {
        const IndexEntry& e = entries[i];
        if (e.type == rec::Free || e.hidden || e.year != year)
            continue;
        if (unit128 && !ReadUnits(e.unit, 1, unit128))
            return 0;
        return e.unit;
    }
    return 0;
}

bool CDiaryStore::SetEntryColours(const DiaryDate& date, const EntryColours& c)
{
    uint8_t head[rec::kUnit];
    const Unit u = FindEntryHead(date, head);
    if (u != 0) {
        rec::Put32(head, rec::head::TitleColour, c.titleColour);
        head[rec::head::BackgroundSet] = c.backgroundSet ? 1 : 0;
        rec::Put32(head, rec::head::Background, c.backgroundColour);
        head[rec::head::Blink] = c.blink;
        head[rec::head::ColoursSet] = c.coloursSet ? 1 : 0;
        if (!WriteUnitAt(u, head)) {
            Message(Str::DiskWriteFailed);
            return false;
        }
        return m_file.Flush();
    }
    QByteArray record = BuildHeadRecord(date, QString(), QString(), c);
    if (!WriteRecord(reinterpret_cast<const uint8_t*>(record.constData()))) {
        Message(Str::DiskWriteFailed);
        return false;
    }
    return m_file.Flush();
}
