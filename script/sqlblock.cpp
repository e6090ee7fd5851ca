// The SQL block statement: __sql([context][, branches | connection][,
// temporary table][, rollback]) { SQL } [SQLAGGREGATE { SQL }] [SQLERROR
// statement].
#include <vector>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/cstring.h"
#include "core/text/textutil.h"
#include "core/workers/dataconnection.h"
#include "script/evaluate.h"
#include "script/recordset_value.h"
#include "script/tokens.h"

namespace {

bool HasText(const CEvalValue* value)
{
    return value && value->IsString() && !IsBlankText(value->GetText());
}

}  // namespace

int32_t CEvaluate::ExecSqlBlock(CEvalProgram*, CEvalToken* token)
{
    if (!token)
        return kRunError;
    const int32_t argCount = token->m_argCount;
    if (argCount < 0 || m_stack.GetCount() < argCount) {
        ReportError("F005", false, -1, "", nullptr, nullptr);
        return kRunError;
    }
    // The arguments, last first; a value of the wrong kind keeps the default.
    bool rollback = false;
    CString tempTable, branches, contextName;
    int32_t connection = -1;
    for (int32_t position = argCount; position >= 1; --position) {
        CEvalValue* argument = nullptr;
        m_stack.Pop(&argument);
        switch (position) {
        case 4: rollback = argument->IsTrue(); break;
        case 3:
            if (HasText(argument))
                tempTable = argument->GetText();
            break;
        case 2:
            if (HasText(argument))
                branches = argument->GetText();
            else if (!argument->IsString())
                connection = argument->GetInt();
            break;
        case 1:
            if (HasText(argument))
                contextName = argument->GetText();
            break;
        default: break;
        }
    }

    CEvalValue sqlValue, aggregateValue;
    if (IsRunFailure(Run(&sqlValue, token->m_sub[0], -1, false, false)) || !HasText(&sqlValue))
        return kRunError;
    if (token->m_sub[1] &&
        (IsRunFailure(Run(&aggregateValue, token->m_sub[1], -1, false, false)) || !HasText(&aggregateValue)))
        return kRunError;
    const CString sql = sqlValue.GetText();

    CEvalValue* result = m_pool.Alloc();
    if (!result)
        return kRunError;
    bool failed = false;
    CDatabase* database = GetConnectionDatabase(connection);
    if (!branches.IsEmpty() && !m_connections.dataConnection) {
        // Branch queries go through the evaluator's data connection, which
        // its owner attaches; without one they cannot run.
        ReportError("E004", true, -1, "Нет соединения с филиалами.", sql, nullptr);
        failed = true;
    } else if (!branches.IsEmpty() && !contextName.IsEmpty()) {
        if (AddBranchContext(contextName, sql, aggregateValue.IsString() ? aggregateValue.GetText() : nullptr,
                             tempTable, true, nullptr, branches) < 0)
            failed = true;
        else
            SelectContext(contextName);
    } else if (!branches.IsEmpty()) {
        // The first field of the gathered rows is the block's value.
        CTable table;
        if (!m_connections.dataConnection->QueryBranches(branches, sql, &table, nullptr, 'T', tempTable,
                                                         aggregateValue.IsString() ? aggregateValue.GetText() : nullptr,
                                                         true, false)) {
            ReportError("E004", true, -1, m_connections.dataConnection->m_errorText, sql, nullptr);
            failed = true;
        } else if (table.IsTableOpen() && table.GetFieldCount() > 0 && table.GetOffsets().GetCount() > 0) {
            table.GoTop();
            table.GetFieldAsValue(0, result);
        }
    } else if (!database) {
        // No connection to run it on: reported like any failed query.
        ReportError("E004", true, -1, "", sql, nullptr);
        failed = true;
    } else if (!contextName.IsEmpty()) {
        if (AddContext(contextName, sql, database, nullptr) < 0)
            failed = true;
        else
            SelectContext(contextName);
    } else {
        CRecordset recordset(database);
        if (!recordset.Open(sql, kOpenForwardOnly, kRsReadRows)) {
            CString text = recordset.GetErrorText();
            if (text.IsEmpty())
                text = database->GetErrorText();
            text += " ";
            text += sql;
            ReportError("E004", true, -1, text, nullptr, nullptr);
            if (rollback)
                recordset.ExecuteNoResult("ROLLBACK", nullptr, false, true);
            failed = true;
        } else if (recordset.GetColumnCount() > 0) {
            recordset.Move(1, SQL_FETCH_NEXT);
            if (!recordset.IsEOF())
                RecordsetColumnToValue(recordset, 0, result, true);
        }
        recordset.Close();
    }

    int32_t status = kRunNormal;
    if (failed && token->m_sub[2]) {
        // The SQLERROR part: its status is the statement's, so RETURN or
        // BREAK written there acts as it does anywhere else.
        status = Run(result, token->m_sub[2], -1, false, false);
    }
    if (!result->IsEmpty() || status == kRunReturn)
        m_stack.Push(result);
    return status;
}
