// Names and date literals spliced into T-SQL text.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

// The name as T-SQL should read it: a name or dotted name whose parts are
// regular identifiers, [bracketed] or "quoted" names comes back exactly as
// written (blanks around the parts included); any other part is put in
// double quotes, so that the text can only ever name something and never
// end the statement or add to it. Inside the quotes '"', '[' and ']' are
// doubled: the connection classes turn "[[" and "]]" back into one bracket.
CString SqlNameText(const char* name);

// A date-time as the text of a T-SQL literal that every server setting
// reads the same way: 'YYYYMMDD hh:mm:ss' without the apostrophes (four-digit
// year, so no two-digit-year cutoff moves it to another century).
CString SqlDateTimeText(uint32_t date, int32_t time);
