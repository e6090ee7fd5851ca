// What the dBASE built-ins share: the evaluator's table list and the copy
// of fields into variables and back.
#pragma once

#include <cstdint>

#include "core/dbase/dbftables.h"

class CEvaluate;

// The evaluator's tables, made on first use.
CDbfTableList& DbfTablesOf(CEvaluate& evaluator);

// Reads the fields of the list (null: the bound list) of the current record
// into the variables of their upper-case names (a missing field gives an
// empty value); false for a missing table.
bool LoadDbfRecordVariables(CEvaluate& evaluator, int32_t table, const char* list);

// Puts the values of the variables of the list (null: the bound list) into
// their fields and appends the record or rewrites the current one; true
// with nothing written when there is no list; false for a missing table or
// a failed write.
bool WriteDbfRecord(CEvaluate& evaluator, int32_t table, const char* list, bool append);

// TABLEFINDCONTINUE after a key search (TABLEFINDINDEX): the index's next
// key, true when it still matches the key searched for.
bool ContinueDbfKeySearch(CEvaluate& evaluator, int32_t table);
