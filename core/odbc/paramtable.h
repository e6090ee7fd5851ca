// Look-ups of table param, the named settings of a site (BRANCHCODE,
// DATABASEVERSION, counters...). A name is compared without regard to
// letter case, as the server's default collation does, so that every
// reader finds a row whichever spelling wrote it.
#pragma once

#include "core/text/cstring.h"

// "UPPER(param) = UPPER('name')": the condition that finds the rows of a
// name, the name trimmed and its apostrophes doubled.
CString ParamNameCondition(const char* name);
// "UPPER(LEFT(param, n)) = UPPER('prefix')": the rows whose name begins
// with the prefix (n its length, the prefix not trimmed).
CString ParamPrefixCondition(const char* prefix);
// "SELECT value FROM param WHERE " + the condition above.
CString ParamValueSql(const char* name);
// True when a name read from param is the given one (both trimmed, letter
// case ignored).
bool IsParamName(const char* stored, const char* name);
