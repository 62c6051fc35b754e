// Password comparison that takes the same time wherever the texts differ, so that timing reveals
// nothing about how much of a guess was right.
#pragma once

#include <QString>

#include <algorithm>

bool PasswordsEqual(const QString& typed, const QString& expected);
