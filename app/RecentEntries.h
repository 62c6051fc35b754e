// The eight most recently opened entries, by their window titles: slot 0 is the oldest, filled slots
// come first and the newest is the last filled one.
#pragma once

#include "store/StoreTypes.h"

#include <QString>
#include <array>

class CRecentEntries
{
public:
    static constexpr int kSlots = 8;

    void Add(const QString& title);
    const std::array<QString, kSlots>& Slots() const { return m_slots; }
    void SetSlots(const std::array<QString, kSlots>& slots) { m_slots = slots; }
    // The titles as the menu lists them: newest first, with their slot (0-based).
    std::vector<std::pair<int, QString>> MenuItems() const;

private:
    std::array<QString, kSlots> m_slots;
};

// Reads a date back from an entry title: the year from the first four characters, the month when
// "月" is the 8th character, the day when "日" is the 11th; missing parts are 0.
DiaryDate ParseRecentTitle(const QString& title);
