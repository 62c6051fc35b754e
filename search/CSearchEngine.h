// The walks of the search over the data file: the next or previous record that matches, and the
// list of every hit. It keeps the texts it read (titles, plain bodies, attachment names) by record,
// so that a repeated search reads nothing again; a kept text is used only while the store reports
// no change of its date (CRecordIndex generations), so every result is what a walk over the file
// gives.
#pragma once

#include "search/KeptTextArena.h"
#include "search/SearchConditions.h"
#include "store/StoreTypes.h"

#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CDiaryStore;
class IProgress;

// One hit of the list search.
struct FindListInfo {
    QString dateText; // "2024年01月05日", "2024年01月" or "2024年"
    QString text;     // the title as stored, an excerpt of the body, or the attachment's name
    int kind = 0;     // 0 title, 1 body, 2 + n attachment number n
    DiaryDate date;
};

// "%04d年%02d月%02d日", "%04d年%02d月" or "%04d年" by the kind of date.
QString HitDateText(const DiaryDate& date);
// Reads a date text of the hit list back (5, 8 or 11 characters); false for anything else.
bool ParseHitDateText(const QString& text, DiaryDate* date);
// The 32 characters of `body` from six (folded) characters before the hit at folded position
// `foldedPos`; `sourceIndex` as FoldText gives it.
QString HitExcerpt(QStringView body, const std::vector<int>& sourceIndex, int foldedPos);
// Sorts by "%s-%04d" of (date text, kind), compared by code units: a year note before its months
// and days, a month note before its days, and on one date the title, the body, the attachments.
void SortHits(std::vector<FindListInfo>* hits);

class CSearchEngine
{
public:
    enum class ListResult { Found, NoHits, Cancelled, CountFailed };

    explicit CSearchEngine(CDiaryStore& store) : m_store(store) {}

    // The unit of the record of the earliest later date that matches (title, then attachments,
    // then body within that date), or 0. `c` must be prepared.
    Unit FindMatchAfter(const SearchConditions& c, const DiaryDate& date);
    // The latest earlier date's record (body, then attachments, then title), or 0.
    Unit FindMatchBefore(const SearchConditions& c, const DiaryDate& date);
    // Every hit of the file in file order, then sorted; a cancel keeps the hits so far, unsorted.
    ListResult BuildHitList(const SearchConditions& c, IProgress& progress, std::vector<FindListInfo>* hits);

    // Drops every kept text.
    void Forget()
    {
        m_kept.clear();
        m_arena.Clear();
        m_keptChars = 0;
    }
    // Bytes held by the kept texts and their bookkeeping.
    size_t KeptBytes() const;

private:
    struct Kept {
        uint8_t type = 0;
        DiaryDate date;
        uint32_t length = 0;
        uint64_t generation = 0;
        int number = 0; // attachments
        bool readable = false;
        QStringView text; // in m_arena
    };
    // The record's text as the walks see it, read from the file when not kept or changed since;
    // null when it cannot be read.
    const Kept* Text(Unit unit, const RecordHead& head);
    // The kept entry of the record; when it is not current (`*current` false) it is emptied for
    // the record's text to be read into it.
    Kept& Slot(Unit unit, const RecordHead& head, bool* current);
    // Keeps a body given as its stored UTF-16 bytes.
    void KeepBody(Kept& k, const QByteArray& bytes);
    Unit FindMatch(const SearchConditions& c, const DiaryDate& date, bool after);
    // Drops what belongs to records that are gone or changed.
    void Prune();
    // Moves the kept texts into a fresh arena once most of the old one holds dropped texts.
    void CompactArena();

    CDiaryStore& m_store;
    std::unordered_map<Unit, Kept> m_kept;
    CKeptTextArena m_arena;
    size_t m_keptChars = 0; // of the texts in m_kept
    uint64_t m_prunedAt = 0;
    QString m_folded; // scratch buffer of the walks
};
