// What the object unloaders share to read a list's or a selection's
// current row and to write its values: named fields, the columns of an
// insert or update list resolved once per object, their literals, the
// sent-marking with its retry on locks, and the progress line of a row.
#pragma once

#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "exchange/unloadsql.h"

class CDatabase;
class CTable;
class SelectedRows;

namespace unloadrows {

// The text of the named field of the table's current row; empty when the
// table has no such field.
CString Field(CTable& table, const char* name);
int IntField(CTable& table, const char* name);

// A column of an insert or update list with what its value needs.
struct ListColumn {
    CString name;
    CString upper;
    int typeClass = 0;
    int field = -1;                                   // in the rows table
    const ExchangeVarRecord* substitution = nullptr;  // replaces the value
};

std::vector<ListColumn> ListColumns(CTable& list, CTable& rows, const ExchangeVarList& substitutions);
std::vector<ListColumn> ListColumns(CTable& list, SelectedRows& rows, const ExchangeVarList& substitutions);
// The column's value in the current row as a T-SQL literal, or its
// substitution's expression.
CString ColumnLiteral(const ListColumn& c, CTable& rows);
void AppendColumnLiteral(std::string& out, const ListColumn& c, CTable& rows);
void AppendColumnLiteral(std::string& out, const ListColumn& c, SelectedRows& rows);
// "name1, name2, ..." of a list.
CString ColumnNames(const std::vector<ListColumn>& columns, const char* separator);
// The current row's literals joined by the separator.
CString ColumnValues(const std::vector<ListColumn>& columns, CTable& rows, const char* separator);

// The linked table's column of a link condition "table.column =
// parent.identity_column" (either way round), else empty. The linked rows
// of some parent rows are those whose column is one of the parents' keys:
// said in the query too, the server finds them by the column's index
// instead of reading the whole table for every batch of parents.
std::string LinkKeyColumn(const CString& condition, const CString& table, const CString& parent);

// Runs the sent-marking statement, again at once while the server answers
// with a lock or a deadlock, at most 11 runs in all; false after the last
// failed run (its error text then in the connection).
bool RunMarking(CDatabase* database, const CString& sql);

}  // namespace unloadrows
