// Steps: commands made of several record changes, made whole by the step journal (RecordLayout.h).
#include "store/internal/RecordFile.h"
#include "store/internal/SealedLayout.h"

#include "store/internal/Records.h"

#include <algorithm>
#include <cstring>

namespace
{
// A journal is at most a few thousand actions; a free record with the magic that claims more is
// not one of ours and is not read whole.
constexpr uint32_t kLongestJournal = 4096;
} // namespace

bool CRecordFile::RecordCrcAt(Unit unit, uint32_t length, uint32_t* crc)
{
    const uint64_t units = std::min<uint64_t>(length, rec::journal::kCrcUnits);
    if (unit + units > m_total)
        return false;
    QByteArray bytes(qsizetype(units * rec::kUnit), Qt::Uninitialized);
    if (!ReadUnits(unit, units, rec::Bytes(bytes))) {
        // A sealed record with a unit that fails its tag can still be freed (deleting the entry is
        // how its owner gets rid of it): its stored slots stand for its content, and give the same
        // CRC at recovery as long as nothing changed them.
        if (!m_sealedIo)
            return false;
        bytes.resize(qsizetype(units * sealed::kSlotSize));
        if (!ReadEnciphered(unit, units, rec::Bytes(bytes)))
            return false;
    }
    *crc = rec::RecordCrc(rec::Bytes(bytes) + 1, size_t(bytes.size()) - 1);
    return true;
}

void CRecordFile::SetHidden(Unit unit, bool hidden)
{
    const size_t i = m_index.Find(unit);
    if (i >= m_index.Size())
        return;
    IndexEntry e = m_index.Entries()[i];
    e.hidden = hidden ? 1 : 0;
    m_index.Update(e);
}

// A step starts on a file without an unfinished one, so that a file never holds two journals.
bool CRecordFile::StepBegin()
{
    if (!m_chainIntact || m_file.IsReadOnly())
        return false;
    if (!m_step.empty())
        return true;
    m_stepStartTotal = m_total;
    m_stepStartLength = m_file.Length();
    return Recover();
}

Unit CRecordFile::StepAdd(QByteArray& record)
{
    if (!StepBegin())
        return 0;
    auto* p = rec::Bytes(record);
    rec::JournalAction a;
    a.op = rec::journal::MakeLive;
    a.type = p[0];
    a.length = rec::LengthOf(p);
    a.crc =
        rec::RecordCrc(p + 1, size_t(std::min<uint64_t>(a.length, rec::journal::kCrcUnits) * rec::kUnit) - 1);
    p[0] = rec::Free;
    const bool written = WriteRecord(p);
    p[0] = a.type;
    if (!written)
        return 0;
    a.unit = m_lastWritten;
    SetHidden(a.unit, true);
    m_step.push_back(a);
    return a.unit;
}

bool CRecordFile::StepFree(Unit unit)
{
    const size_t i = m_index.Find(unit);
    if (!StepBegin() || unit == 0 || i >= m_index.Size() || m_index.Entries()[i].type == rec::Free)
        return false;
    const IndexEntry e = m_index.Entries()[i];
    rec::JournalAction a;
    a.op = rec::journal::FreeIt;
    a.unit = unit;
    a.length = e.length;
    a.type = e.type;
    if (!RecordCrcAt(unit, e.length, &a.crc))
        return false;
    m_step.push_back(a);
    return true;
}

bool CRecordFile::StepRewrite(Unit unit, uint8_t recordType, const uint8_t* plain128)
{
    uint8_t old[rec::kUnit];
    if (!StepBegin() || unit == 0 || unit >= m_total || !ReadUnits(unit, 1, old))
        return false;
    if (std::memcmp(old, plain128, rec::kUnit) == 0)
        return true; // nothing to change: a short new name touches only the first name unit
    rec::JournalAction a;
    a.op = rec::journal::Rewrite;
    a.unit = unit;
    a.length = 1;
    a.type = recordType;
    a.crc = rec::UnitCrc(old);
    a.newUnit = QByteArray(reinterpret_cast<const char*>(plain128), rec::kUnit);
    m_step.push_back(std::move(a));
    return true;
}

void CRecordFile::StepAbandon()
{
    // The new records were written typed Free: on disk they are free space already.
    for (const rec::JournalAction& a : m_step)
        if (a.op == rec::journal::MakeLive)
            SetHidden(a.unit, false);
    m_step.clear();
    GiveBackGrowth();
}

// A step that failed on a full disk leaves the units it grew the file by free; they go back, so
// that a failed save does not leave the file larger. The header's total goes first: a crash before
// the file is cut leaves free records past the total, which the next open takes in again.
void CRecordFile::GiveBackGrowth()
{
    if (m_total <= m_stepStartTotal || m_stepStartTotal == 0)
        return;
    const auto& entries = m_index.Entries();
    const size_t first = m_index.LowerBound(m_stepStartTotal);
    if (first >= entries.size() || entries[first].unit != m_stepStartTotal)
        return;
    for (size_t i = first; i < entries.size(); ++i)
        if (entries[i].type != rec::Free || entries[i].hidden)
            return;
    uint8_t header[rec::kUnit];
    if (!ReadHeader(header))
        return;
    rec::Put32(header, rec::hdr::Total, uint32_t(m_stepStartTotal));
    if (!WriteHeader(header) || !m_file.Flush())
        return;
    m_total = m_stepStartTotal;
    m_index.Replace(first, entries.size(), {});
    if (m_file.Length() > m_stepStartLength) {
        m_file.CPlatformFile::SetLength(m_stepStartLength);
        m_heads.Clear(); // nothing kept may stand for units the file no longer has
    }
}

// In order, stopping at the first failure: the journal tells a step whose first k actions are done
// from a file that another program changed, and only the first can be completed.
bool CRecordFile::CarryOut(const std::vector<rec::JournalAction>& actions)
{
    for (const rec::JournalAction& a : actions) {
        bool ok = false;
        switch (a.op) {
        case rec::journal::MakeLive: {
            uint8_t h[rec::kHeadSize];
            ok = ReadHead24(a.unit, h);
            if (ok) {
                h[0] = a.type;
                ok = WriteHead24(a.unit, h);
            }
            if (ok) {
                m_shownType.erase(a.unit);
                IndexRecord(a.unit, RecordHead::Decode(h));
            }
            break;
        }
        case rec::journal::FreeIt:
            ok = FreeRecordAt(a.unit);
            break;
        case rec::journal::Rewrite:
            ok = WriteUnitAt(a.unit, reinterpret_cast<const uint8_t*>(a.newUnit.constData()));
            if (ok)
                m_shownUnit.erase(a.unit);
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool CRecordFile::RetireJournal(Unit journal)
{
    uint8_t h[rec::kHeadSize];
    if (!ReadHead24(journal, h))
        return false;
    rec::RetireJournalHead(h);
    if (!WriteHead24(journal, h))
        return false;
    SetHidden(journal, false);
    return true;
}

bool CRecordFile::StepCommit()
{
    std::vector<rec::JournalAction> actions;
    actions.swap(m_step);
    if (actions.empty())
        return true;
    if (actions.size() == 1) {
        // One action is one write: it needs no journal.
        if (CarryOut(actions) && m_file.Flush())
            return true;
        m_step = std::move(actions);
        StepAbandon();
        return false;
    }

    // The new records are on the disk before the journal that makes them live, and the journal is
    // before any of its actions.
    Unit journal = 0;
    bool committed = m_file.Flush();
    if (committed) {
        QByteArray record = rec::EncodeJournal(actions);
        committed = !record.isEmpty() && WriteRecord(rec::Bytes(record));
        if (committed) {
            journal = m_lastWritten;
            SetHidden(journal, true);
        }
    }
    // A journal written but not known to be on the disk is taken back when that can still be done;
    // when it cannot, it stands, and the step is carried out like any committed one.
    if (committed && !m_file.Flush() && RetireJournal(journal))
        committed = false;
    if (!committed) {
        m_step = std::move(actions);
        StepAbandon();
        return false;
    }

    if (CarryOut(actions) && m_file.Flush() && RetireJournal(journal) && m_file.Flush())
        return true;
    // Committed: whatever did not reach the file is done by the next Recover; until then the
    // store shows the step as done.
    ShowAsDone(journal, actions);
    m_journal = journal;
    m_journalActions = std::move(actions);
    return true;
}

void CRecordFile::ShowAsDone(Unit journal, const std::vector<rec::JournalAction>& actions)
{
    SetHidden(journal, true);
    for (const rec::JournalAction& a : actions) {
        const size_t i = m_index.Find(a.unit);
        switch (a.op) {
        case rec::journal::MakeLive:
            if (i < m_index.Size()) {
                IndexEntry e = m_index.Entries()[i];
                e.type = a.type;
                e.hidden = 0;
                m_index.Update(e);
                m_shownType[a.unit] = a.type;
            }
            break;
        case rec::journal::FreeIt:
            // Left out of every search, and not free space until the step is carried out.
            SetHidden(a.unit, true);
            break;
        case rec::journal::Rewrite:
            m_shownUnit[a.unit] = a.newUnit;
            m_index.TouchUnit(a.unit);
            if (i < m_index.Size()) {
                const RecordHead head = RecordHead::Decode(rec::Bytes(a.newUnit));
                IndexEntry e = m_index.Entries()[i];
                e.year = head.year;
                e.month = head.month;
                e.day = head.day;
                m_index.Update(e);
            }
            break;
        }
    }
}

bool CRecordFile::JournalMatchesFile(const std::vector<rec::JournalAction>& actions)
{
    bool inDonePart = true;
    for (const rec::JournalAction& a : actions) {
        bool done = false, notDone = false;
        if (a.op == rec::journal::Rewrite) {
            // The unit lies inside a record of the recorded type.
            const size_t i = m_index.LowerBound(a.unit + 1);
            if (i == 0 || a.unit >= m_total)
                return false;
            const IndexEntry& e = m_index.Entries()[i - 1];
            uint8_t unit[rec::kUnit];
            if (e.type != a.type || a.unit >= e.unit + e.length || !ReadUnits(a.unit, 1, unit))
                return false;
            done = std::memcmp(unit, a.newUnit.constData(), rec::kUnit) == 0;
            notDone = rec::UnitCrc(unit) == a.crc;
        } else {
            const size_t i = m_index.Find(a.unit);
            uint32_t crc = 0;
            if (i >= m_index.Size() || m_index.Entries()[i].length != a.length ||
                !RecordCrcAt(a.unit, a.length, &crc) || crc != a.crc)
                return false;
            const uint8_t type = m_index.Entries()[i].type;
            const bool live = type == a.type, free = type == rec::Free;
            done = a.op == rec::journal::MakeLive ? live : free;
            notDone = a.op == rec::journal::MakeLive ? free : live;
        }
        if (inDonePart && !done)
            inDonePart = false;
        if (!inDonePart && !notDone)
            return false;
    }
    return true;
}

bool CRecordFile::LoadJournal(Unit journal)
{
    const size_t i = m_index.Find(journal);
    if (i >= m_index.Size() || m_index.Entries()[i].length > kLongestJournal)
        return false;
    QByteArray record;
    std::vector<rec::JournalAction> actions;
    if (!ReadRecordAt(journal, &record) || !rec::DecodeJournal(record, &actions) ||
        !JournalMatchesFile(actions))
        return false;
    ShowAsDone(journal, actions);
    m_journal = journal;
    m_journalActions = std::move(actions);
    return true;
}

bool CRecordFile::Recover()
{
    if (m_journal == 0)
        return true;
    if (!m_chainIntact || m_file.IsReadOnly())
        return false;
    // Actions already done are done again: each leaves the record as the step does.
    m_carryingOut = true;
    const bool done =
        CarryOut(m_journalActions) && m_file.Flush() && RetireJournal(m_journal) && m_file.Flush();
    m_carryingOut = false;
    if (done)
        DropJournalState();
    return done;
}

// Every write first carries out a committed step still pending: a record written, freed or changed
// in between would no longer match the journal, which would then be ignored with part of the step
// already on disk.
bool CRecordFile::ReadyToWrite()
{
    return m_journal == 0 || m_carryingOut || Recover();
}

void CRecordFile::DropJournalState()
{
    m_step.clear();
    m_journal = 0;
    m_journalActions.clear();
    m_shownType.clear();
    m_shownUnit.clear();
}
