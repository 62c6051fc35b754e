// The one record of what to search for, owned by the main frame (and by marlune-cli for one run),
// with the matching rules every walk applies to folded texts.
#pragma once

#include "search/FoldText.h"

#include <QString>

struct SearchConditions {
    QString firstText;
    QString secondText;
    QString foldedFirst; // FoldText of the two texts, renewed by Prepare at every search
    QString foldedSecond;
    bool forward = true;
    FoldOptions fold;
    bool acrossEntries = true; // no control changes it
    bool andMode = false;      // "を含み、かつ"
    bool orMode = false;       // "か、または"; never set together with andMode
    bool contain = true;       // "を含む" (governs the second text under "and")
    bool closeAfterSearch = false;
    bool period = false;
    QString fromKey = QStringLiteral("00000000");
    QString toKey = QStringLiteral("99999999");
    int windowX = -1; // -1: not yet placed
    int windowY = -1;

    // Folds both texts with the current options.
    void Prepare();
    // The second text takes part: "and" or "or" is set and it is not empty.
    bool UsesSecond() const { return (andMode || orMode) && !foldedSecond.isEmpty(); }
    // Whether a record with date key `key` lies in the period (always, with the period off).
    bool InPeriod(const QString& key) const { return !period || (fromKey <= key && key <= toKey); }
};

// An empty text contains nothing; an empty term is contained in every other text.
bool Contains(const QString& folded, const QString& foldedTerm);
// The match rule on a folded text.
bool MatchesConditions(const SearchConditions& c, const QString& folded);
// The earliest index at or after `start` where a term occurs (the second only while "contain" is
// on), or -1.
int FirstMatchPosition(const SearchConditions& c, const QString& folded, int start);

// A period bound from the three edits of the search window. `upper` gives the to bound
// ("99999999", "%04d9999", "%04d%02d99" for the parts left empty). On a failure `errorId` is the
// message and `field` the edit at fault (0 year, 1 month, 2 day).
struct PeriodBound {
    QString key;
    int errorId = 0;
    int field = 0;
};
PeriodBound MakePeriodBound(const QString& year, const QString& month, const QString& day, bool upper);
// The three edit texts a bound shows: empty parts for "00"/"99" and for the open bounds.
void SplitPeriodBound(const QString& key, bool upper, QString* year, QString* month, QString* day);
