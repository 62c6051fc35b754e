#include "search/CSearchEngine.h"

#include "res/MarluneStrings.h"
#include "search/BodyDecoder.h"
#include "store/CDiaryStore.h"
#include "store/Progress.h"

#include <algorithm>
#include <array>

namespace
{
// What the walks read: titles, plain bodies and attachment names. They read in a read session, so
// a damaged body is skipped without a word: one bad record must not bring up a message at each
// search.
constexpr RecordKinds kSearched{RecordKind::EntryHead, RecordKind::PlainBody, RecordKind::Attachment};

enum class Kind { None, Title, Attachment, Body };

Kind KindOf(RecordKind kind)
{
    return kind == RecordKind::EntryHead    ? Kind::Title
           : kind == RecordKind::Attachment ? Kind::Attachment
                                            : Kind::Body;
}

// The order of "%s-%04d" of (date text, kind) compared by code units, as a number: "-" sorts before
// every digit, so a year note ("2024年-") comes before its months and a month note before its days.
uint64_t SortKey(const FindListInfo& h)
{
    const DiaryDate& d = h.date;
    return uint64_t(uint32_t(d.year)) << 40 | uint64_t(d.month) << 32 | uint64_t(d.day) << 24 |
           uint32_t(h.kind);
}

void PutDigits(char16_t* at, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        at[i] = char16_t(u'0' + value % 10);
}
} // namespace

QString HitDateText(const DiaryDate& d)
{
    if (d.year < 0 || d.year > 9999)
        return d.IsYearNote()    ? QString::asprintf("%04d", d.year) + QStringLiteral("年")
               : d.IsMonthNote() ? QString::asprintf("%04d年%02d月", d.year, d.month)
                                 : QString::asprintf("%04d年%02d月%02d日", d.year, d.month, d.day);
    // Built by hand: the hit list makes one for every hit.
    char16_t text[11] = {0, 0, 0, 0, u'年', 0, 0, u'月', 0, 0, u'日'};
    PutDigits(text, d.year, 4);
    if (d.IsYearNote())
        return QString(reinterpret_cast<const QChar*>(text), 5);
    PutDigits(text + 5, d.month % 100, 2);
    if (d.IsMonthNote())
        return QString(reinterpret_cast<const QChar*>(text), 8);
    PutDigits(text + 8, d.day % 100, 2);
    return QString(reinterpret_cast<const QChar*>(text), 11);
}

bool ParseHitDateText(const QString& text, DiaryDate* date)
{
    if (text.size() != 5 && text.size() != 8 && text.size() != 11)
        return false;
    *date = DiaryDate{};
    bool ok = true;
    date->year = text.left(4).toInt(&ok);
    if (ok && text.size() >= 8)
        date->month = text.mid(5, 2).toInt(&ok);
    if (ok && text.size() == 11)
        date->day = text.mid(8, 2).toInt(&ok);
    return ok;
}

QString HitExcerpt(QStringView body, const std::vector<int>& sourceIndex, int foldedPos)
{
    // The folded text can be shorter than the body (composed sound marks): the start, six folded
    // characters before the hit, is taken back to the body, so it never splits a kana from its mark.
    const int start = foldedPos <= 6 ? 0 : foldedPos - 6;
    const int from = size_t(start) < sourceIndex.size() ? sourceIndex[size_t(start)] : start;
    return body.mid(from, 32).toString();
}

void SortHits(std::vector<FindListInfo>* hits)
{
    std::vector<std::pair<uint64_t, size_t>> keys;
    keys.reserve(hits->size());
    for (size_t i = 0; i < hits->size(); ++i)
        keys.emplace_back(SortKey((*hits)[i]), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FindListInfo> sorted;
    sorted.reserve(hits->size());
    for (const auto& k : keys)
        sorted.push_back(std::move((*hits)[k.second]));
    hits->swap(sorted);
}

size_t CSearchEngine::KeptBytes() const
{
    return m_kept.bucket_count() * sizeof(void*) +
           m_kept.size() * (sizeof(RecordId) + sizeof(Kept) + 2 * sizeof(void*)) + m_arena.ReservedBytes();
}

void CSearchEngine::Prune(const CDiaryStore::CReadSession& session)
{
    if (m_prunedAt == session.ChangeStamp())
        return;
    m_prunedAt = session.ChangeStamp();
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (session.ChangeStamp(it->second.date) != it->second.generation) {
            m_keptChars -= size_t(it->second.text.size());
            it = m_kept.erase(it);
        } else {
            ++it;
        }
    }
    CompactArena();
}

void CSearchEngine::CompactArena()
{
    if (m_arena.UsedChars() <= 2 * m_keptChars + (size_t(4) << 20))
        return;
    CKeptTextArena fresh;
    for (auto& [unit, k] : m_kept)
        k.text = fresh.Add(k.text);
    m_arena = std::move(fresh);
}

CSearchEngine::Kept& CSearchEngine::Slot(const CDiaryStore::CReadSession& session, const WalkedRecord& record,
                                         bool* current)
{
    const DiaryDate date = record.date;
    const uint64_t generation = session.ChangeStamp(date);
    Kept& k = m_kept[record.id];
    *current = k.generation == generation && generation != 0 && k.kind == record.kind && k.date == date &&
               k.length == record.units;
    if (*current)
        return k;
    m_keptChars -= size_t(k.text.size());
    k = Kept{};
    k.kind = record.kind;
    k.date = date;
    k.length = record.units;
    k.generation = generation;
    return k;
}

void CSearchEngine::KeepBody(Kept& k, const QByteArray& bytes)
{
    // Straight from the stored UTF-16 into the arena, up to the NUL.
    const QStringView body(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    const qsizetype nul = body.indexOf(QChar(0));
    k.text = m_arena.Add(nul >= 0 ? body.first(nul) : body);
    m_keptChars += size_t(k.text.size());
    k.readable = true;
}

const CSearchEngine::Kept* CSearchEngine::Text(CDiaryStore::CReadSession& session, const WalkedRecord& record)
{
    bool current = false;
    Kept& k = Slot(session, record, &current);
    if (current)
        return k.readable ? &k : nullptr;
    QString text;
    switch (record.kind) {
    case RecordKind::EntryHead:
        k.readable = session.ReadTitle(record.id, &text);
        break;
    case RecordKind::PlainBody:
        if (const auto bytes = session.ReadBodyBytes(record.id)) {
            KeepBody(k, *bytes);
            return &k;
        }
        break;
    case RecordKind::Attachment:
        k.readable = session.ReadAttachmentName(record.id, &text, &k.number);
        break;
    default:
        break;
    }
    k.text = m_arena.Add(text);
    m_keptChars += size_t(k.text.size());
    return k.readable ? &k : nullptr;
}

std::optional<SearchHit> CSearchEngine::FindMatch(const SearchConditions& c, const DiaryDate& date,
                                                  bool after)
{
    CDiaryStore::CReadSession session(m_store);
    Prune(session);
    // Dates compare as numbers here: a key string per record would cost more than the walk itself.
    std::optional<DiaryDate> best;
    Kind bestKind = Kind::None;
    int bestNumber = 0;
    for (const WalkedRecord& record : session.Records(kSearched)) {
        if (c.period && !c.InPeriod(record.date.Key()))
            continue;
        const int fromStart = CompareKeys(record.date, date);
        if (after ? fromStart <= 0 : fromStart >= 0)
            continue;
        const int fromBest = best ? CompareKeys(record.date, *best) : 0;
        if (best && (after ? fromBest > 0 : fromBest < 0))
            continue;
        const Kind kind = KindOf(record.kind);
        if (best && fromBest == 0) {
            // On the best date, the part nearer the start of the walk's order is kept.
            if (after && ((kind == Kind::Attachment && bestKind == Kind::Title) ||
                          (kind == Kind::Body && (bestKind == Kind::Title || bestKind == Kind::Attachment))))
                continue;
            if (!after && ((kind == Kind::Attachment && bestKind == Kind::Body) ||
                           (kind == Kind::Title && (bestKind == Kind::Body || bestKind == Kind::Attachment))))
                continue;
        }
        const Kept* k = Text(session, record);
        if (!k)
            continue;
        FoldTextInto(k->text, c.fold, &m_folded);
        if (MatchesConditions(c, m_folded)) {
            best = record.date;
            bestKind = kind;
            bestNumber = k->number;
        }
    }
    if (!best)
        return std::nullopt;
    const DiaryDate bestDate = *best;
    if (bestKind != Kind::Attachment)
        return SearchHit{bestKind == Kind::Title ? SearchHit::Part::Title : SearchHit::Part::Body, bestDate,
                         0};

    // Of the date's attachments that match, the first (forward) or the last (backward) by number.
    int chosenNumber = 0;
    for (const AttachmentInfo& info : m_store.ListAttachments(bestDate)) {
        FoldTextInto(info.name, c.fold, &m_folded);
        if (!MatchesConditions(c, m_folded))
            continue;
        if (chosenNumber == 0 || (after ? info.number < chosenNumber : info.number > chosenNumber))
            chosenNumber = info.number;
    }
    return SearchHit{SearchHit::Part::Attachment, bestDate, chosenNumber ? chosenNumber : bestNumber};
}

std::optional<SearchHit> CSearchEngine::FindMatchAfter(const SearchConditions& c, const DiaryDate& date)
{
    return FindMatch(c, date, true);
}

std::optional<SearchHit> CSearchEngine::FindMatchBefore(const SearchConditions& c, const DiaryDate& date)
{
    return FindMatch(c, date, false);
}

CSearchEngine::ListResult CSearchEngine::BuildHitList(const SearchConditions& c, IProgress& progress,
                                                      std::vector<FindListInfo>* hits)
{
    hits->clear();
    RecordCounts counts;
    if (!m_store.CountRecords(QString(), QString(), &counts))
        return ListResult::CountFailed;
    const uint64_t total = counts.Of(RecordKind::EntryHead) + counts.Of(RecordKind::PlainBody) +
                           counts.Of(RecordKind::Attachment);
    CDiaryStore::CReadSession session(m_store);
    Prune(session);
    progress.Begin(Str::Searching);
    CProgressCounter counter(progress, total);
    m_kept.reserve(size_t(total));

    // The walk goes in batches: while the bodies of one are deciphered and inflated on the other
    // thread, this one folds and matches the batch before and reads the one after (titles and
    // names are read with it, in file order, so the read-ahead window moves only forward).
    struct Item {
        const Kept* kept;    // null: outside the period or unreadable
        Kept* pending;       // a body being decoded, by the next job of the batch
        uint64_t generation; // the pending body's, given back once it is kept
    };
    struct Batch {
        std::vector<Item> items;
        std::vector<CBodyDecoder::Job> jobs;
        size_t jobCount = 0;
    };
    constexpr size_t kBatchItems = 512, kBatchBytes = 256 << 10;
    Batch batches[2];
    const CRecordRange records = session.Records(kSearched);
    auto next = records.begin();
    const auto fill = [&](Batch& b) {
        b.items.clear();
        b.jobCount = 0;
        size_t bytes = 0;
        for (; next != records.end() && b.items.size() < kBatchItems && bytes < kBatchBytes; ++next) {
            const WalkedRecord& record = *next;
            Item item{nullptr, nullptr, 0};
            if (c.InPeriod(record.date.Key())) {
                bool current = true;
                Kept* body =
                    record.kind == RecordKind::PlainBody ? &Slot(session, record, &current) : nullptr;
                if (b.jobCount == b.jobs.size())
                    b.jobs.emplace_back();
                CBodyDecoder::Job& job = b.jobs[b.jobCount];
                if (!current && session.ReadStoredBody(record.id, &job.record)) {
                    bytes += size_t(job.record.size());
                    ++b.jobCount;
                    // Current for no one until it is kept: a cancelled walk leaves it to be read again.
                    item.pending = body;
                    item.generation = body->generation;
                    body->generation = 0;
                } else {
                    if (!current)
                        body->generation = 0; // read (or found unreadable) the usual way
                    item.kept = Text(session, record);
                }
            }
            b.items.push_back(item);
        }
        return !b.items.empty();
    };

    std::vector<int> sourceIndex;
    const auto match = [&](const Kept& k) {
        FoldTextInto(k.text, c.fold, &m_folded);
        if (!MatchesConditions(c, m_folded))
            return;
        if (k.kind == RecordKind::EntryHead) {
            hits->push_back({HitDateText(k.date), k.text.toString(), 0, k.date});
        } else if (k.kind == RecordKind::Attachment) {
            hits->push_back({HitDateText(k.date), k.text.toString(), 2 + k.number, k.date});
        } else if (const int p = FirstMatchPosition(c, m_folded, 0); p >= 0) {
            // Positions differ only where sound marks were composed, which shortens the text; only
            // such a body is folded again for the way back.
            sourceIndex.clear();
            if (m_folded.size() != k.text.size())
                FoldText(k.text, c.fold, &sourceIndex);
            hits->push_back({HitDateText(k.date), HitExcerpt(k.text, sourceIndex, p), 1, k.date});
        }
    };

    CBodyDecoder decoder(m_store);
    Batch* batch = &batches[0];
    Batch* following = &batches[1];
    if (fill(*batch)) {
        decoder.Start(batch->jobs.data(), batch->jobCount);
        bool more = fill(*following);
        for (;;) {
            decoder.Wait();
            if (more)
                decoder.Start(following->jobs.data(), following->jobCount);
            size_t job = 0;
            for (Item& item : batch->items) {
                if (item.pending) {
                    const CBodyDecoder::Job& done = batch->jobs[job++];
                    if (done.ok)
                        KeepBody(*item.pending, done.body);
                    item.pending->generation = item.generation;
                    item.kept = item.pending->readable ? item.pending : nullptr;
                    item.pending = nullptr;
                }
                if (item.kept)
                    match(*item.kept);
                if (!counter.Advance()) {
                    progress.End();
                    return ListResult::Cancelled;
                }
            }
            if (!more)
                break;
            std::swap(batch, following);
            more = fill(*following);
        }
    }

    if (hits->empty()) {
        progress.End();
        return ListResult::NoHits;
    }
    SortHits(hits);
    progress.End();
    return ListResult::Found;
}
