#include "app/PasswordCheck.h"

bool PasswordsEqual(const QString& typed, const QString& expected)
{
    // Walks the longer text completely; the lengths are folded into the result instead of returning
    // early on a mismatch.
    const qsizetype n = std::max(typed.size(), expected.size());
    unsigned diff = unsigned(typed.size() ^ expected.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned a = i < typed.size() ? typed.at(i).unicode() : 0u;
        const unsigned b = i < expected.size() ? expected.at(i).unicode() : 0u;
        diff |= a ^ b;
    }
    return diff == 0;
}
