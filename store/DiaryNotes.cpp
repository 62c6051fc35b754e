// Sticky-note and weather-list records.
#include "store/CDiaryStore.h"

#include "res/MarluneStrings.h"
#include "store/RecordLayout.h"

#include <cstring>

namespace
{
// Reads the first units of a record into up to three caller buffers; units the record does not
// have are zero.
template <typename Store>
bool ReadRecordUnits(Store& store, Unit u, uint32_t length, uint8_t* const* buffers, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!buffers[i])
            continue;
        std::memset(buffers[i], 0, rec::kUnit);
        if (uint32_t(i) < length && !store.ReadUnits(u + uint64_t(i), 1, buffers[i]))
            return false;
    }
    return true;
}
} // namespace

Unit CDiaryStore::FindStickyNote(const DiaryDate& date, uint8_t* unit0, uint8_t* unit1)
{
    const Unit u = FindRecord(rec::StickyNote, date);
    if (u == 0)
        return 0;
    uint8_t* buffers[] = {unit0, unit1};
    return ReadRecordUnits(*this, u, m_index.Entries()[m_index.Find(u)].length, buffers, 2) ? u : 0;
}

Unit CDiaryStore::NextStickyNote(Unit start, uint8_t* unit0, uint8_t* unit1, uint8_t* unit2)
{
    const auto& entries = m_index.Entries();
    for (size_t i = m_index.LowerBound(start); i < entries.size(); ++i) {
        if (entries[i].type != rec::StickyNote || entries[i].hidden)
            continue;
        uint8_t* buffers[] = {unit0, unit1, unit2};
        return ReadRecordUnits(*this, entries[i].unit, entries[i].length, buffers, 3) ? entries[i].unit : 0;
    }
    return 0;
}

bool CDiaryStore::DeleteStickyNote(const DiaryDate& date)
{
    const Unit u = FindRecord(rec::StickyNote, date);
    if (u == 0)
        return true;
    const bool ok = FreeRecordAt(u);
    return m_file.Flush() && ok;
}

bool CDiaryStore::WriteStickyNote(const uint8_t* record384)
{
    // The new note is written before the old one is freed: an interruption leaves a whole note.
    const DiaryDate date = RecordHead::Decode(record384).Date();
    const Unit old = FindRecord(rec::StickyNote, date);
    uint8_t record[rec::sticky::Units * rec::kUnit];
    std::memcpy(record, record384, sizeof record);
    record[1] = 0;
    rec::Put32(record, 8, rec::sticky::Units);
    if (!WriteRecord(record))
        return false;
    if (old != 0)
        FreeRecordAt(old);
    return m_file.Flush();
}

Unit CDiaryStore::ReadWeatherList(uint8_t* buffer640)
{
    for (const IndexEntry& e : m_index.Entries()) {
        if (e.type != rec::WeatherList || e.hidden)
            continue;
        std::memset(buffer640, 0, rec::weather::Units * rec::kUnit);
        const uint64_t units = std::min<uint64_t>(e.length, rec::weather::Units);
        return ReadUnits(e.unit, units, buffer640) ? e.unit : 0;
    }
    return 0;
}

bool CDiaryStore::WriteWeatherList(const QStringList& names)
{
    uint8_t record[rec::weather::Units * rec::kUnit] = {};
    record[0] = rec::WeatherList;
    rec::Put32(record, 8, rec::weather::Units);
    for (int i = 0; i < rec::weather::SlotCount && i < names.size(); ++i) {
        const QString name = names.at(i).left(rec::weather::SlotChars);
        uint8_t* slot = record + rec::weather::Slots + i * rec::weather::SlotSize;
        for (qsizetype k = 0; k < name.size(); ++k)
            rec::Put16(slot, int(k * 2), name.at(k).unicode());
    }
    std::vector<Unit> old;
    for (const IndexEntry& e : m_index.Entries())
        if (e.type == rec::WeatherList)
            old.push_back(e.unit);
    // Written first, then the old lists go: the file always has a whole list.
    if (!WriteRecord(record))
        return false;
    for (Unit u : old)
        FreeRecordAt(u);
    return m_file.Flush();
}

QStringList CDiaryStore::DefaultWeatherChoices()
{
    QStringList list{QStringLiteral("晴れ"), QStringLiteral("曇り"), QStringLiteral("雨"),
                     QStringLiteral("雪")};
    while (list.size() < rec::weather::SlotCount)
        list.append(QString());
    return list;
}

QStringList CDiaryStore::WeatherChoices()
{
    uint8_t buffer[rec::weather::Units * rec::kUnit];
    if (ReadWeatherList(buffer) == 0)
        return DefaultWeatherChoices();
    QStringList list;
    for (int i = 0; i < rec::weather::SlotCount; ++i) {
        const uint8_t* slot = buffer + rec::weather::Slots + i * rec::weather::SlotSize;
        QString name;
        for (int k = 0; k < rec::weather::SlotChars; ++k) {
            const char16_t c = rec::Get16(slot, k * 2);
            if (c == 0)
                break;
            name.append(QChar(c));
        }
        list.append(name);
    }
    return list;
}
