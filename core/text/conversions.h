// The conversions of texts and doubles into integers, numbers and logical
// values that tables, cursors, record sets and the language's values share.
#pragma once

#include <cstdint>

// The leading decimal integer of a text as the C library reads it (blanks,
// an optional sign, digits), held to the 32-bit range: "99999999999" gives
// 2147483647. No digits, or no text, give 0.
int32_t TextToInt(const char* text);

// A number from a text: blanks, an optional sign, digits, '.' or ',' with
// fraction digits, an exponent behind E, e, D or d. Parsing stops at the
// first character that does not fit; a text without digits gives 0.
double StrToDouble(const char* text);

// A double truncated toward zero and held to the 32-bit range; NaN gives 0.
int32_t DoubleToInt(double x);

// '1', or after the upper-case table 'T', 'Y', 'Д' or 'И'.
bool IsLogicalTrueChar(unsigned char c);

// A text stored into a logical field of a table or cursor: true when its
// first character is a logical true character ("1", "Yes", "да").
bool FieldTextIsTrue(const char* text);

// The truth of a text value of the language: its leading integer is not 0,
// or its first character is 'T', 'Y', 'Д' or 'И' after the upper-case table
// (" 1", "2" and "истина" are true; "0.5", "false" and "" are false).
bool IsTrueText(const char* text);
