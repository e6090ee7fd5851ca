// Running the template: the parameter script (one block of lines per
// parameter, each value a literal of the language) edited by the user,
// then the computed report opened in this program.
#include "core/base/btree.h"
#include "core/text/cstring.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/msgbox.h"
#include "report/calc_table.h"
#include "report/enter_text.h"
#include "report/reportview.h"
#include "report/template_model.h"
#include "report/templateview.h"
#include "report/view_records.h"
#include "script/evaluate.h"
#include "ui/framework/app.h"

namespace {

constexpr const char* kRunTitle = "Запуск отчета на выполнение";
constexpr const char* kLineBreak = "\r\n";

// "name='v'" with the value's apostrophes doubled.
CString TextAssignment(const CString& name, const CString& value)
{
    CBTreeNode node;
    node.type = CBTreeNode::kText;
    node.data = const_cast<char*>(value.GetText());
    node.size = value.GetLength();
    return BuildAssignment(name, &node);
}

}  // namespace

bool CBlankovarTemplateView::AddParameterLines(CString& script)
{
    for (const auto& param : TemplateDoc().m_template.params) {
        if (!param || param->name.IsBlank())
            continue;
        const CString& name = param->name;
        if (StrAtNoCase(CString("#") + name + "#", script) > 0)
            continue;
        // The application's evaluator (its variables, connection and error
        // log); one of the view's own without it.
        CEvaluate own;
        CEvaluate* evaluator = m_runEvaluator ? m_runEvaluator : &own;
        CEvalValue value;
        if (!param->initval.IsBlank() && !evaluator->Evaluate(param->initval, &value))
            return false;
        CString lines = CString("//#") + name + "#" + kLineBreak;
        const CString& type = param->type;
        if (type == "Символьный") {
            CString text;
            value.Format(text, 8);
            lines += TextAssignment(name, text) + ";" + kLineBreak;
            lines += name + "_Имя='';" + kLineBreak;
            if (param->paramType == kParamList)
                lines += name + "_список=" + ScriptStringLiteral(ScriptStringLiteral(text), '"') + ";" + kLineBreak;
        } else if (type == "Числовой/Целый" || type == "Логический") {
            lines += name + "=" + IntToString(value.GetInt()) + ";" + kLineBreak;
        } else if (type == "Числовой/Вещественный") {
            lines += name + "=" + DoubleToString(value.GetDouble(), 2) + ";" + kLineBreak;
        } else if (type == "ДатаВремя") {
            lines += name + "=" + ScriptDateLiteral(value.GetDate()) + ";" + kLineBreak;
        }
        if (param->paramType == kParamInterval) {
            lines += name + "_min=" + name + ";" + kLineBreak;
            lines += name + "_max=" + name + ";" + kLineBreak;
        }
        script += lines;
    }
    return true;
}

void CBlankovarTemplateView::OnRunReport()
{
    if (IsModified() && Ask("Сохранить изменения?", kRunTitle, MB_YESNO | MB_ICONQUESTION) == IDYES)
        SaveThroughApplication();
    const CString code = TemplateDoc().m_code;
    if (code.IsEmpty())
        return;  // never saved: there is nothing stored to run
    if (TemplateDoc().m_template.params.empty()) {
        m_runParameters.Empty();
    } else {
        CString script = m_runParameters;
        if (!AddParameterLines(script))
            return;
        CR_EnterText dialog(this);
        dialog.m_text = script;
        if (RunDialog(dialog) != IDOK)
            return;
        m_runParameters = dialog.m_text;
    }
    // The code and the script go to the application as they are: the
    // script is never read as a command line.
    if (!OpenComputedReport(code, m_runParameters))
        ShowMessage(CString("Отчет ") + code + " не удалось открыть.", kRunTitle, MB_ICONERROR);
}

bool CBlankovarTemplateView::OpenComputedReport(const char* code, const char* parameters)
{
    return OpenReportThroughHandler(code, parameters);
}

void CBlankovarTemplateView::SaveThroughApplication()
{
    // The save command of the application acts on the active window, this
    // template's.
    if (CGWnd* main = GetMainWindow(); main && main->GetSafeHwnd())
        ::SendMessageA(main->GetSafeHwnd(), WM_COMMAND, 57603, 0);
}
