/*
 * Builds the shared display state on first use and gives the tests their means to act on the
 * screen and look at it. S() checks the tools, starts the server and opens two connections, one
 * for the program and one for Probe; the first failure leaves a reason that makes X11Test::SetUp
 * skip. Tests act through Shell and then wait in PumpUntil, which handles the program's events
 * before each check. Pixels and focus are read through Probe, so they show what the server has and
 * not what the program believes. The environment closes both connections before it stops the
 * server.
 */
#include "x11_fixture.h"

#include <cairo.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace x11test {

namespace {

struct Shared {
    std::string skip;
    XServer server;
    Display* probe = nullptr;
};

// Lets the teardown learn whether S() ever ran without calling it, which would start a server.
bool g_started = false;

// Ignores case and accepts both spellings, so "ru_RU.UTF-8" and "C.utf8" pass; null counts as no
// locale.
bool IsUtf8(const char* value)
{
    std::string text = value ? value : "";
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
}

// xdotool types Russian only under a UTF-8 locale; a fresh machine or a
// container starts with none. The programs under test never read the
// locale, so only the tools the tests start see this.
const bool g_utf8_tools = [] {
    // Follows the locale's own precedence, with an empty variable counting as unset: LC_ALL="" and
    // LANG="ru_RU.UTF-8" leave everything alone, while LANG="C" alone brings in C.UTF-8.
    const char* effective = getenv("LC_ALL");
    if (!effective || !*effective)
        effective = getenv("LC_CTYPE");
    if (!effective || !*effective)
        effective = getenv("LANG");
    if (!IsUtf8(effective))
        setenv("LC_ALL", "C.UTF-8", 1);
    return true;
}();

Shared& S()
{
    // Runs once, whatever the outcome, so after a failure each later test gets the same reason
    // without another attempt.
    static Shared* s = [] {
        g_started = true;
        auto* shared = new Shared;
        for (const char* tool : {"Xvfb", "xdotool", "xclip", "setxkbmap"})
            if (!OnPath(tool)) {
                shared->skip = std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
                return shared;
            }
        if (!shared->server.Start()) {
            shared->skip = "Xvfb did not start";
            return shared;
        }
        // Commands run by Shell inherit this, which is how xdotool and xclip find the private
        // server.
        setenv("DISPLAY", shared->server.name().c_str(), 1);
        shared->probe = XOpenDisplay(shared->server.name().c_str());
        if (!shared->probe || !UseX11Display(shared->server.name().c_str()))
            shared->skip = "the X display cannot be opened";
        return shared;
    }();
    return *s;
}

// The display and the server go when the tests end.
class Environment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!g_started)
            return;
        // Clients leave before the server stops, since Xlib by default ends the process when a
        // connection breaks.
        CloseX11Display();
        Shared& s = S();
        if (s.probe)
            XCloseDisplay(s.probe);
        s.probe = nullptr;
        s.server.Stop();
    }
};
// Registered during static initialization, before the tests run; GoogleTest owns and deletes the
// object.
const auto* g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

const std::string& SkipReason()
{
    return S().skip;
}

const std::string& ServerName()
{
    return S().server.name();
}

Display* Probe()
{
    return S().probe;
}

void RegisterClassOnce(const char* name, WNDPROC proc)
{
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, name, &wc))
        return;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

bool Shell(const std::string& command)
{
    // A command ending in "&" returns at once, and then true says only that the shell started it.
    return std::system(command.c_str()) == 0;
}

std::string Output(const std::string& command)
{
    return testsupport::CommandOutput(command);
}

void X11Test::Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

void X11Test::Settle()
{
    // Handling messages can send requests that bring further events, hence several rounds; the
    // last sync covers what the final Pump sent.
    for (int i = 0; i < 3; ++i) {
        X11Sync();
        Pump();
    }
    X11Sync();
}

bool X11Test::PumpUntil(const std::function<bool()>& done)
{
    // The limit is checked only between rounds, so a condition that runs a slow command can
    // overrun it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        Settle();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

uint32_t X11Test::ScreenPixel(POINT screen)
{
    XImage* image = XGetImage(Probe(), DefaultRootWindow(Probe()), screen.x, screen.y, 1, 1, AllPlanes, ZPixmap);
    // No masked colour can equal this value, so a failed read never passes for a real pixel.
    if (!image)
        return 0xFFFFFFFFu;
    uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// Returns -1 when the screen cannot be read, which a comparison with 0 also catches.
int X11Test::DifferingPixels(HWND top, bool clientOnly)
{
    cairo_surface_t* own = GetWindowSurface(top);
    // Pending drawing must reach the memory before its bytes are read directly.
    cairo_surface_flush(own);
    RECT area{}, window{};
    GetWindowSurfaceGeometry(top, nullptr, clientOnly ? &area : nullptr, clientOnly ? nullptr : &area);
    GetWindowRect(top, &window);
    int w = area.right - area.left, h = area.bottom - area.top;
    // The area is relative to the window, and so is the surface. With a window at (100, 100) and
    // an area starting at (4, 20), the shot's pixel (0, 0) is screen point (104, 120) and surface
    // pixel (4, 20).
    XImage* shot = XGetImage(Probe(), DefaultRootWindow(Probe()), window.left + area.left, window.top + area.top,
                             static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!shot)
        return -1;
    int differ = 0;
    const unsigned char* data = cairo_image_surface_get_data(own);
    int stride = cairo_image_surface_get_stride(own);
    // Outside the window region the screen shows what lies below.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    const bool shaped = GetWindowRgn(top, shape) != ERROR;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (shaped && !PtInRegion(shape, x + area.left, y + area.top))
                continue;
            // The stride counts bytes, so the row is found before the cast to 32-bit pixels; the
            // mask drops the top byte, which holds no colour.
            uint32_t mine =
                reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y + area.top) * stride)[x + area.left] &
                0xFFFFFF;
            if (mine != (static_cast<uint32_t>(XGetPixel(shot, x, y)) & 0xFFFFFF))
                ++differ;
        }
    XDestroyImage(shot);
    DeleteObject(shape);
    return differ;
}

RECT X11Test::XGeometry(unsigned long window)
{
    Window root, child;
    int x, y;
    unsigned int w, h, border, depth;
    XGetGeometry(Probe(), window, &root, &x, &y, &w, &h, &border, &depth);
    // XGetGeometry gives a position relative to the parent; this replaces it with the one on the
    // root window.
    XTranslateCoordinates(Probe(), window, DefaultRootWindow(Probe()), 0, 0, &x, &y, &child);
    return RECT{x, y, x + static_cast<LONG>(w), y + static_cast<LONG>(h)};
}

POINT X11Test::ScreenPoint(HWND window, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
}

bool X11Test::ClickAt(POINT screen)
{
    // Returns once xdotool is done, perhaps before the program has handled the click, so callers
    // wait for the effect.
    return Shell("xdotool mousemove " + Quoted(screen) + " click 1");
}

bool X11Test::HasXFocus(HWND top)
{
    Window w;
    int revert;
    XGetInputFocus(Probe(), &w, &revert);
    return w == X11WindowOf(top);
}

void X11Test::Shot(HWND top, const std::string& name)
{
    if (const std::string path = ShotPath(name); !path.empty())
        WriteWindowToPng(top, path.c_str());
}

void X11Test::ScreenShot(const std::string& name, const RECT* crop)
{
    // Without the qualifier the name would find this member, not the free function.
    x11test::ScreenShot(ServerName(), name, crop);
}

}  // namespace x11test
