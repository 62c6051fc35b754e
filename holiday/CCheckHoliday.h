// The public holidays of a year, computed from the rules in "holiday.xml" plus the substitute and
// citizens' holidays that the program derives from them. Logic only: the day list and the calendar
// ask it, and so does the command-line tool.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class CCheckHoliday
{
public:
    enum class Kind { Fixed = 1, NthMonday = 2, VernalEquinox = 3, AutumnalEquinox = 4 };
    enum class Tag { Rule = 1, Substitute = 2, Citizens = 3 };

    struct Rule {
        Kind kind = Kind::Fixed;
        int fromYear = 0; // inclusive
        int toYear = 0;   // inclusive
        int month = 1;
        int day = 0;  // Fixed only
        int week = 0; // NthMonday only: 1 = the first Monday
        QString name;
    };

    // When a derived kind of holiday applies; an invalid bound leaves that side open.
    struct Period {
        QDate from;
        QDate to;
    };

    struct Entry {
        QDate date; // invalid for an impossible fixed date such as 31 April; never matches
        Tag tag = Tag::Rule;
        QString name;
    };

    // Everything that bounds what one file and one year can hold.
    static constexpr int MaxRules = 100;
    static constexpr int MaxYearEntries = 100;
    static constexpr int MaxNameLength = 63;
    static constexpr int MaxPathLength = 259;

    CCheckHoliday() = default;

    // The shipped "holiday.xml": beside the running program, else in the installed share folder;
    // empty without a QCoreApplication.
    static QString ProgramFolderPath();

    // Reads the rules. A missing, unreadable or malformed file (or a path too long for the Windows
    // program this one replaces) leaves the current rules untouched and returns false; on success the
    // rules are replaced by the accepted elements of the file. Rejected elements are skipped silently.
    bool Load(const QString& path);

    const std::vector<Rule>& Rules() const { return m_rules; }
    // From the root's optional attributes substituteFrom/substituteTo and citizensFrom/citizensTo.
    const Period& SubstitutePeriod() const { return m_substitutes; }
    const Period& CitizensPeriod() const { return m_citizens; }

    // The name of the holiday on `date`, or nothing when it is not a holiday. (A rule may carry an
    // empty name, so an empty string is still a holiday.)
    std::optional<QString> HolidayName(const QDate& date) const;
    bool IsHoliday(const QDate& date) const;

    // The holidays of `year` in date order, one "YYYY-MM-DD name" line per day.
    QStringList ListYear(int year) const;

    // The list behind the queries: rule holidays in rule order, then substitute, then citizens'
    // holidays. Recomputed only when a different year is asked for.
    const std::vector<Entry>& YearEntries(int year) const;

private:
    void ComputeYear(int year) const;

    std::vector<Rule> m_rules;
    Period m_substitutes;
    Period m_citizens;
    mutable std::vector<Entry> m_year;
    mutable int m_cachedYear = -1;
};
