// Report variables and calculated cells: the calculation table of a run,
// the initialisation of the variables, one accumulation step per instance
// of a data section, resets by grouping and the result of a cell.
#include <cstdio>
#include <cstring>

#include "platform/kernel/trynew.h"
#include "report/cell_flags.h"
#include "report/report_document.h"
#include "script/evaluate.h"

namespace {
// Compares bytes, not by the rules of a locale; null counts as the empty string.
bool StringLess(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") < 0;
}

bool StringGreater(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") > 0;
}

bool IsNumberType(int32_t type)
{
    switch (type) {
    case kEvalShort:
    case kEvalLong:
    case kEvalLogical:
    case kEvalChar:
    case kEvalByte:
    case kEvalFloat:
    case kEvalDouble:
    case kEvalInt64: return true;
    default: return false;
    }
}

CString CountText(int32_t n)
{
    CString out;
    out.Format("%d", n);
    return out;
}
}  // namespace

// Builds the table afresh for a run: variables with an operation first, then template cells with
// an operation and some content. RunCellCalculations walks the rows in this order, so variables
// are updated before cell expressions are evaluated. On failure m_calcTable stays null, which the
// other calculation methods check for.
bool CBlankovarDocument::CreateCalcTable()
{
    if (m_templateTexts.size() != m_templateCells.size()) {
        m_templateTexts.clear();
        for (const auto& cell : m_templateCells)
            m_templateTexts.push_back(TemplateCellText(*cell));
    }
    delete m_calcTable;
    m_calcTable = TryNew<CalcTable>();
    if (!m_calcTable)
        return false;
    for (const auto& variable : m_template.variables) {
        if (variable->calc == kCalcNone)
            continue;
        CalcRow row;
        row.name = variable->name;
        row.expr_ = variable->expression;
        row.oper = variable->calc;
        row.value = variable->initval;
        row.initval = variable->initval;
        row.groupby = variable->group;
        row.cond_ = variable->condition;
        m_calcTable->rows.push_back(std::move(row));
    }
    for (size_t i = 0; i < m_templateCells.size(); ++i) {
        const CCell& cell = *m_templateCells[i];
        const int32_t operation = CellCalcOperation(cell.m_flags);
        const CString& content = m_templateTexts[i];
        if (operation == kCalcNone || content.IsBlank())
            continue;
        CalcRow row;
        // The index counts all template cells, including those without a row, because
        // GetCalcResult builds the same name from a cell index: cell 7 is "CELL#7" even if it is
        // the first cell row.
        row.name.Format("%s%d", CalcRow::kCellPrefix, static_cast<int>(i));
        row.expr_ = content;
        row.oper = operation;
        row.groupby = CellCalcGrouping(cell.m_flags);
        m_calcTable->rows.push_back(std::move(row));
    }
    // Grouping values left from an earlier run are dropped, and no grouping counts as changed when
    // ResetCalculations first reads the flags.
    for (auto& group : m_template.groupings) {
        group->values[0].Clear();
        group->values[1].Clear();
        group->changed = false;
    }
    return true;
}

void CBlankovarDocument::InitVariables()
{
    for (size_t i = 0; i < m_template.variables.size(); ++i)
        InitVariable(static_cast<int32_t>(i));
}

// Sets the variable by running an assignment in the report language, such as n=0 for a number with
// a blank initial value. An index outside the list is ignored.
void CBlankovarDocument::InitVariable(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_template.variables.size())
        return;
    const ReportVariable& variable = *m_template.variables[static_cast<size_t>(index)];
    CString text = variable.name + "=";
    switch (variable.type) {
    case kVarInt:
    case kVarDouble:
    case kVarFloat:
        // A number without an initial value starts at 0.
        text += variable.initval.IsBlank() ? CString("0") : variable.initval;
        break;
    case kVarLogical: text += variable.initval; break;
    // Quoted through ScriptStringLiteral, so an apostrophe in the initial value does not end the
    // string early.
    case kVarChar: text += ScriptStringLiteral(variable.initval); break;
    case kVarDateTime: text += CString("{") + variable.initval + "}"; break;
    default: break;
    }
    m_evaluator->m_errors.sourceLabel = CString("Инициализация переменной '") + variable.name + "'";
    m_evaluator->Execute(text);
}

// The name is matched without regard to case, and each variable that matches is initialised.
void CBlankovarDocument::ReinitVariable(const char* name)
{
    for (size_t i = 0; i < m_template.variables.size(); ++i)
        if (m_template.variables[i]->name.CompareNoCase(name ? name : "") == 0)
            InitVariable(static_cast<int32_t>(i));
}

// The running result lives in the report variable itself; the row only counts values in kolp. Each
// step is an assignment composed as text, with the expression in parentheses so that its operators
// cannot mix with those around it. A condition that does not hold skips the instance, which then
// is not counted.
void CBlankovarDocument::AccumulateVariable(CalcRow& row)
{
    if (!row.cond_.IsBlank() && !m_evaluator->EvaluateBool(row.cond_))
        return;
    const CString& name = row.name;
    const CString& expr = row.expr_;
    switch (row.oper) {
    case kCalcSum:
        // For a variable s and the expression a-b this runs s=s+(a-b). If it fails, the variable
        // returns to its initial value and kolp stays as it was.
        if (m_evaluator->Execute(name + "=" + name + "+(" + expr + ")"))
            ++row.kolp;
        else
            ReinitVariable(name);
        break;
    case kCalcCount:
        // The variable holds the number of values counted.
        if (m_evaluator->Evaluate(expr)) {
            ++row.kolp;
            m_evaluator->Execute(name + "=" + CountText(row.kolp));
        }
        break;
    case kCalcAverage:
        // Recovers the old sum from the mean. With a mean of 5 over 2 values and a new value of 8,
        // (5*2+8)/3 gives 6. At kolp 0 the old content is multiplied by 0, so the initial value
        // has no weight.
        if (m_evaluator->Execute(name + "=(" + name + "*" + CountText(row.kolp) + "+(" + expr + "))/" +
                                 CountText(row.kolp + 1)))
            ++row.kolp;
        break;
    case kCalcMin:
    case kCalcMax: {
        // The first value after a reset replaces what the variable held.
        const char* sign = row.oper == kCalcMin ? ">" : "<";
        if (row.kolp == 0 || m_evaluator->EvaluateBool(name + sign + "(" + expr + ")")) {
            if (m_evaluator->Execute(name + "=(" + expr + ")"))
                ++row.kolp;
        } else if (m_evaluator->Evaluate(expr)) {
            // A value that does not replace the held one still counts.
            ++row.kolp;
        }
        break;
    }
    default: break;
    }
}

// Here summa is the running result of the operation: the sum, the mean, or the smallest or largest
// value so far. The text in the row's value is not written here, except for a count.
void CBlankovarDocument::AccumulateNumber(CalcRow& row, double v)
{
    switch (row.oper) {
    case kCalcSum: row.summa += v; break;
    // Returns before summaPending is set; otherwise WriteSumma would overwrite the count with
    // summa.
    case kCalcCount: row.value = CountText(++row.kolp); return;
    // Uses kolp before it grows: a mean of 4 over 1 value and a new 8 give (1*4+8)/2 = 6.
    case kCalcAverage: row.summa = (row.kolp * row.summa + v) / (row.kolp + 1); break;
    case kCalcMin:
        if (row.kolp == 0 || v < row.summa)
            row.summa = v;
        break;
    case kCalcMax:
        if (row.kolp == 0 || v > row.summa)
            row.summa = v;
        break;
    default: return;
    }
    ++row.kolp;
    row.summaPending = true;
}

// Goes through double, which holds whole numbers exactly up to 2^53. A sum of 5 is later written
// as "5.00000000" and so read back as a double, whereas a count stays an int.
void CBlankovarDocument::AccumulateInteger(CalcRow& row, int64_t v)
{
    AccumulateNumber(row, static_cast<double>(v));
}

// Dates can be counted or compared; a sum or an average leaves the row untouched. Of equal dates
// the first is kept.
void CBlankovarDocument::AccumulateDateTime(CalcRow& row, const CDateTime& v)
{
    if (row.oper == kCalcCount) {
        row.value = CountText(++row.kolp);
        return;
    }
    if (row.oper != kCalcMin && row.oper != kCalcMax)
        return;
    const CDateTime kept = row.kolp == 0 ? v : row.kept.GetDate();
    const bool replace = row.kolp == 0 || (row.oper == kCalcMin ? v.IsLess(kept) : kept.IsLess(v));
    ++row.kolp;
    if (replace)
        row.kept.SetDate(v);
    row.value = ScriptDateLiteral(row.kept.GetDate());
}

// A sum joins the strings in order, "ab" and "c" giving "abc". An average changes nothing, not
// even the count.
void CBlankovarDocument::AccumulateString(CalcRow& row, const char* v)
{
    const char* kept = row.kept.IsString() ? row.kept.GetText() : "";
    switch (row.oper) {
    case kCalcSum: row.kept.SetString((CString(kept) + v).GetText()); break;
    case kCalcCount: row.value = CountText(++row.kolp); return;
    case kCalcMin:
        if (row.kolp == 0 || StringGreater(kept, v))
            row.kept.SetString(v);
        break;
    case kCalcMax:
        if (row.kolp == 0 || StringLess(kept, v))
            row.kept.SetString(v);
        break;
    default: return;
    }
    ++row.kolp;
    row.value = ScriptStringLiteral(row.kept.IsString() ? row.kept.GetText() : "");
}

void CBlankovarDocument::RunCellCalculations()
{
    if (!m_calcTable)
        return;
    for (CalcRow& row : m_calcTable->rows) {
        // Set again for each row, because a failed sum calls InitVariable, which puts its own
        // label here.
        m_evaluator->m_errors.sourceLabel = "Вычисления";
        if (!row.IsCellRow()) {
            AccumulateVariable(row);
            continue;
        }
        CEvalValue value;
        // A cell whose expression fails is skipped for this instance, and its earlier state
        // remains.
        if (!m_programs.Evaluate(*m_evaluator, row.expr_, &value))
            continue;
        const int32_t type = value.GetType();
        if (type == kEvalDouble || type == kEvalFloat)
            AccumulateNumber(row, value.GetDouble());
        else if (type == kEvalInt64)
            AccumulateInteger(row, value.GetInt64());
        else if (IsNumberType(type))
            AccumulateInteger(row, value.AsInt());
        else if (type == kEvalDate)
            AccumulateDateTime(row, value.GetDate());
        else if (type == kEvalString)
            AccumulateString(row, value.GetText());
    }
}

// Resets the rows whose period has ended. The groupings' changed flags are only read here, so they
// must be up to date before the call.
void CBlankovarDocument::ResetCalculations()
{
    if (!m_calcTable)
        return;
    const auto& groupings = m_template.groupings;
    for (CalcRow& row : m_calcTable->rows) {
        const int32_t code = row.groupby;
        // Codes from 3 up name groupings: 3 is groupings[0], 5 is groupings[2]. A code past the
        // end of the list causes no reset.
        const bool reset = code == kResetSectionEnd || (code >= 3 && static_cast<size_t>(code - 3) < groupings.size() &&
                                                        groupings[static_cast<size_t>(code - 3)]->changed);
        if (!reset)
            continue;
        // Row.Reset does not touch the variable in the evaluator, so its initial value has to be
        // put back separately.
        if (!row.IsCellRow())
            ReinitVariable(row.name);
        row.Reset();
    }
}

// False means that the cell has no row or its result could not be evaluated; true with an empty
// value means that nothing has been accumulated since the last reset.
bool CBlankovarDocument::GetCalcResult(int32_t cellIndex, CEvalValue* out)
{
    out->Clear();
    CalcRow* row = nullptr;
    if (m_calcTable) {
        CString name;
        name.Format("%s%d", CalcRow::kCellPrefix, static_cast<int>(cellIndex));
        row = m_calcTable->Find(name);
    }
    if (!row)
        return false;
    // Must precede the blank test, since a numeric total may so far exist only in summa.
    row->WriteSumma();
    if (row->value.IsBlank())
        return true;
    // A number is read at once; other results are texts of the language.
    if (ReadPlainNumber(row->value, out))
        return true;
    m_evaluator->m_errors.sourceLabel = "Результат вычислений";
    if (!m_evaluator->Evaluate(row->value, out)) {
        out->Clear();
        return false;
    }
    return true;
}
