// The headless display: screen size and the virtual clock.
#include "platform/window/display.h"
#include "platform/kernel/timeapi.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"

#include <atomic>

namespace {
std::atomic<int> g_screenWidth{1920};
std::atomic<int> g_screenHeight{1080};
std::atomic<bool> g_virtual{false};
std::atomic<ULONGLONG> g_virtualNow{0};
std::atomic<winsys::DisplayBackend*> g_backend{nullptr};
}  // namespace

void SetDisplaySize(int width, int height)
{
    if (width > 0 && height > 0) {
        g_screenWidth = width;
        g_screenHeight = height;
    }
}

int winsys::ScreenWidthValue()
{
    return g_screenWidth;
}

int winsys::ScreenHeightValue()
{
    return g_screenHeight;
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
