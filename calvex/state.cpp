// Load and unload: the library's constructor builds the global state
// (calvex_init) and its destructor tears it down (calvex_cleanup), as the
// process entry of the library does where libraries have one.
#include "calvex/state.h"
#include "calvex/infowindow.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calvex/exports.h"
#include "calvex/formsstate.h"
#include "calvex/redirect.h"
#include "calvex/remote.h"
#include "calvex/reports.h"
#include "calvex/startup.h"
#include "calvex/transportjobs.h"
#include "core/logs/errorlog.h"
#include "core/odbc/odbcenv.h"
#include "core/text/charclass.h"
#include "datasource/datasource.h"
#include "exchange/packagedelivery.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/trynew.h"
#include "script/evaluate.h"
#include "script/uiservices.h"
#include "script/variables.h"
#include "ui/editor/editor.h"

extern "C" {
__attribute__((visibility("default"))) char* calvex_str = nullptr;
__attribute__((visibility("default"))) double calvex_dbt = 0.0;
__attribute__((visibility("default"))) CBinary calvex_blob;
}

namespace {

// Job and transport threads get this long to end after the stop event.
constexpr uint32_t kJobThreadWaitMs = 2000;

bool g_cleanedUp = false;
bool g_exitRegistered = false;
// Made on first use and freed by calvex_cleanup.
CCalvexState* g_state = nullptr;

void CleanUpAtExit(void*)
{
    calvex_cleanup();
}

}  // namespace

extern "C" void* __dso_handle;
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);

CCalvexState& Calvex()
{
    if (!g_state)
        g_state = new CCalvexState;
    return *g_state;
}

CEvaluate* CalvexEvaluator()
{
    return g_state && g_state->ready ? g_state->evaluator : nullptr;
}

void CalvexNotBuilt(const char* name)
{
    CString text("Не реализовано: ");
    text += name;
    if (g_state && g_state->ready)
        kz_copy_result(text);
    std::fprintf(stderr, "calvex: %s\n", name);
}

CCalvex::CCalvex() = default;

CCalvex& CCalvex::operator=(const CCalvex&)
{
    return *this;
}

int32_t calvex_init(void* module)
{
    CCalvexState& s = Calvex();
    s.ready = false;
    g_cleanedUp = false;
    if (!s.stopEvent)
        s.stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!s.dataSource) {
        s.dataSource = TryNew<CDataSource>(static_cast<void*>(nullptr));
        if (!s.dataSource)
            return 0;
    }
    s.database = s.dataSource->GetDatabase();
    if (!s.globals) {
        s.globals = TryNew<CVariableDict>();
        if (!s.globals)
            return 0;
        // Report runs share the dictionary from their own threads.
        s.globals->Share();
    }
    if (!s.evaluator) {
        s.evaluator = TryNew<CEvaluate>(s.globals);
        if (!s.evaluator)
            return 0;
        // The concept directory ("sprconcepts") and the user functions are
        // the evaluator's own and follow its database.
        s.evaluator->m_database = s.database;
    }
    if (!s.errorLog) {
        s.errorLog = TryNew<CErrorLog>();
        if (!s.errorLog)
            return 0;
        s.errorLog->SetMaxCount(1000);
    }
    s.errorLog->m_options |= kLogSkipWarnings;
    s.errorLog->SetDatabase(s.database);
    s.evaluator->SetErrorLog(s.errorLog);
    calvex_dbt = 0.0;
    std::free(calvex_str);
    calvex_str = nullptr;
    InitCaseMaps();
    s.module = module;
    for (void*& slot : s.reports)
        slot = nullptr;
    InstallCalvexWindows();
    // Packages that jobs deliver by FTP go out as transport jobs.
    SetPackageFtpJobStarter(&StartPackageFtpJob);
    SetPackageMailJobStarter(&StartPackageMailJob);
    s.pop3FilterCount = 0;
    // Unload (dlclose) or process exit, whichever comes first, cleans up
    // before the library's static objects go away.
    if (!g_exitRegistered)
        g_exitRegistered = __cxa_atexit(&CleanUpAtExit, nullptr, &__dso_handle) == 0;
    s.ready = true;
    return 1;
}

int32_t calvex_cleanup()
{
    if (g_cleanedUp || !g_state)
        return 1;
    CCalvexState& s = Calvex();
    g_cleanedUp = true;
    s.ready = false;
    SetPackageFtpJobStarter(nullptr);
    SetPackageMailJobStarter(nullptr);
    // Report runs share the global variables: they end before those go.
    ReportsShutDown();
    if (CScriptWindows* windows = GetScriptWindows()) {
        windows->CloseProgress();
        windows->HideStatus();
    }
    CalvexFormsShutDown();
    CInfoWindow::CloseAll();
    {
        // Exchange job evaluators share the global variables.
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        s.jobs.EndExchangeJobs(kJobThreadWaitMs);
    }
    delete s.evaluator;
    s.evaluator = nullptr;
    delete s.globals;
    s.globals = nullptr;
    delete s.errorLog;
    s.errorLog = nullptr;
    // The host's connection stays open: the database only borrowed it.
    delete s.dataSource;
    s.dataSource = nullptr;
    s.database = nullptr;
    std::free(calvex_str);
    calvex_str = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        s.connectString.Empty();
        s.hasConnectString = false;
    }
    if (s.stopEvent)
        SetEvent(s.stopEvent);
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        s.jobs.Clear(kJobThreadWaitMs);
    }
    RemoteDisconnectAll();
    RemoteDeleteAll();
    RemoveCalvexWindows();
    UnregisterEditorClass();
    if (s.stopEvent) {
        CloseHandle(s.stopEvent);
        s.stopEvent = nullptr;
    }
    delete g_state;
    g_state = nullptr;
    // The library's copy of the ODBC environment's bookkeeping goes with
    // it (the host's own environment is another).
    OdbcEnvironment::FreeUnused();
    return 1;
}

namespace {

__attribute__((constructor)) void CalvexLoad()
{
    Dl_info info{};
    void* module = nullptr;
    if (dladdr(reinterpret_cast<void*>(&CalvexLoad), &info))
        module = info.dli_fbase;
    // The static tables first, in their fixed order (destroyed at unload).
    CalvexBuildStartupTables();
    if (!calvex_init(module))
        std::fprintf(stderr, "calvex: the library could not build its state (out of memory); every call fails\n");
}

__attribute__((destructor)) void CalvexUnload()
{
    calvex_cleanup();
}

}  // namespace
