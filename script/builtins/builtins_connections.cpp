// Built-ins of named connections and QUERY: CONNECTION, ADDCONNECTION,
// SELECTCONNECTION, CONNECTSTRING, BREAKCONNECTION and QUERY. A connection
// number that names no live connection is the main database.
#include "core/odbc/database.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_args.h"
#include "script/evaluate.h"

namespace {

// The optional numeric connection number of CONNECTION and CONNECTSTRING
// (default: the current connection).
bool PopOptionalNumber(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, int32_t* number)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 1) || !slot || !args.Pop(evaluator, argCount))
        return false;
    *number = evaluator.m_connections.current;
    if (args[0]) {
        if (!args[0]->IsNumeric())
            return false;
        *number = args[0]->AsInt();
    }
    return true;
}

bool PopNumber(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, int32_t* number)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(evaluator, argCount) || !args[0]->IsNumeric())
        return false;
    *number = args[0]->AsInt();
    return true;
}

// CONNECTION([number]): an integer identifying the connection's database
// while it lives; 0 without a database.
bool funcCONNECTION(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    int32_t number = -1;
    if (!PopOptionalNumber(evaluator, argCount, slot, &number))
        return false;
    return ReturnCount(evaluator, slot, evaluator.GetConnectionId(number));
}

// ADDCONNECTION(name or connect string): the new connection's number, -1
// when it cannot connect. It does not become current.
bool funcADDCONNECTION(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(evaluator, argCount) || !args[0]->IsString())
        return false;
    const CString text(args[0]->GetText());
    return ReturnCount(evaluator, slot, evaluator.OpenNamedConnection(text));
}

// SELECTCONNECTION(number): the previous current number.
bool funcSELECTCONNECTION(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    int32_t number = -1;
    if (!PopNumber(evaluator, argCount, slot, &number))
        return false;
    return ReturnCount(evaluator, slot, evaluator.SelectConnection(number));
}

// CONNECTSTRING([number]): the connect string of the connection's database.
bool funcCONNECTSTRING(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    int32_t number = -1;
    if (!PopOptionalNumber(evaluator, argCount, slot, &number))
        return false;
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    const CDatabase* database = evaluator.GetConnectionDatabase(number);
    result->SetCString(database ? database->GetConnect() : CString());
    *slot = result;
    return true;
}

// BREAKCONNECTION(number): closes the connection; no value.
bool funcBREAKCONNECTION(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    int32_t number = -1;
    if (!PopNumber(evaluator, argCount, slot, &number))
        return false;
    evaluator.BreakConnection(number);
    return true;
}

// QUERY(SQL [, field [, connection number | branch list]]) or QUERY(SQL,
// connection number): the value of the field (blank: the first column) in
// the first row; true for a statement without a value; false after E004
// when the statement or the read fails.
bool funcQUERY(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 3) || !slot || !args.Pop(evaluator, argCount))
        return false;
    int32_t connection = evaluator.m_connections.current;
    if (args[2] && args[2]->IsNumeric())
        connection = args[2]->AsInt();  // a branch list runs on the current connection
    CString field;
    if (args[1] && args[1]->IsString())
        field = args[1]->GetText();
    else if (argCount == 2 && args[1]->IsNumeric())
        connection = args[1]->AsInt();
    if (!args[0]->IsString())
        return false;
    const CString sql(args[0]->GetText());
    CEvalValue value;
    CString error;
    const bool read = evaluator.QueryValue(sql, field, evaluator.GetConnectionDatabase(connection), &value, &error);
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    if (!read) {
        evaluator.ReportError("E004", true, -1, error, sql, nullptr);
        result->SetLogical(0);
    } else if (value.IsEmpty()) {
        result->SetLogical(1);
    } else {
        *result = value;
    }
    *slot = result;
    return true;
}

constexpr BuiltinRow kConnectionRows[] = {
    {49, funcCONNECTION},       {50, funcADDCONNECTION}, {51, funcBREAKCONNECTION},
    {52, funcSELECTCONNECTION}, {53, funcCONNECTSTRING}, {151, funcQUERY},
};

}  // namespace

std::span<const BuiltinRow> ConnectionBuiltinRows()
{
    return kConnectionRows;
}
