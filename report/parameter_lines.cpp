/*
 * Builds the script text that gives one report parameter its starting value. The initial
 * expression is evaluated first, then a block is put together in a local string by the parameter's
 * type name, and the finished block is appended to the caller's script in one step, so a false
 * return leaves the script untouched. A type name that matches no branch adds no value line of its
 * own.
 */
#include "report/parameter_lines.h"

#include "core/base/btree.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "report/calc_table.h"
#include "report/template_model.h"
#include "report/view_records.h"
#include "script/evaluate.h"

namespace {

constexpr const char* kLineBreak = "\r\n";

// "name='v'" with the value's apostrophes doubled.
CString TextAssignment(const CString& name, const CString& value)
{
    // The node's data points into value's own buffer, so the assignment must be built while value
    // is alive.
    CBTreeNode node;
    node.type = CBTreeNode::kText;
    node.data = const_cast<char*>(value.GetText());
    node.size = value.GetLength();
    return BuildAssignment(name, &node);
}

}  // namespace

bool AppendParameterLines(const ReportParam& param, CEvaluate& evaluator, CString& script)
{
    const CString& name = param.name;
    if (name.IsBlank())
        return false;
    CEvalValue value;
    if (!param.initval.IsBlank() && !evaluator.Evaluate(param.initval, &value))
        return false;
    CString lines = CString("//#") + name + "#" + kLineBreak;
    const CString& type = param.type;
    if (type == "Символьный") {
        CString text;
        value.Format(text, 8);
        lines += TextAssignment(name, text) + ";" + kLineBreak;
        lines += name + "_Имя='';" + kLineBreak;
        if (param.paramType == kParamList)
            lines += name + "_список=" + ScriptStringLiteral(ScriptStringLiteral(text), '"') + ";" + kLineBreak;
    } else if (type == "Числовой/Целый" || type == "Логический") {
        lines += name + "=" + IntToString(value.GetInt()) + ";" + kLineBreak;
    } else if (type == "Числовой/Вещественный") {
        lines += name + "=" + DoubleToString(value.GetDouble(), 2) + ";" + kLineBreak;
    } else if (type == "ДатаВремя") {
        lines += name + "=" + ScriptDateLiteral(value.GetDate()) + ";" + kLineBreak;
    }
    // The bounds refer to the variable itself, so they must follow its assignment: "N=5;" is
    // followed by "N_min=N;" and "N_max=N;".
    if (param.paramType == kParamInterval) {
        lines += name + "_min=" + name + ";" + kLineBreak;
        lines += name + "_max=" + name + ";" + kLineBreak;
    }
    script += lines;
    return true;
}
