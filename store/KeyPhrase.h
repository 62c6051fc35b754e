// The built-in phrase of the data file's key (17 bytes), without Qt: the command-line front derives
// the key from it as the store's callers do (FileKey.h).
#pragma once

#include <string>

inline constexpr int kKeyPhraseLength = 17;

std::string BuiltInKeyPhraseBytes();
