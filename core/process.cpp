// Process-wide helpers: global lock, start-up values and the application.
#include "core/process.h"

#include "core/charclass.h"
#include "platform/sync.h"

namespace {

// The section is made on first use and never deleted: threads may still
// append to a shared log while the program winds down, after the
// application object is gone.
CRITICAL_SECTION& GlobalSection()
{
    static CRITICAL_SECTION* section = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return *section;
}

struct StartupValues {
    HINSTANCE instance = nullptr;
    HINSTANCE prevInstance = nullptr;
    CString commandLine;
    int showCommand = 0;
};

StartupValues& Startup()
{
    static StartupValues values;
    return values;
}

// Set by the application object's constructor and destructor, while no
// other thread of the program runs yet or any more.
struct AppRegistration {
    CGWinApp* app = nullptr;
    AppTextReader title = nullptr;
    AppTextReader exeName = nullptr;
};

AppRegistration g_app;

}  // namespace

void InitGlobalLock()
{
    GlobalSection();
}

void DeleteGlobalLock()
{
    // Kept alive on purpose (see GlobalSection).
}

void EnterGlobalLock()
{
    EnterCriticalSection(&GlobalSection());
}

void LeaveGlobalLock()
{
    LeaveCriticalSection(&GlobalSection());
}

void SetStartupValues(HINSTANCE instance, HINSTANCE prevInstance, const char* commandLine, int showCommand)
{
    StartupValues& values = Startup();
    values.instance = instance;
    values.prevInstance = prevInstance;
    values.commandLine = commandLine ? commandLine : "";
    values.showCommand = showCommand;
}

HINSTANCE GetInstanceHandle()
{
    return Startup().instance;
}

HINSTANCE GetPrevInstanceHandle()
{
    return Startup().prevInstance;
}

const char* GetCommandLineText()
{
    return Startup().commandLine;
}

int GetShowCommand()
{
    return Startup().showCommand;
}

void SetApp(CGWinApp* app, AppTextReader title, AppTextReader exeName)
{
    g_app = app ? AppRegistration{app, title, exeName} : AppRegistration{};
}

CGWinApp* GetApp()
{
    return g_app.app;
}

const char* GetAppTitle()
{
    return g_app.app && g_app.title ? g_app.title(g_app.app) : nullptr;
}

const char* GetAppExeName()
{
    return g_app.app && g_app.exeName ? g_app.exeName(g_app.app) : nullptr;
}

void InitProcessGlobals()
{
    InitCaseMaps();
    InitGlobalLock();
}
