#include "stats/CDiaryStatistics.h"

#include "store/Progress.h"

#include <algorithm>
#include <map>

namespace
{
QDate ToQDate(const DiaryDate& d)
{
    return QDate(d.year, d.month, d.day);
}

int MostOf(const int* counts, int n)
{
    int best = 0;
    for (int i = 0; i < n; ++i)
        if (counts[i] > 0 && (best == 0 || counts[i] > counts[best - 1]))
            best = i + 1;
    return best;
}
} // namespace

int64_t CDiaryStatistics::CountChars(QStringView body)
{
    // This runs over every body of the diary: branch-free and in 16-bit lanes, blocks short enough
    // for a 16-bit count, so the compiler counts many units at a time.
    const char16_t* p = body.utf16();
    const qsizetype size = body.size();
    int64_t n = 0;
    for (qsizetype block = 0; block < size; block += 32768) {
        const qsizetype end = std::min(size, block + 32768);
        uint16_t counted = 0;
        for (qsizetype i = block; i < end; ++i) {
            const char16_t c = p[i];
            counted += uint16_t((c != u'\r') & (c != u'\n') & ((c & 0xFC00) != 0xDC00));
        }
        n += counted;
    }
    return n;
}

DiaryFigures CDiaryStatistics::Compute(int year, const QDate& today)
{
    Refresh(nullptr, 0);
    return Figures(year, today);
}

std::optional<DiaryFigures> CDiaryStatistics::Compute(int year, const QDate& today, IProgress& progress,
                                                      int titleId)
{
    if (!Refresh(&progress, titleId))
        return std::nullopt;
    return Figures(year, today);
}

std::vector<int> CDiaryStatistics::Years() const
{
    std::vector<int> years;
    for (const auto& [day, f] : m_facts)
        if ((f.chars > 0 || f.titled) && (years.empty() || years.back() != day.year()))
            years.push_back(day.year());
    return years;
}

bool CDiaryStatistics::Refresh(IProgress* progress, int titleId)
{
    m_bodiesRead = 0;
    if (!m_store.IsOpen()) {
        m_facts.clear();
        m_factsValid = false;
        return true;
    }
    CDiaryStore::CReadSession session(m_store);
    // Nothing changed since the last walk: the days are as they were.
    if (m_factsValid && session.ChangeStamp() == m_factsStamp)
        return true;
    // The walk itself reads no record; the bodies are what takes time, so the progress counts records.
    std::vector<WalkedRecord> records;
    for (const WalkedRecord& r :
         session.Records({RecordKind::EntryHead, RecordKind::PlainBody, RecordKind::Thumbnail}))
        if (r.date.day != 0 && r.date.IsValid()) // month and year notes are not days
            records.push_back(r);
    std::optional<CProgressCounter> counter;
    if (progress) {
        progress->Begin(titleId);
        counter.emplace(*progress, records.size());
    }
    std::map<QDate, DayFacts> facts;
    std::unordered_map<RecordId, Kept> seen;
    seen.reserve(records.size());
    // A head matters only for a day whose body is empty (a title alone makes a written day), so the
    // heads wait until the bodies are counted and most are never read.
    std::vector<std::pair<const WalkedRecord*, DayFacts*>> heads;
    bool cancelled = false;
    // Kept while neither the date's change stamp nor the record's kind or size changed.
    const auto keptOf = [&](const WalkedRecord& r, uint64_t stamp) -> const Kept* {
        const auto old = m_kept.find(r.id);
        if (old != m_kept.end() && stamp != 0 && old->second.stamp == stamp && old->second.kind == r.kind &&
            old->second.date == r.date && old->second.units == r.units)
            return &old->second;
        return nullptr;
    };
    for (const WalkedRecord& r : records) {
        if (counter && !counter->Advance()) {
            cancelled = true;
            break;
        }
        DayFacts& f = facts[ToQDate(r.date)];
        if (r.kind == RecordKind::Thumbnail) {
            ++f.pictures; // every picture has its thumbnail; nothing to read
            continue;
        }
        if (r.kind == RecordKind::EntryHead) {
            heads.emplace_back(&r, &f);
            continue;
        }
        const uint64_t stamp = session.ChangeStamp(r.date);
        Kept k;
        if (const Kept* old = keptOf(r, stamp)) {
            k = *old;
        } else {
            k = Kept{r.kind, r.date, r.units, stamp, 0};
            ++m_bodiesRead;
            if (const auto bytes = session.ReadBodyBytes(r.id)) {
                const QStringView body(reinterpret_cast<const char16_t*>(bytes->constData()),
                                       bytes->size() / 2);
                const qsizetype nul = body.indexOf(QChar(0));
                k.length = CountChars(nul >= 0 ? body.first(nul) : body);
            }
        }
        f.chars += k.length;
        seen.emplace(r.id, k);
    }
    for (const auto& [r, f] : heads) {
        if (cancelled || f->chars > 0)
            continue;
        const uint64_t stamp = session.ChangeStamp(r->date);
        Kept k;
        if (const Kept* old = keptOf(*r, stamp)) {
            k = *old;
        } else {
            k = Kept{r->kind, r->date, r->units, stamp, 0};
            QString title;
            if (session.ReadTitle(r->id, &title))
                k.length = title.trimmed().size();
        }
        f->titled = k.length > 0;
        seen.emplace(r->id, k);
    }
    if (progress)
        progress->End();
    if (cancelled) {
        // What was read stays valid under its change stamps; the days are not complete.
        for (auto& [id, k] : seen)
            m_kept[id] = k;
        return false;
    }
    m_kept.swap(seen); // what is gone from the file is gone from here
    m_facts.swap(facts);
    m_factsStamp = session.ChangeStamp();
    m_factsValid = true;
    return true;
}

DiaryFigures CDiaryStatistics::Figures(int year, const QDate& today) const
{
    const std::map<QDate, DayFacts>& facts = m_facts;
    DiaryFigures out;
    out.year = year;
    std::vector<QDate> written;
    for (const auto& [day, f] : facts) {
        if (f.chars == 0 && !f.titled)
            continue;
        written.push_back(day);
    }
    // The current run counts back from today over the whole diary, whatever the period.
    {
        QDate d = today;
        if (!std::binary_search(written.begin(), written.end(), d))
            d = d.addDays(-1);
        while (std::binary_search(written.begin(), written.end(), d)) {
            ++out.currentRun;
            d = d.addDays(-1);
        }
    }

    QDate first, last;
    int run = 0;
    QDate previous;
    for (const auto& [day, f] : facts) {
        if (year != 0 && day.year() != year)
            continue;
        if (f.pictures > 0) {
            ++out.entriesWithPictures;
            out.pictures += f.pictures;
        }
        if (f.chars == 0 && !f.titled)
            continue;
        if (!first.isValid())
            first = day;
        last = day;
        ++out.daysWritten;
        out.characters += f.chars;
        ++out.daysPerMonth[size_t(day.month() - 1)];
        ++out.daysPerWeekday[size_t(day.dayOfWeek() - 1)];
        out.days.push_back(DayLength{DiaryDate{day.year(), day.month(), day.day()}, f.chars});
        run = previous.isValid() && previous.addDays(1) == day ? run + 1 : 1;
        previous = day;
        if (run > out.longestRun) {
            out.longestRun = run;
            out.longestRunEnd = out.days.back().date;
        }
    }
    out.mostWrittenMonth = MostOf(out.daysPerMonth.data(), 12);
    out.mostWrittenWeekday = MostOf(out.daysPerWeekday.data(), 7);

    // The share is of the days that could have been written: the whole year, up to today in the
    // current year; for all years, from the first written day to today (or the last, if later).
    QDate from, to;
    if (year != 0) {
        from = QDate(year, 1, 1);
        to = QDate(year, 12, 31);
    } else if (first.isValid()) {
        from = first;
        to = std::max(last, today);
    }
    if (from.isValid()) {
        if (today.isValid() && today >= from && today < to)
            to = today;
        out.daysInPeriod = int(from.daysTo(to) + 1);
        out.share = out.daysInPeriod > 0 ? double(out.daysWritten) / out.daysInPeriod : 0;
    }
    return out;
}
