// The attached-file manager's rows and totals, for its dialog and the command line: one row per
// attachment, the texts of its columns, and the sums and compression rate of a set of rows.
#pragma once

#include "store/StoreTypes.h"

#include <QString>
#include <cstdint>
#include <vector>

struct ManagedRow {
    DiaryDate date;
    QString name;
    uint64_t size = 0;   // before compression
    uint64_t stored = 0; // in the file: the compressed size, or the size when not compressed
    int number = 0;
};

ManagedRow RowOf(const DatedAttachment& attachment);
// "2024年01月05日", "2024年01月" or "2024年".
QString ManagedDateText(const DiaryDate& date);
// Decimal with a comma every three digits.
QString GroupedNumber(uint64_t n);

struct AttachmentTotals {
    uint64_t size = 0;
    uint64_t stored = 0;
    // The share of space saved, in tenths of a percent: 1000 - trunc(stored / size * 1000); 0 when
    // there is nothing to compare.
    int rateTenths = 0;
    // "35.2"
    QString RateText() const;
};
// The totals of `rows` at `indices`, or of every row when `indices` is empty.
AttachmentTotals TotalsOf(const std::vector<ManagedRow>& rows, const std::vector<int>& indices);
