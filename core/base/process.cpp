// Process-wide helpers: global lock, unique names, start-up values and the
// application.
#include "core/base/process.h"

#include "core/text/charclass.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/timeapi.h"

#include <cstring>
#include <type_traits>

namespace {

// The sections are made on first use and never destroyed: threads may still
// append to a shared log or name a temporary file while the program winds
// down, after the application object is gone. They live in static storage,
// not on the heap, so that a library that holds this code frees them when it
// is unloaded.
struct LastingSection {
    CRITICAL_SECTION cs;
    LastingSection() { InitializeCriticalSection(&cs); }
};
static_assert(std::is_trivially_destructible_v<LastingSection>,
              "a lasting section registers no destructor to run at exit");

CRITICAL_SECTION& GlobalSection()
{
    static LastingSection section;
    return section.cs;
}

CRITICAL_SECTION& UniqueNameSection()
{
    static LastingSection section;
    return section.cs;
}

uint16_t g_uniqueCounter = 0;

// Two hexadecimal digits of a byte, low nibble first.
char* PutByteLowNibbleFirst(char* out, uint32_t byte)
{
    static const char kHex[] = "0123456789ABCDEF";
    *out++ = kHex[byte & 0x0F];
    *out++ = kHex[(byte >> 4) & 0x0F];
    return out;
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
    // Kept alive on purpose (see NewLastingSection).
}

void EnterGlobalLock()
{
    EnterCriticalSection(&GlobalSection());
}

void LeaveGlobalLock()
{
    LeaveCriticalSection(&GlobalSection());
}

CString MakeUniqueName(const char* prefix)
{
    SYSTEMTIME st{};
    uint16_t k;
    EnterCriticalSection(&UniqueNameSection());
    GetSystemTime(&st);
    k = g_uniqueCounter++;
    LeaveCriticalSection(&UniqueNameSection());

    // Milliseconds of the day, computed in single precision as the names
    // of earlier versions were.
    float ms = static_cast<float>((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * 1000.0f +
               static_cast<float>(st.wMilliseconds);
    uint32_t t = static_cast<uint32_t>(ms);
    int16_t d = static_cast<int16_t>(st.wMonth * 31 + (st.wYear % 100) * 366 + st.wDay);
    uint32_t high = static_cast<uint32_t>(static_cast<int32_t>(d)) | (t >> 16);
    uint32_t low = (t << 16) + k;

    char name[32] = {};
    char* out = name;
    if (!prefix) {
        *out++ = '_';
    } else {
        size_t n = strnlen(prefix, 10);
        std::memcpy(out, prefix, n);
        out += n;
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        out = PutByteLowNibbleFirst(out, high >> shift);
    for (int shift = 24; shift >= 0; shift -= 8)
        out = PutByteLowNibbleFirst(out, low >> shift);
    return CString(name);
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
