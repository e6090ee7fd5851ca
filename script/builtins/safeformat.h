// A printf-style formatter for formats that come from scripts. It takes the
// values as a typed list and consumes them one conversion at a time, so a
// format can never read or write memory beyond the values it was given.
//
// Accepted: %% and the conversions d i u x X o c (integer values), f e E g G
// (double values) and s (text values), with the flags - + space # 0, a
// width and a precision (either may be '*', taking an integer value) and
// the length modifiers hh h l ll L. A count of 'h' or 'l' narrows or widens
// integers as a 32-bit Windows program's printf does (long is 32 bits);
// on c, s and the floating conversions the modifiers are ignored.
// Refused (false): %n and any other conversion, a missing value, a value of
// the wrong kind, a width or precision above the limit, an output above it.
// Values left over after the last conversion are ignored, as printf does.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct FormatValue {
    enum Kind : int32_t { kInteger, kDouble, kText };

    static FormatValue Integer(int64_t n) { return {kInteger, n, 0.0, nullptr}; }
    static FormatValue Double(double x) { return {kDouble, 0, x, nullptr}; }
    static FormatValue Text(const char* s) { return {kText, 0, 0.0, s}; }

    Kind kind;
    int64_t integer;
    double real;
    const char* text;  // not owned; null reads as ""
};

// Formats into out (cleared first). maxLength bounds the output and every
// width and precision.
bool SafeFormat(const char* format, std::span<const FormatValue> values, std::string& out,
                int64_t maxLength = 64 * 1024 * 1024);
