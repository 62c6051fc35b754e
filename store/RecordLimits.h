// Limits of the stored fields, in UTF-16 code units, and of the lists: the data file's layout fixes
// them. No Qt here: the record layout, which readers without Qt share, takes them from this file.
#pragma once

constexpr int kTitleChars = 64;
constexpr int kWeatherChars = 10;
constexpr int kWeatherChoices = 20;
constexpr int kStickyTextChars = 64;
constexpr int kMaxAttachmentsPerDate = 50;
