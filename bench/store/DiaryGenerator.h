// Makes a realistic data file for measurements: twenty years of daily entries with plain and rich
// bodies, month and year notes, sticky notes and some free space left by deleted records, and on
// request picture attachments (about 230 KB of JPEG each, attached with their thumbnails).
#pragma once

#include <QString>

struct GeneratedDiary {
    QString path;
    int firstYear = 2000;
    int years = 20;
    int dayEntries = 0;
    int pictures = 0;
};

// Writes the diary into `folder` (Marlune42.dat) unless a complete one is already there. `pictures`
// are spread evenly over the days.
GeneratedDiary GenerateDiary(const QString& folder, int firstYear = 2000, int years = 20, int pictures = 0);

// Ends the benchmark program with a message unless the diary opens, verifies and holds its entries:
// a measurement of an empty or missing diary would look fast and mean nothing.
const GeneratedDiary& RequireData(const GeneratedDiary& diary);
