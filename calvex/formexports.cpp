// The forms entry points of the host: a form run modally from its
// description and the forms engine's Yes/No box.
#include <cstdint>

#include "automation/applicationobject.h"
#include "automation/factory.h"
#include "automation/object.h"
#include "calvex/exports.h"
#include "calvex/formsstate.h"
#include "calvex/state.h"
#include "core/value/evalvalue.h"
#include "datasource/datasource.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/messageboxform.h"
#include "platform/kernel/msgbox.h"
#include "script/evaluate.h"
#include "ui/framework/wndclass.h"

namespace {

// The forms engine's metadata repository, made by the first
// kz_initComApplication.
CMetaData* g_metadata = nullptr;

}  // namespace

void CalvexFormsShutDown()
{
    StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    delete g_metadata;
    g_metadata = nullptr;
}

bool kz_initComApplication(const char* branch, const char*, int32_t, const char*, const char*, const char*, const char*)
{
    // The connection arguments have no effect: the forms work over the
    // library's own data source, the one kz_sethdbc binds.
    CEvaluate* evaluator = CalvexEvaluator();
    if (!evaluator)
        return false;
    CCalvexState& state = Calvex();
    if (!g_metadata)
        g_metadata = new CMetaData(state.dataSource, branch ? branch : "", 0, 0);
    g_metadata->SetModuleHandle(state.module);
    if (g_metadata->GetResources())
        g_metadata->GetResources()->SetModuleHandle(state.module);
    // The application object only has to be there; it is not kept.
    void* made = nullptr;
    if (SUCCEEDED(ObjectFactory(IID_IApplication, &made)) && made) {
        static_cast<IDispatch*>(made)->Release();
        if (StoreEnvironment(state.dataSource, g_metadata, evaluator, evaluator->GetGlobals(), &evaluator->Concepts(),
                             nullptr) == S_OK)
            return true;
    }
    MessageBoxA(nullptr, "There was an error connecting to the server", "Error", MB_OK | MB_ICONINFORMATION);
    return false;
}

int32_t kz_comFormDoModal(const char* description)
{
    if (!description)
        return 0;
    InitFramework(static_cast<HINSTANCE>(Calvex().module), nullptr, "", 0);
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
    InitFramework(static_cast<HINSTANCE>(Calvex().module), nullptr, "", 0);
    MessageBoxButtons yesNo;
    yesNo.codes[0] = 6;
    yesNo.codes[1] = 7;
    return ShowMessageBoxForm(nullptr, caption, message, detail, yesNo);
}
