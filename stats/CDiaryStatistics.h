// The diary in numbers, for one year or for all years: days written, runs of days, characters,
// pictures, the most written month and weekday, and each day's length for the heat map.
// One object keeps what it read of each record with the same change checks as the search, so the
// figures of an unchanged file come again without reading a body.
#pragma once

#include "store/CDiaryStore.h"

#include <QDate>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class IProgress;

struct DayLength {
    DiaryDate date;
    int64_t chars = 0; // the body's characters without line breaks
    bool operator==(const DayLength&) const = default;
};

struct DiaryFigures {
    int year = 0;         // 0: all years
    int daysWritten = 0;  // days with a title or a body
    int daysInPeriod = 0; // the days the share is of (up to `today` in its year)
    double share = 0;     // daysWritten / daysInPeriod, 0 to 1
    int longestRun = 0;   // consecutive written days within the period
    DiaryDate longestRunEnd;
    int currentRun = 0; // written days ending today, or yesterday while today is not written yet
    int64_t characters = 0;
    int entriesWithPictures = 0;
    int pictures = 0;
    int mostWrittenMonth = 0;   // 1-12 with the most days written, 0 when none; the earlier on a tie
    int mostWrittenWeekday = 0; // 1 Monday ... 7 Sunday, likewise
    std::array<int, 12> daysPerMonth{};
    std::array<int, 7> daysPerWeekday{};
    std::vector<DayLength> days; // every written day of the period in date order
    bool operator==(const DiaryFigures&) const = default;
};

class CDiaryStatistics
{
public:
    explicit CDiaryStatistics(CDiaryStore& store) : m_store(store) {}

    // The figures of `year` (0: all years) as of `today`.
    DiaryFigures Compute(int year, const QDate& today);
    // The same, counting the records read on `progress` (string `titleId`); nullopt when the user
    // cancelled. What was read before the cancel is kept for the next run.
    std::optional<DiaryFigures> Compute(int year, const QDate& today, IProgress& progress, int titleId);

    // The years that hold a written day, in order (as of the last Compute).
    std::vector<int> Years() const;

    // Bodies read by the last Compute (0 when every one was kept): what the tests watch.
    int BodiesRead() const { return m_bodiesRead; }

    // Characters of a body without its line breaks, a surrogate pair counted once.
    static int64_t CountChars(QStringView body);

private:
    struct DayFacts {
        int64_t chars = 0;
        bool titled = false;
        int pictures = 0;
    };
    // Brings m_facts up to date with the file; false when cancelled.
    bool Refresh(IProgress* progress, int titleId);
    DiaryFigures Figures(int year, const QDate& today) const;

    struct Kept {
        RecordKind kind = RecordKind::Free;
        DiaryDate date;
        uint32_t units = 0;
        uint64_t stamp = 0;
        int64_t length = 0; // body characters, or title characters of a head
    };

    CDiaryStore& m_store;
    std::unordered_map<RecordId, Kept> m_kept;
    // Every day of the diary in date order, as of the file's change stamp m_factsStamp: while the
    // file has not changed, the figures come from here without a walk.
    std::map<QDate, DayFacts> m_facts;
    uint64_t m_factsStamp = 0;
    bool m_factsValid = false;
    int m_bodiesRead = 0;
};
