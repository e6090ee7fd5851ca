// What the unloaders share to turn rows into T-SQL for a branch: the
// substitution records that replace a column's value by an expression,
// the assignments of a rule's replacement text, T-SQL literals of column
// values by their type class, and the exchange-variable script of an
// object. The members of CExchangeOUT that read the catalogue and the
// rule's tables build on these (exchangeout.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/text/cstring.h"

// A column whose value is replaced by a T-SQL expression.
struct ExchangeVarRecord {
    CString name;
    CString expression;
};
using ExchangeVarList = std::vector<ExchangeVarRecord>;

// One "[prefix.]name = value" of a rule's replacement text; prefix and
// name upper-cased, the value as written (quotes included).
struct ExchangeAssignment {
    CString prefix;
    CString name;
    CString value;
};
using ExchangeAssignmentList = std::vector<ExchangeAssignment>;

// Column type classes of the catalogue query.
enum ExchangeTypeClass { kClassOther = 0, kClassText = 1, kClassDate = 2, kClassBinary = 3, kClassGuid = 4 };

// The record of the list named like the column (letter case ignored), or
// null.
const ExchangeVarRecord* FindExchangeVar(const ExchangeVarList* list, const char* column);

// The T-SQL literal of a value's text by its type class: texts with control
// bytes as blanks, trimmed and quoted; dates quoted; an empty binary as
// 0x00; an empty identifier as the zero GUID, quoted; other classes as
// they are, an empty one (a NULL read) as NULL. Apostrophes inside quotes
// are doubled.
CString ExchangeLiteral(const CString& text, int typeClass);
// The same literal appended to a text.
void AppendExchangeLiteral(std::string& out, const char* text, int length, int typeClass);

// The exchange-variable script of an object and its substitutions: fields
// are (variable, column) pairs as the schema's procedure lists them.
// Object types: 0 documents, 1 directories, others messages.
CString BuildExchangeVarScript(int objectType, const std::vector<std::pair<CString, CString>>& fields,
                               ExchangeVarList& substitutions, int inR, bool keepCode, int varIndex);

// Appends the assignments of a text ("[prefix.]name = value" separated by
// "," or ";", quoted values may hold either) to the list; entries without
// "=" or with an empty name or value are dropped.
void ParseAssignments(const char* text, ExchangeAssignmentList& list);
// The value of the first assignment whose prefix is empty or equals the
// given one and whose name equals the given one (case ignored); empty
// when none does.
CString FindAssignment(const char* prefix, const char* name, const ExchangeAssignmentList& list);
