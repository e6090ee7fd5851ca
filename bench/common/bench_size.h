// The size of a benchmark's work as the bench programs take it: the first
// argument when that is a positive number, else the program's own default
// (the size its README figures were measured at). A small size makes a
// quick run; the peer always works at the same size as ours.
#pragma once

#include <cstdlib>

namespace bench {

inline long SizeArgument(int argc, char** argv, long fallback)
{
    if (argc > 1) {
        char* end = nullptr;
        const long n = std::strtol(argv[1], &end, 10);
        if (end && end != argv[1] && *end == '\0' && n > 0)
            return n;
    }
    return fallback;
}

}  // namespace bench
