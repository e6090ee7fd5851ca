/*
 * Keeps the process's start-up values in one static record and registers window classes under the
 * instance handle stored there, so InitFramework has to store the instance before it registers
 * anything. One table drives both registering and unregistering the fixed classes, and the
 * classesRegistered flag ties the two passes together. Private classes use neither table nor flag:
 * each request builds a name from its arguments and looks that name up first, so equal requests
 * share one class.
 */
#include "ui/framework/wndclass.h"

#include "ui/framework/wnd.h"

#include <cstdio>

namespace {

CGFrameworkStartup g_startup;
CGFrameworkInitListener g_initListener = nullptr;

struct FixedClass {
    const char* name;
    UINT style;
    LPCSTR cursor;
    int background;  // COLOR_* + 1, or 0 for none
    // Registers the row through RegisterClassExA instead of RegisterClassA.
    bool extended;
};

const FixedClass kFixedClasses[] = {
    {CG_WNDCLASS_WINDOW, CS_DBLCLKS, IDC_ARROW, COLOR_WINDOW + 1, false},
    {CG_WNDCLASS_SPLITTER, CS_DBLCLKS, IDC_ARROW, 0, false},
    {CG_WNDCLASS_BUTTON, CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0, false},
    {CG_WNDCLASS_TEXT, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_IBEAM, COLOR_WINDOW + 1, false},
    {CG_WNDCLASS_LIST, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, 0, false},
    {CG_WNDCLASS_CONTROLBAR, CS_DBLCLKS, IDC_ARROW, 0, false},
    {CG_WNDCLASS_FRAME, CS_DBLCLKS, IDC_ARROW, COLOR_BTNFACE + 1, false},
    {CG_WNDCLASS_VIEW, CS_DBLCLKS, IDC_ARROW, COLOR_WINDOW + 1, false},
    {CG_WNDCLASS_PREVIEW, CS_DBLCLKS, IDC_ARROW, 0, false},
    {CG_WNDCLASS_WIDGET, CS_DROPSHADOW | CS_DBLCLKS, IDC_ARROW, COLOR_WINDOW + 1, true},
};

// Windows takes a system colour index plus one in place of a brush handle, so COLOR_WINDOW + 1
// travels as the number 6 and there is no brush to own or delete. 0 becomes a null handle: the
// class then erases no background.
HBRUSH ColorBrush(int value)
{
    return reinterpret_cast<HBRUSH>(static_cast<intptr_t>(value));
}

}  // namespace

const CGFrameworkStartup& GetFrameworkStartup()
{
    return g_startup;
}

CGFrameworkInitListener SetFrameworkInitListener(CGFrameworkInitListener listener)
{
    CGFrameworkInitListener previous = g_initListener;
    g_initListener = listener;
    return previous;
}

bool InitFramework(HINSTANCE instance, HINSTANCE prevInstance, const char* commandLine, int showCommand)
{
    g_startup.instance = instance;
    g_startup.prevInstance = prevInstance;
    g_startup.commandLine = commandLine ? commandLine : "";
    g_startup.showCommand = showCommand;
    // A repeated call replaces the stored values but does not register the classes again.
    if (!g_startup.classesRegistered)
        RegisterFrameworkClasses();
    // Runs after the registration, so the listener finds classesRegistered set.
    if (g_initListener)
        g_initListener(g_startup);
    return true;
}

bool RegisterFrameworkClasses()
{
    for (const FixedClass& c : kFixedClasses) {
        if (FindAtomA(c.name))
            continue;
        // A failed registration is not reported here: creating a window of
        // the class fails and says so.
        if (c.extended) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.style = c.style;
            wc.lpfnWndProc = &CGWndProc;
            wc.hInstance = g_startup.instance;
            wc.hCursor = LoadCursorA(nullptr, c.cursor);
            wc.hbrBackground = ColorBrush(c.background);
            wc.lpszClassName = c.name;
            RegisterClassExA(&wc);
        } else {
            WNDCLASSA wc{};
            wc.style = c.style;
            wc.lpfnWndProc = &CGWndProc;
            wc.hInstance = g_startup.instance;
            wc.hCursor = LoadCursorA(nullptr, c.cursor);
            wc.hbrBackground = ColorBrush(c.background);
            wc.lpszClassName = c.name;
            RegisterClassA(&wc);
        }
    }
    // Says that the pass was made, not that each class succeeded.
    g_startup.classesRegistered = true;
    return true;
}

void UnregisterFrameworkClasses()
{
    if (!g_startup.classesRegistered)
        return;
    // A class is found by name and instance together, so the stored instance must still be the one
    // used for registering.
    for (const FixedClass& c : kFixedClasses)
        UnregisterClassA(c.name, g_startup.instance);
    g_startup.classesRegistered = false;
}

const char* RegisterPrivateWindowClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    static char name[128];
    auto hex = [](const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); };
    HINSTANCE instance = g_startup.instance;
    // Instance 0x400000 and style 8 alone give "CG:400000:8"; with cursor 0x10003 added the name
    // is "CG:400000:8:10003:0:0", a null handle being written as 0.
    if (cursor || background || icon)
        std::snprintf(name, sizeof name, "CG:%llx:%x:%llx:%llx:%llx", hex(instance), classStyle, hex(cursor),
                      hex(background), hex(icon));
    else
        std::snprintf(name, sizeof name, "CG:%llx:%x", hex(instance), classStyle);
    WNDCLASSA wc{};
    if (GetClassInfoA(instance, name, &wc))
        return name;
    // Starts from zeroes again, whatever the failed query left in the structure.
    wc = WNDCLASSA{};
    wc.style = classStyle;
    wc.lpfnWndProc = &CGWndProc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) ? name : nullptr;
}
