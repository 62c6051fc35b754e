#include "search/CSearchEngine.h"

#include "res/MarluneStrings.h"
#include "store/CDiaryStore.h"
#include "store/Progress.h"
#include "store/RecordIndex.h"

#include <algorithm>
#include <array>

namespace
{
// Record types the search reads (RecordLayout.h).
constexpr uint8_t kEntryHead = 1, kPlainBody = 2, kAttachment = 4;

// A damaged body is skipped without a word: the walks read every body, and one bad record must not
// bring up a message at each search.
class SilentReads
{
public:
    explicit SilentReads(CDiaryStore& store) : m_store(store), m_ui(store.Ui()) { store.SetUi(nullptr); }
    ~SilentReads() { m_store.SetUi(m_ui); }
    SilentReads(const SilentReads&) = delete;
    SilentReads& operator=(const SilentReads&) = delete;

private:
    CDiaryStore& m_store;
    IStoreUi* m_ui;
};

enum class Kind { None, Title, Attachment, Body };

Kind KindOf(uint8_t type)
{
    return type == kEntryHead ? Kind::Title : type == kAttachment ? Kind::Attachment : Kind::Body;
}

QString SortKey(const FindListInfo& h)
{
    return h.dateText + QString::asprintf("-%04d", h.kind);
}
} // namespace

QString HitDateText(const DiaryDate& d)
{
    if (d.IsYearNote())
        return QString::asprintf("%04d", d.year) + QStringLiteral("年");
    if (d.IsMonthNote())
        return QString::asprintf("%04d", d.year) + QStringLiteral("年") + QString::asprintf("%02d", d.month) +
               QStringLiteral("月");
    return QString::asprintf("%04d", d.year) + QStringLiteral("年") + QString::asprintf("%02d", d.month) +
           QStringLiteral("月") + QString::asprintf("%02d", d.day) + QStringLiteral("日");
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

QString HitExcerpt(const QString& body, const std::vector<int>& sourceIndex, int foldedPos)
{
    // The folded text can be shorter than the body (composed sound marks): the start, six folded
    // characters before the hit, is taken back to the body, so it never splits a kana from its mark.
    const int start = foldedPos <= 6 ? 0 : foldedPos - 6;
    const int from = size_t(start) < sourceIndex.size() ? sourceIndex[size_t(start)] : start;
    return body.mid(from, 32);
}

void SortHits(std::vector<FindListInfo>* hits)
{
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(hits->size());
    for (size_t i = 0; i < hits->size(); ++i)
        keys.emplace_back(SortKey((*hits)[i]), i);
    // QString's operator< compares code units, as the order of the list asks.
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
    size_t bytes = m_kept.bucket_count() * sizeof(void*);
    for (const auto& [unit, k] : m_kept)
        bytes += sizeof(unit) + sizeof(Kept) + 2 * sizeof(void*) + size_t(k.text.capacity()) * sizeof(QChar);
    return bytes;
}

void CSearchEngine::Prune()
{
    const CRecordIndex& index = m_store.Index();
    if (m_prunedAt == index.Generation())
        return;
    m_prunedAt = index.Generation();
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (index.DateGeneration(it->second.date) != it->second.generation)
            it = m_kept.erase(it);
        else
            ++it;
    }
}

const CSearchEngine::Kept* CSearchEngine::Text(Unit unit, const RecordHead& head)
{
    const DiaryDate date = head.Date();
    const uint64_t generation = m_store.Index().DateGeneration(date);
    Kept& k = m_kept[unit];
    if (k.generation == generation && generation != 0 && k.type == head.type && k.date == date &&
        k.length == head.length)
        return k.readable ? &k : nullptr;
    k = Kept{};
    k.type = head.type;
    k.date = date;
    k.length = head.length;
    k.generation = generation;
    switch (head.type) {
    case kEntryHead: {
        EntryHeadFields fields;
        k.readable = m_store.ReadEntryHeadAt(unit, &fields);
        k.text = fields.title;
        break;
    }
    case kPlainBody:
        k.text = m_store.ReadPlainBodyAt(unit);
        k.readable = !k.text.isNull();
        break;
    case kAttachment: {
        AttachmentInfo info;
        k.readable = m_store.FindAttachment(unit, date, 0, &info) == unit;
        k.text = info.name;
        k.number = info.number;
        break;
    }
    default:
        break;
    }
    k.text.squeeze();
    return k.readable ? &k : nullptr;
}

Unit CSearchEngine::FindMatch(const SearchConditions& c, const DiaryDate& date, bool after)
{
    SilentReads silent(m_store);
    const CDiaryStore::CReadAhead readAhead(m_store);
    Prune();
    const QString start = date.Key();
    QString best = after ? QStringLiteral("99999999") : QStringLiteral("00000000");
    Kind bestKind = Kind::None;
    Unit bestUnit = 0;
    RecordHead head;
    for (Unit u = m_store.FindNext(1, true, true, &head); u != 0;
         u = m_store.FindNext(u + 1, true, true, &head)) {
        const QString key = head.Date().Key();
        if (!c.InPeriod(key))
            continue;
        if (after ? !(key > start && key <= best) : !(key < start && key >= best))
            continue;
        const Kind kind = KindOf(head.type);
        if (key == best) {
            // On the best date, the part nearer the start of the walk's order is kept.
            if (after && ((kind == Kind::Attachment && bestKind == Kind::Title) ||
                          (kind == Kind::Body && (bestKind == Kind::Title || bestKind == Kind::Attachment))))
                continue;
            if (!after && ((kind == Kind::Attachment && bestKind == Kind::Body) ||
                           (kind == Kind::Title && (bestKind == Kind::Body || bestKind == Kind::Attachment))))
                continue;
        }
        const Kept* k = Text(u, head);
        if (!k)
            continue;
        FoldTextInto(k->text, c.fold, &m_folded);
        if (MatchesConditions(c, m_folded)) {
            best = key;
            bestKind = kind;
            bestUnit = u;
        }
    }
    if (bestKind != Kind::Attachment)
        return bestUnit;

    // Of the date's attachments that match, the first (forward) or the last (backward) by number.
    DiaryDate bestDate;
    DiaryDate::FromKey(best, &bestDate);
    Unit chosen = 0;
    int chosenNumber = 0;
    AttachmentInfo info;
    for (Unit u = m_store.FindAttachment(0, bestDate, 0, &info); u != 0;
         u = m_store.FindAttachment(u + 1, bestDate, 0, &info)) {
        FoldTextInto(info.name, c.fold, &m_folded);
        if (!MatchesConditions(c, m_folded))
            continue;
        if (chosen == 0 || (after ? info.number < chosenNumber : info.number > chosenNumber)) {
            chosen = u;
            chosenNumber = info.number;
        }
    }
    return chosen ? chosen : bestUnit;
}

Unit CSearchEngine::FindMatchAfter(const SearchConditions& c, const DiaryDate& date)
{
    return FindMatch(c, date, true);
}

Unit CSearchEngine::FindMatchBefore(const SearchConditions& c, const DiaryDate& date)
{
    return FindMatch(c, date, false);
}

CSearchEngine::ListResult CSearchEngine::BuildHitList(const SearchConditions& c, IProgress& progress,
                                                      std::vector<FindListInfo>* hits)
{
    hits->clear();
    std::array<uint64_t, 8> counts{};
    if (!m_store.CountRecords(QString(), QString(), &counts))
        return ListResult::CountFailed;
    const uint64_t total = counts[kEntryHead] + counts[kPlainBody] + counts[kAttachment];
    SilentReads silent(m_store);
    const CDiaryStore::CReadAhead readAhead(m_store);
    Prune();
    progress.Begin(Str::Searching);
    CProgressCounter counter(progress, total);
    std::vector<int> sourceIndex;
    RecordHead head;
    for (Unit u = m_store.FindNext(1, true, true, &head); u != 0;
         u = m_store.FindNext(u + 1, true, true, &head)) {
        const DiaryDate date = head.Date();
        if (c.InPeriod(date.Key())) {
            if (const Kept* k = Text(u, head)) {
                FoldTextInto(k->text, c.fold, &m_folded);
                if (MatchesConditions(c, m_folded)) {
                    if (head.type == kEntryHead) {
                        hits->push_back({HitDateText(date), k->text, 0, date});
                    } else if (head.type == kAttachment) {
                        hits->push_back({HitDateText(date), k->text, 2 + k->number, date});
                    } else if (const int p = FirstMatchPosition(c, m_folded, 0); p >= 0) {
                        // Positions differ only where sound marks were composed, which shortens
                        // the text; only such a body is folded again for the way back.
                        sourceIndex.clear();
                        if (m_folded.size() != k->text.size())
                            FoldText(k->text, c.fold, &sourceIndex);
                        hits->push_back({HitDateText(date), HitExcerpt(k->text, sourceIndex, p), 1, date});
                    }
                }
            }
        }
        if (!counter.Advance()) {
            progress.End();
            return ListResult::Cancelled;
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
