// Accounting built-ins: DECODEBS publishes the fragments of an account
// account text as script variables, ANALITNAME names the object of an
// analytic code. BSSALDO and BSTURNOVER live in builtins_accounting_*.cpp.
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/sqltext.h"
#include "core/text/textutil.h"
#include "script/builtins/accounting_sql.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/evaluate.h"

bool funcBSSALDO(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcBSTURNOVER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);

namespace {

bool ReturnText(CEvaluate& evaluator, CEvalValue** slot, const CString& text)
{
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    result->SetCString(text);
    *slot = result;
    return true;
}

// DECODEBS(account text): "" and nine variables with the fragments. The
// two expression variables are crossed against their names: the one ending
// in КРЕДИТ holds the debit columns, the one ending in ДЕБЕТ the credit
// columns, as the scripts that read them expect.
bool funcDECODEBS(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(evaluator, argCount) || !args[0]->IsString())
        return false;
    CAccountSpec spec;
    DecodeAccountSpec(args[0]->GetText(), &spec);
    const CString sum = SumExpression(spec, CurrencyFactor(evaluator, spec));
    const struct {
        const char* name;
        const CString* value;
    } variables[] = {
        {"УСЛОВИЕДЛЯБАЛАНСОВОГОСЧЕТАДЕБЕТ", &spec.debitCondition},
        {"УСЛОВИЕДЛЯБАЛАНСОВОГОСЧЕТАКРЕДИТ", &spec.creditCondition},
        {"УСЛОВИЕДЛЯСАЛЬДОБАЛАНСОВОГОСЧЕТА", &spec.saldoCondition},
        {"ВЫРАЖЕНИЕДЛЯБАЛАНСОВОГОСЧЕТАКРЕДИТ", &spec.debitExpression},
        {"ВЫРАЖЕНИЕДЛЯБАЛАНСОВОГОСЧЕТАДЕБЕТ", &spec.creditExpression},
        {"ВЫРАЖЕНИЕДЛЯСАЛЬДОБАЛАНСОВОГОСЧЕТА", &spec.saldoExpression},
        {"ВАЛЮТАРАСЧЕТА", &spec.currency},
        {"КУРСРАСЧЕТА", &spec.rate},
        {"ВЫРАЖЕНИЕДЛЯСУММЫ", &sum},
    };
    for (const auto& v : variables)
        evaluator.SetVariableText(v.name, *v.value);
    return ReturnText(evaluator, slot, CString());
}

// The first row's first two columns of a query as texts; false when the
// query fails (reported as E004) or gives no row.
bool ReadTwoFields(CEvaluate& evaluator, const CString& sql, CString* first, CString* second)
{
    if (!evaluator.m_database)
        return false;
    CTable table;
    if (!table.CreateFromQuery(sql, evaluator.m_database, nullptr, true)) {
        evaluator.ReportError("E004", true, -1, evaluator.m_database->GetErrorText(), sql, nullptr);
        return false;
    }
    if (!table.IsTableOpen() || table.GetRecCount() == 0 || table.GetFieldCount() < 2)
        return false;
    table.GoTop();
    *first = table.GetFieldText(0);
    *second = table.GetFieldText(1);
    return true;
}

// One value of a lookup as text; false when no row came back.
bool ReadText(CEvaluate& evaluator, const CString& sql, const char* field, CString* text)
{
    CEvalValue value;
    bool row = false;
    if (!AccountingQuery(evaluator, sql, field, &value, &row) || !row)
        return false;
    value.Format(*text, 8);
    return true;
}

// The name of an analytic code's object: the code's type (its first three
// characters) leads through spranalit to the dictionary and its key column,
// sprtabs gives the dictionary's table, and that table the name of the row
// whose key is the rest of the code. "" as soon as a lookup finds nothing.
CString AnalyticName(CEvaluate& evaluator, const CString& code, const CString& database)
{
    const CString type = code.Left(3);
    const CString key = code.Mid(3);
    if (IsBlankText(key))
        return CString();
    const CString prefix = IsBlankText(database) ? CString() : SqlNameText(database) + "..";
    CString dictionary, keyColumn;
    if (!ReadTwoFields(evaluator,
                       "SELECT sprcode, t_key FROM " + prefix + "spranalit WHERE code='" + SqlLiteralText(type) + "'",
                       &dictionary, &keyColumn))
        return CString();
    CString table;
    if (!ReadText(evaluator, "SELECT header FROM " + prefix + "sprtabs WHERE code='" + SqlLiteralText(dictionary) + "'",
                  "header", &table) ||
        IsBlankText(table))
        return CString();
    CString name;
    if (!ReadText(evaluator,
                  "SELECT name FROM " + prefix + SqlNameText(table) + " WHERE " + SqlNameText(keyColumn) + "='" +
                      SqlLiteralText(key) + "'",
                  "name", &name))
        return CString();
    return name;
}

// ANALITNAME(code [, database]): the object's name, or "".
bool funcANALITNAME(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !slot || !args.Pop(evaluator, argCount))
        return false;
    CString database;
    if (args[1] && args[1]->IsString())
        database = args[1]->GetText();
    if (!args[0]->IsString())
        return ReturnText(evaluator, slot, CString());
    return ReturnText(evaluator, slot, AnalyticName(evaluator, CString(args[0]->GetText()), database));
}

constexpr BuiltinRow kAccountingRows[] = {
    {35, funcANALITNAME},
    {42, funcBSSALDO},
    {43, funcBSTURNOVER},
    {74, funcDECODEBS},
};

}  // namespace

std::span<const BuiltinRow> AccountingBuiltinRows()
{
    return kAccountingRows;
}
