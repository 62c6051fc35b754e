// The search window's logic apart from its controls: the check of what was typed (texts and
// period) and the history of the two text boxes.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

// What the search window holds when a search starts.
struct FindFormInput {
    QString first, second;
    bool period = false;
    std::array<QString, 3> from, to; // year, month, day as typed
};

// The control that takes the focus after a failed check.
enum class FindField { None, FirstText, FromYear, FromMonth, FromDay, ToYear, ToMonth, ToDay };

struct FindFormCheck {
    int errorId = 0; // 0: the input is good
    FindField focus = FindField::None;
    QString fromKey = QStringLiteral("00000000"), toKey = QStringLiteral("99999999");
    bool Ok() const { return errorId == 0; }
};

// Checks the input in the order the user reads the window: the first text, the period's start,
// its end, then that the start is not after the end.
FindFormCheck CheckFindForm(const FindFormInput& input);

// The last texts searched, newest first, at most `kSize`; a repeated text moves to the front.
class CSearchHistory
{
public:
    static constexpr int kSize = 10;
    void Enter(const QString& text);
    // The entries a drop-down shows: without empty texts or repeats.
    QStringList Shown() const;
    const QStringList& Entries() const { return m_entries; }

private:
    QStringList m_entries;
};
