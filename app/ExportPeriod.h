// The period of the export dialog: six typed texts checked and turned into the two date keys.
#pragma once

#include <QString>
#include <array>

struct ExportPeriodResult {
    int messageId = 0; // 0 when the period is valid
    int field = -1;    // 0-5: start year, month, day, end year, month, day; the edit to select
    QString fromKey = QStringLiteral("00000000");
    QString toKey = QStringLiteral("99999999");
};

// `texts` are start year, month, day, end year, month, day as typed. An empty start month gives the
// year's key (day 00 too), an empty end year the end of the diary; keys compare as text.
ExportPeriodResult CheckExportPeriod(const std::array<QString, 6>& texts);
