// The walks of the search over the data file: the next or previous record that matches, and the
// list of every hit. It keeps the texts it read (titles, plain bodies, attachment names) by record,
// so that a repeated search reads nothing again; a kept text is used only while the store reports
// no change of its date (the read session's change stamps), so every result is what a walk over the file
// gives.
#pragma once

#include "search/KeptTextArena.h"
#include "search/SearchConditions.h"
#include "store/CDiaryStore.h"
#include "store/StoreTypes.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class IProgress;

// Where the next or previous search found its text.
struct SearchHit {
    enum class Part { Title, Body, Attachment };
    Part part = Part::Body;
    DiaryDate date;
    int attachment = 0; // the attachment's number, for Part::Attachment
    bool operator==(const SearchHit&) const = default;
};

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

    // The earliest later date that matches and where (title, then attachments, then body within
    // that date); nullopt when none does. `c` must be prepared.
    std::optional<SearchHit> FindMatchAfter(const SearchConditions& c, const DiaryDate& date);
    // The latest earlier date that matches (body, then attachments, then title).
    std::optional<SearchHit> FindMatchBefore(const SearchConditions& c, const DiaryDate& date);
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
        RecordKind kind = RecordKind::Free;
        DiaryDate date;
        uint32_t length = 0;
        uint64_t generation = 0;
        int number = 0; // attachments
        bool readable = false;
        QStringView text; // in m_arena
    };
    // The record's text as the walks see it, read from the file when not kept or changed since;
    // null when it cannot be read.
    const Kept* Text(CDiaryStore::CReadSession& session, const WalkedRecord& record);
    // The kept entry of the record; when it is not current (`*current` false) it is emptied for
    // the record's text to be read into it.
    Kept& Slot(const CDiaryStore::CReadSession& session, const WalkedRecord& record, bool* current);
    // Keeps a body given as its stored UTF-16 bytes.
    void KeepBody(Kept& k, const QByteArray& bytes);
    std::optional<SearchHit> FindMatch(const SearchConditions& c, const DiaryDate& date, bool after);
    // Drops what belongs to records that are gone or changed.
    void Prune(const CDiaryStore::CReadSession& session);
    // Moves the kept texts into a fresh arena once most of the old one holds dropped texts.
    void CompactArena();

    CDiaryStore& m_store;
    std::unordered_map<RecordId, Kept> m_kept;
    CKeptTextArena m_arena;
    size_t m_keptChars = 0; // of the texts in m_kept
    uint64_t m_prunedAt = 0;
    QString m_folded; // scratch buffer of the walks
};
