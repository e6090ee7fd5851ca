// The headless display: screen size and the virtual clock.
#include "platform/window/display.h"
#include "platform/gdi/drawable.h"
#include "platform/kernel/timeapi.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"

#include <atomic>

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<ULONGLONG> g_virtualNow{0};
std::atomic<winsys::DisplayBackend*> g_backend{nullptr};
}  // namespace

// The screen's size is kept by the drawing layer, whose screen DCs report it.
void SetDisplaySize(int width, int height)
{
    gdi::SetScreenSize(width, height);
}

int winsys::ScreenWidthValue()
{
    return gdi::ScreenSize().cx;
}

int winsys::ScreenHeightValue()
{
    return gdi::ScreenSize().cy;
}

void UseVirtualClock(bool on)
{
    g_virtual = on;
    g_virtualNow = 0;
    winsys::Wake(0);
}

bool VirtualClockInUse()
{
    return g_virtual;
}

void AdvanceVirtualClock(DWORD ms)
{
    g_virtualNow += ms;
    winsys::Wake(0);
}

DWORD GetWindowClock()
{
    return static_cast<DWORD>(winsys::Now());
}

ULONGLONG winsys::Now()
{
    return g_virtual ? g_virtualNow.load() : GetTickCount64();
}

winsys::DisplayBackend* winsys::CurrentDisplayBackend()
{
    return g_backend;
}

void winsys::SetDisplayBackend(DisplayBackend* backend)
{
    g_backend = backend;
}
