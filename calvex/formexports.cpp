// The forms entry points of the host: a form run modally from its
// description and the forms engine's Yes/No box.
#include <cstdint>

#include "automation/factory.h"
#include "calvex/exports.h"
#include "calvex/state.h"
#include "core/value/evalvalue.h"
#include "forms/window/form.h"
#include "forms/window/messageboxform.h"

int32_t kz_comFormDoModal(const char* description)
{
    if (!description)
        return 0;
    CCalvexState& state = Calvex();
    const AutomationEnvironment& environment = GetAutomationEnvironment();
    CForm form(state.dataSource, environment.metadata, CalvexEvaluator());
    CEvalValue value;
    form.ShowModalAndGetProperty(description, static_cast<DWORD>(-1), static_cast<DWORD>(-1), 0, nullptr,
                                 "MessageBoxResult", &value);
    return value.GetInt();
}

int32_t kz_comShowMessageBox(const char* caption, const char* message, const char* detail)
{
    MessageBoxButtons yesNo;
    yesNo.codes[0] = 6;
    yesNo.codes[1] = 7;
    return ShowMessageBoxForm(nullptr, caption, message, detail, yesNo);
}
