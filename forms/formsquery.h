// The one way the repositories of the forms engine read their tables: a
// query on a branch of the data source into an in-memory data cursor,
// counted so that callers (and tests) can tell a cache hit from a query.
#pragma once

#include <cstdint>

class CDataCursor;
class CDataSource;
class CString;

// False without a data source or when the query fails.
bool FormsQuery(CDataSource* source, const CString& branch, const char* sql, CDataCursor* cursor);
// Queries sent through FormsQuery since the process started.
int64_t FormsQueryCount();
// One error-log entry of the forms engine (the data source's database
// when there is one).
void FormsLogError(CDataSource* source, const char* module, const char* text);
