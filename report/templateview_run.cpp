// Running the template: the parameter script (one block of lines per
// parameter, each value a literal of the language) edited by the user,
// then the computed report opened in this program.
#include "core/text/cstring.h"
#include "core/text/textutil.h"
#include "platform/kernel/msgbox.h"
#include "report/enter_text.h"
#include "report/parameter_lines.h"
#include "report/reportview.h"
#include "report/template_model.h"
#include "report/templateview.h"
#include "script/evaluate.h"
#include "ui/framework/app.h"

namespace {

constexpr const char* kRunTitle = "Запуск отчета на выполнение";

}  // namespace

bool CBlankovarTemplateView::AddParameterLines(CString& script)
{
    for (const auto& param : TemplateDoc().m_template.params) {
        if (!param || param->name.IsBlank())
            continue;
        if (StrAtNoCase(CString("#") + param->name + "#", script) > 0)
            continue;
        // The application's evaluator (its variables, connection and error
        // log); one of the view's own without it.
        CEvaluate own;
        CEvaluate* evaluator = m_runEvaluator ? m_runEvaluator : &own;
        if (!AppendParameterLines(*param, *evaluator, script)) {
            const CString& why = evaluator->m_errors.lastMessage;
            ShowMessage(CString("Начальное значение параметра ") + param->name + " не вычисляется: " +
                            (why.IsBlank() ? CString(param->initval) : why) + "\nОтчет не запущен.",
                        kRunTitle, MB_ICONERROR);
            return false;
        }
    }
    return true;
}

void CBlankovarTemplateView::OnRunReport()
{
    // What runs is the stored template: unsaved edits are saved first or
    // left out.
    if (IsModified() && Ask("Сохранить изменения?", kRunTitle, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        SaveThroughApplication();
        if (IsModified()) {
            ShowMessage("Шаблон не сохранен, отчет не запущен.", kRunTitle, MB_ICONWARNING);
            return;
        }
    }
    const CString code = TemplateDoc().m_code;
    if (code.IsEmpty()) {
        ShowMessage("Шаблон еще не сохранен в базе данных: запускается только сохраненный шаблон. "
                    "Сохраните его и запустите снова.",
                    kRunTitle, MB_ICONWARNING);
        return;
    }
    bool named = false;
    for (const auto& param : TemplateDoc().m_template.params)
        named = named || (param && !param->name.IsBlank());
    if (!named) {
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
