// The library's start-up tables: one object, built by the library's
// constructor before calvex_init runs and destroyed when the library is
// unloaded, that makes the library's static objects exist in a fixed order
// and tears them down in the reverse order. Being one function-local static,
// it does not depend on the order in which the run time constructs the
// statics of different source files.
#pragma once

#include "core/text/cstring.h"

struct Pop3MessageFilter;

// The number of POP3 message-filter records the library keeps.
inline constexpr int kCalvexPop3FilterCount = 100;

// Builds the tables on the first call; later calls return them.
void CalvexBuildStartupTables();

// The POP3 filter table: kCalvexPop3FilterCount records, empty at load.
Pop3MessageFilter* CalvexPop3Filters();

// The four result strings (0 the SQL and XML text results, 1 the picture
// loader's, 2 the editor's find text, 3 its replace text), empty at load.
CString& CalvexResultString(int which);
