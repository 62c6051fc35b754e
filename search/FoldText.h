// Folding of texts for the search: what counts as equal under the three options. Every comparison
// of the search is made between folded copies; the stored texts never change.
#pragma once

#include <QString>
#include <vector>

struct FoldOptions {
    bool distinguishCase = false;  // off: lower-case letters become upper case
    bool distinguishWidth = false; // off: ASCII and half-width kana become full width
    bool distinguishKana = false;  // off: hiragana become katakana
    bool operator==(const FoldOptions&) const = default;
    bool FoldsNothing() const { return distinguishCase && distinguishWidth && distinguishKana; }
};

// The folded text. It can be shorter than `text`: a half-width kana and its half-width sound mark
// become one full-width kana. With `sourceIndex`, element i is the index in `text` of the first
// code unit that became folded unit i (so a position found in the folded text can be taken back).
QString FoldText(QStringView text, const FoldOptions& options, std::vector<int>* sourceIndex = nullptr);

// Folds into `out`, reusing its buffer: the search folds thousands of texts per walk.
void FoldTextInto(QStringView text, const FoldOptions& options, QString* out);
