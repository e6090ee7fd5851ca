// Reading rows of the directory tables (concepts, constants, views,
// functions, classes): the first row of a query in a table in memory.
#pragma once

#include "core/text/cstring.h"

class CDatabase;
class CTable;

// False for no open database, a failed query or no row; else the table
// stands on the first row.
bool QueryFirstRow(CDatabase* database, const CString& sql, CTable& rows);
// The column of the current row as text ("" for none).
CString RowText(CTable& rows, int column);
