// The date formats of the expression language: date and date-time texts by
// format code (DTOC, TTOC, PADL) and the reading of typed-in dates (CTOD,
// DATEDIFF). For 7 March 2024 13:05:09 and the separator '.':
//   0 07.03.24    1 03.07.24    2 24.07.03    3 24.03.07
//   4 07.03.2024  5 03.07.2024  6 2024.07.03  7 2024.03.07
//   8 time only (' 13:05:09' as a date-time text, nothing as a date text)
//   9 '20240307130509' as a date-time text, nothing as a date text
// Other codes give no text. A separator of 0 runs the fields together.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "core/text/datetime.h"

// Format code that lets the reader choose the layout (CTOD's default).
inline constexpr int32_t kDateFormatDetect = -1;

// Format code and separator of the user's regional settings: century
// and date order give codes 0, 1, 3, 4, 5 or 7; the separator is the first
// character of the regional date separator.
int32_t DefaultDateFormat(char* separator);

// Date text of codes 0 to 7 (DTOC). An empty date (day, month or year 0)
// gives blanks of the layout's width (6 or 8) without separators; codes 8
// and above and negative codes give "".
CString FormatDateText(const CDateTime& value, int32_t code, char separator);

// Date-time text of codes 0 to 9 (TTOC): the date text, a blank and
// hh:mm:ss. A value without a time of day whose date is empty or 1 January
// 1900 gives ""; so does an empty date with a time, except with code 8.
// Codes above 9 and negative codes give "".
CString FormatDateTimeText(const CDateTime& value, int32_t code, char separator);

// Reads a typed-in date or date-time (CTOD). Code -1 detects: a text that
// starts with four digits is year first (7), any other day first (0); with
// any code, four digits and a 'T' at index 10 read as ISO (7). Digits
// alone sit at fixed positions (a text too short for the layout is the
// empty date); otherwise numbers separated by blanks, tabs, '-', '.', '/',
// '\' and 'T' fill the date in the code's order and numbers before ':' the
// time. Codes above 7 read digits alone like 0 and fill no date from
// separated numbers. Two-digit years are widened around the current UTC
// year (or referenceYear). Unreadable or impossible dates give the empty
// date.
CDateTime ParseDateText(const char* text, int32_t code);
CDateTime ParseDateText(const char* text, int32_t code, int referenceYear);
