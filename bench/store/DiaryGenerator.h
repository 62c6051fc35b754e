// Makes a realistic data file for measurements: twenty years of daily entries with plain and rich
// bodies, month and year notes, sticky notes and some free space left by deleted records.
#pragma once

#include <QString>

struct GeneratedDiary {
    QString path;
    int firstYear = 2000;
    int years = 20;
    int dayEntries = 0;
};

// Writes the diary into `folder` (Marlune42.dat) unless a complete one is already there.
GeneratedDiary GenerateDiary(const QString& folder, int firstYear = 2000, int years = 20);
