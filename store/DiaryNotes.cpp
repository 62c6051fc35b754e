// Sticky-note and weather-list records.
#include "store/CDiaryStore.h"

#include "res/MarluneStrings.h"
#include "store/internal/RecordFile.h"
#include "store/internal/Records.h"

#include <cstring>

bool CDiaryStore::HasStickyNote(const DiaryDate& date) const
{
    // FindRecord gives 0 when the date has no note, so unit 0 is never a note's place in these
    // methods.
    return m_rf->FindRecord(rec::StickyNote, date) != 0;
}

std::optional<StickyNote> CDiaryStore::ReadStickyNote(const DiaryDate& date)
{
    QByteArray record;
    const Unit u = m_rf->FindRecord(rec::StickyNote, date);
    if (u == 0 || !m_rf->ReadRecordAt(u, &record))
        return std::nullopt;
    return rec::DecodeStickyNote(record);
}

std::vector<StickyNote> CDiaryStore::ReadStickyNotes()
{
    // The units are gathered first, so no record is read while the index is being walked.
    std::vector<Unit> units;
    for (const IndexEntry& e : m_rf->Index().Entries())
        if (e.type == rec::StickyNote && !e.hidden)
            units.push_back(e.unit);
    std::vector<StickyNote> notes;
    for (Unit u : units) {
        QByteArray record;
        // A note that cannot be read is left out, so the result may be shorter than the list of
        // units.
        if (m_rf->ReadRecordAt(u, &record))
            notes.push_back(rec::DecodeStickyNote(record));
    }
    return notes;
}

bool CDiaryStore::DeleteStickyNote(const DiaryDate& date)
{
    const Unit u = m_rf->FindRecord(rec::StickyNote, date);
    // A date without a note counts as deleted.
    if (u == 0)
        return true;
    const bool ok = m_rf->FreeRecordAt(u);
    // Flush stands left of && so that it runs even when freeing failed; success needs both.
    return m_rf->File().Flush() && ok;
}

bool CDiaryStore::WriteStickyNote(const StickyNote& note)
{
    if (!m_rf->CheckFileStillOurs())
        return false;
    // One step: the old note or the new one, never both.
    const Unit old = m_rf->FindRecord(rec::StickyNote, note.date);
    QByteArray record = rec::EncodeStickyNote(note);
    if (m_rf->StepAdd(record) == 0 || (old != 0 && !m_rf->StepFree(old))) {
        m_rf->StepAbandon();
        return false;
    }
    return m_rf->StepCommit();
}

bool CDiaryStore::HasWeatherList() const
{
    return FindWeatherList() != 0;
}

// Gives the first visible list in index order, or 0 when there is none.
Unit CDiaryStore::FindWeatherList() const
{
    for (const IndexEntry& e : m_rf->Index().Entries())
        if (e.type == rec::WeatherList && !e.hidden)
            return e.unit;
    return 0;
}

bool CDiaryStore::WriteWeatherList(const QStringList& names)
{
    QByteArray record = rec::EncodeWeatherList(names);
    // Every visible list is collected, not just the first, so duplicates go too: with two old
    // lists the step is one add and two frees.
    std::vector<Unit> old;
    for (const IndexEntry& e : m_rf->Index().Entries())
        if (e.type == rec::WeatherList && !e.hidden)
            old.push_back(e.unit);
    // One step: the file has the old list or the new one, always exactly one.
    bool ok = m_rf->StepAdd(record) != 0;
    for (Unit u : old)
        ok = ok && m_rf->StepFree(u);
    if (!ok) {
        m_rf->StepAbandon();
        return false;
    }
    return m_rf->StepCommit();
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
    QByteArray record;
    const Unit u = FindWeatherList();
    // A missing or unreadable list yields the defaults, and nothing is written to the file.
    if (u == 0 || !m_rf->ReadRecordAt(u, &record))
        return DefaultWeatherChoices();
    return rec::DecodeWeatherList(record);
}
