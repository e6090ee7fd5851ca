// Built-ins that read and change the rows of data contexts: SELECTCONTEXT,
// LOADRECORD, FIELDVALUE, FIELDVALUETYPE, DELETE and REPLACE, and DOWNLOAD,
// which writes a context into a database table.
#include <memory>

#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/fieldtype.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_args.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

// SELECTCONTEXT(context name): a blank name makes no context current; false
// for a name of no context (the current one stays).
bool funcSELECTCONTEXT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !slot || !args.Pop(evaluator, argCount) || !args[0]->IsString())
        return false;
    return ReturnLogical(evaluator, slot, evaluator.SelectContext(CString(args[0]->GetText())));
}

// LOADRECORD([context name]): every field of every cursor of the context
// becomes the variable of its (upper-case) name; a field that several
// cursors have ends with the newest cursor's value.
bool funcLOADRECORD(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 1) || !slot || !args.Pop(evaluator, argCount))
        return false;
    CEvalContext* context = nullptr;
    int32_t number = -1;
    if (!ContextArgument(evaluator, args[0], &context, &number))
        return false;
    bool visited = false;
    for (int32_t i = 0; context && i < context->GetCursorCount(); ++i) {
        CContextCursor* cursor = context->GetCursorAt(i);
        if (!cursor->HasOpenTable())
            continue;
        visited = true;
        CTable* table = cursor->m_table;
        for (int f = 0; f < table->GetFieldCount(); ++f) {
            const CString name = table->GetFieldName(f).Upper();
            CEvalValue value;
            if (cursor->GetFieldValue(name, &value))
                evaluator.SetVariable(name, &value);
        }
    }
    return ReturnLogical(evaluator, slot, visited);
}

// The context of FIELDVALUE and FIELDVALUETYPE and the field's name: a
// number is a field of the current cursor's table (out of range: no name).
bool FieldOfContext(CEvaluate& evaluator, const CEvalValue* contextName, const CEvalValue& field,
                    CEvalContext** context, CString* name)
{
    int32_t number = -1;
    if (!ContextArgument(evaluator, contextName, context, &number))
        return false;
    name->Empty();
    if (!*context)
        return true;
    if (field.IsNumeric()) {
        CContextCursor* cursor = (*context)->GetCurrentCursor();
        const int i = field.AsInt();
        if (cursor && cursor->HasOpenTable() && i >= 0 && i < cursor->m_table->GetFieldCount())
            *name = cursor->m_table->GetFieldName(i);
    } else {
        field.Format(*name, 8);
    }
    return true;
}

// FIELDVALUE(field) or FIELDVALUE(context name, field [, default]): the
// field of the newest cursor that has it; otherwise the default, or false.
bool funcFIELDVALUE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 3) || !slot || !args.Pop(evaluator, argCount))
        return false;
    const CEvalValue* contextName = argCount >= 2 ? args[0] : nullptr;
    const CEvalValue* field = argCount >= 2 ? args[1] : args[0];
    CEvalContext* context = nullptr;
    CString name;
    if (!FieldOfContext(evaluator, contextName, *field, &context, &name))
        return false;
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    if (!context || !context->GetFieldValue(name, result)) {
        if (argCount == 3)
            *result = *args[2];
        else
            result->SetLogical(0);
    }
    *slot = result;
    return true;
}

const char* FieldTypeLetter(int type)
{
    switch (type) {
    case FIELD_CHAR:
    case FIELD_TEXT: return "C";
    case FIELD_INT:
    case 8:
    case 9: return "I";
    case FIELD_FLOAT:
    case FIELD_DOUBLE: return "B";
    case FIELD_DATETIME:
    case FIELD_DATETIME2: return "D";
    case FIELD_LOGICAL: return "L";
    case FIELD_BINARY:
    case FIELD_LONGBINARY: return "G";
    default: return "U";
    }
}

// FIELDVALUETYPE([context name,] field): C, I, B, D, L, G, or U for no such
// field; false without a context.
bool funcFIELDVALUETYPE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !slot || !args.Pop(evaluator, argCount))
        return false;
    CEvalContext* context = nullptr;
    CString name;
    if (!FieldOfContext(evaluator, argCount == 2 ? args[0] : nullptr, *args[argCount - 1], &context, &name))
        return false;
    if (!context)
        return ReturnLogical(evaluator, slot, false);
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    result->SetString(FieldTypeLetter(context->GetFieldType(name)));
    *slot = result;
    return true;
}

// The rows DELETE and REPLACE work on: every row ("все" or "all"), the
// rows on which a compiled condition holds, or the current row (no
// condition).
class CRowSelection {
public:
    // Selects the named context for the call (a blank or unknown name keeps
    // the current one) and compiles the condition; the previous current
    // context comes back with the object's end.
    CRowSelection(CEvaluate& evaluator, const CEvalValue* condition, const CEvalValue* contextName)
        : m_evaluator(evaluator)
    {
        if (contextName && !IsBlankText(contextName->GetText())) {
            if (const CEvalContext* current = evaluator.GetContextAt(evaluator.m_contexts.current))
                m_previous = current->GetName();
            m_switched = true;
            if (!evaluator.SelectContext(CString(contextName->GetText())))
                m_switched = false;
        }
        m_context = evaluator.GetContextAt(evaluator.m_contexts.current);
        CString text;
        if (condition)
            condition->Format(text, 8);
        if (text.CompareNoCase("все") == 0 || text.CompareNoCase("all") == 0) {
            m_mode = kEveryRow;
        } else if (!IsBlankText(text)) {
            m_mode = kCondition;
            m_text = text;
            m_program = std::make_unique<CEvalProgram>();
            m_compiled = evaluator.Compile(m_text, m_program.get());
        }
    }
    ~CRowSelection()
    {
        if (m_switched)
            m_evaluator.SelectContext(m_previous);
    }
    CRowSelection(const CRowSelection&) = delete;
    CRowSelection& operator=(const CRowSelection&) = delete;

    CEvalContext* Context() const { return m_context; }

    // Calls visit(cursor) for each cursor of the context with an open table.
    template <typename Visit>
    void ForEachCursor(Visit visit)
    {
        for (int32_t i = 0; m_context && i < m_context->GetCursorCount(); ++i)
            if (CContextCursor* cursor = m_context->GetCursorAt(i); cursor->HasOpenTable())
                visit(cursor);
    }

    // Calls change(table) on each selected row of the cursor's table.
    template <typename Change>
    void ForEachRow(CContextCursor* cursor, Change change)
    {
        CTable* table = cursor->m_table;
        switch (m_mode) {
        case kEveryRow:
            table->BeginScan();
            while (table->ScanNext())
                change(table);
            break;
        case kCondition:
            if (!m_compiled)
                return;  // the compiler reported it; no row changes
            table->BeginScan();
            while (table->ScanNext()) {
                CEvalValue result;
                if (m_evaluator.RunProgram(&result, m_program.get(), m_text) && result.IsTrue())
                    change(table);
            }
            cursor->GoBottom();
            break;
        case kCurrentRow:
            if (!table->IsEof())
                change(table);
            break;
        }
    }

    bool CurrentRowOnly() const { return m_mode == kCurrentRow; }

private:
    enum Mode { kEveryRow, kCondition, kCurrentRow };
    CEvaluate& m_evaluator;
    CEvalContext* m_context = nullptr;
    CString m_previous;
    bool m_switched = false;
    Mode m_mode = kCurrentRow;
    CString m_text;
    std::unique_ptr<CEvalProgram> m_program;
    bool m_compiled = false;
};

// DELETE([condition [, context name]]): marks rows of every cursor of the
// context deleted (see CRowSelection); without a condition the current row
// of each cursor, which then moves one row on. False without a context.
bool funcDELETE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 2) || !slot || !args.Pop(evaluator, argCount))
        return false;
    if ((args[0] && !args[0]->IsString()) || (args[1] && !args[1]->IsString()))
        return false;
    CRowSelection rows(evaluator, args[0], args[1]);
    if (!rows.Context())
        return ReturnLogical(evaluator, slot, false);
    rows.ForEachCursor([&rows](CContextCursor* cursor) {
        rows.ForEachRow(cursor, [](CTable* table) { table->Delete(); });
        if (rows.CurrentRowOnly())
            cursor->m_table->Skip(1);
    });
    return ReturnLogical(evaluator, slot, true);
}

// REPLACE(context name, field name or number, value [, condition]): writes
// the value into the field of the selected rows of every cursor that has
// the field. False without a context.
bool funcREPLACE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 3, 4) || !slot || !args.Pop(evaluator, argCount))
        return false;
    if (!args[0]->IsString() || (args[3] && !args[3]->IsString()))
        return false;
    // Copies: conditions run scripts, which reuse the temporaries.
    const CEvalValue field(*args[1]);
    const CEvalValue value(*args[2]);
    CRowSelection rows(evaluator, args[3], args[0]);
    if (!rows.Context())
        return ReturnLogical(evaluator, slot, false);
    rows.ForEachCursor([&](CContextCursor* cursor) {
        const int f = field.IsString() ? cursor->m_table->GetFieldIndex(field.GetText()) : field.AsInt();
        if (f >= 0 && f < cursor->m_table->GetFieldCount())
            rows.ForEachRow(cursor, [f, &value](CTable* table) { table->SetFieldValue(f, value); });
    });
    return ReturnLogical(evaluator, slot, true);
}

// DOWNLOAD(table name [, field list [, excluded fields [, context name [,
// connection number]]]]): writes the context's newest cursor into the
// database table. An unknown context gives E005; a failed write E004.
bool funcDOWNLOAD(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 5) || !slot || !args.Pop(evaluator, argCount))
        return false;
    if (args[4] && !args[4]->IsNumeric())
        return false;
    for (int32_t i = 0; i < 4; ++i)
        if (args[i] && !args[i]->IsString())
            return false;
    const int32_t connection = args[4] ? args[4]->AsInt() : evaluator.m_connections.current;
    const CString contextName(args[3] ? args[3]->GetText() : "");
    CEvalContext* context = nullptr;
    int32_t number = -1;
    ContextArgument(evaluator, args[3], &context, &number);
    if (!context) {
        evaluator.ReportErrorAt("E005", false, contextName, nullptr);
        return ReturnLogical(evaluator, slot, false);
    }
    evaluator.ResetErrorVariables();
    const CString table(args[0]->GetText());
    const CString fields(args[1] ? args[1]->GetText() : "");
    const CString excluded(args[2] ? args[2]->GetText() : "");
    CString errorText, sqlText;
    const bool written = context->ExportCursorToDatabase(
        number, evaluator.GetConnectionDatabase(connection), table, fields.IsEmpty() ? nullptr : fields.GetText(),
        excluded.IsEmpty() ? nullptr : excluded.GetText(), &errorText, &sqlText);
    if (!written)
        evaluator.ReportError("E004", true, -1, errorText, sqlText, nullptr);
    return ReturnLogical(evaluator, slot, written);
}

constexpr BuiltinRow kContextRowRows[] = {
    {78, funcDOWNLOAD},       {57, funcSELECTCONTEXT}, {75, funcDELETE},   {88, funcFIELDVALUE},
    {89, funcFIELDVALUETYPE}, {127, funcLOADRECORD},   {158, funcREPLACE},
};

}  // namespace

std::span<const BuiltinRow> ContextRowBuiltinRows()
{
    return kContextRowRows;
}
