// A benchmark whose set-up did not write what it measures would time nothing: it stops loudly.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
        std::exit(1);
    }
}
