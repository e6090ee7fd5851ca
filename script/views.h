// A view: a named query of spr_v000 whose SQL text is an expression of the
// language. Opening a view runs it into a data context once; later opens
// run it again into the same cursor.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

class CDatabase;

struct CEvalView {
    CString code;
    CString name;     // upper-case
    CString sqlText;  // an expression giving the SQL statement
    int32_t identity = 0;
    int32_t cursor = -1;   // cursor number in its context; -1 before the first open
    int32_t context = -1;  // index of that context; -1 before the first open

    // Reads the row of the name; false when there is none (fields empty).
    bool Load(const char* wanted, CDatabase* database);
};
