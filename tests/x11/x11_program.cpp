// The fixture of example programs on a private X display.
#include "x11/x11_program.h"

#include "support/test_server.h"

#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace x11test {

namespace {

// The program's windows come and go while the tests look at the screen: a
// window destroyed between listing and reading it fails that one request
// (the query answers "not there") instead of ending the test program.
int IgnoreVanishedWindow(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

void X11ProgramTest::SetUp()
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!testsupport::OnPath(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(server.Start("1024x768x24"));
    display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(&IgnoreVanishedWindow);
}

void X11ProgramTest::TearDown()
{
    // A failed step leaves the screen and where each of the program's
    // threads stood, so that a fault seen once can be read afterwards.
    if (HasFailure() && ProgramRunning()) {
        const char* shots = std::getenv("TAVRO_X11_SHOTS");
        const std::string shot =
            std::string(shots ? shots : "/tmp") + "/tavro-x11-failure-" + std::to_string(programPid) + ".png";
        if (Shell("import -window root " + shot))
            std::fprintf(stderr, "the screen at the failure: %s\n", shot.c_str());
        if (testsupport::OnPath("gdb"))
            std::system(("gdb -batch -p " + std::to_string(programPid) +
                         " -ex 'thread apply all bt' 2>/dev/null | grep -E '^(Thread|#)' >&2")
                            .c_str());
        std::fprintf(stderr, "the program's output:\n%s\n", testsupport::ReadFileBytes(programOutput).c_str());
    }
    // The program is ours: ended by its process id if it is still there.
    if (ProgramRunning())
        kill(programPid, SIGTERM);
    if (display)
        XCloseDisplay(display);
    display = nullptr;
}

bool X11ProgramTest::Shell(const std::string& command)
{
    return std::system(("DISPLAY=" + server.name() + " " + command).c_str()) == 0;
}

bool X11ProgramTest::StartProgram(const std::string& commandLine, const std::string& output)
{
    const std::string pidFile = output + ".pid";
    if (!Shell(commandLine + " >" + output + " 2>&1 & echo $! >" + pidFile))
        return false;
    if (!WaitFor([&] { return !testsupport::ReadFileBytes(pidFile).empty(); }))
        return false;
    programPid = std::atoi(testsupport::ReadFileBytes(pidFile).c_str());
    programOutput = output;
    return programPid > 0;
}

bool X11ProgramTest::ProgramRunning() const
{
    if (programPid <= 0)
        return false;
    const std::string proc = "/proc/" + std::to_string(programPid);
    struct stat st {};
    return stat(proc.c_str(), &st) == 0 && testsupport::ReadFileBytes(proc + "/stat").find(") Z") == std::string::npos;
}

std::string X11ProgramTest::OutputLine(const std::string& output, const std::string& step)
{
    const std::string out = testsupport::ReadFileBytes(output);
    const size_t at = out.find(step + ": ");
    if (at == std::string::npos)
        return {};
    const size_t begin = at + step.size() + 2;
    return out.substr(begin, out.find('\n', begin) - begin);
}

bool X11ProgramTest::WaitFor(const std::function<bool()>& done, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::optional<ScreenWindow> X11ProgramTest::FindTitled(const std::string& title, Window besides)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<ScreenWindow> found;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XWindowAttributes a{};
        if (children[i] != besides &&
            XGetWindowProperty(display, children[i], name, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data && title == std::string(reinterpret_cast<char*>(data), items) &&
            XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
            found = ScreenWindow{children[i], RECT{a.x, a.y, a.x + a.width, a.y + a.height}};
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

uint32_t X11ProgramTest::ScreenPixel(int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

std::vector<uint32_t> X11ProgramTest::ScreenPixels(const RECT& r)
{
    std::vector<uint32_t> out;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), r.left, r.top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

int X11ProgramTest::CountPixels(const RECT& r, const std::function<bool(uint32_t)>& match)
{
    int n = 0;
    for (uint32_t p : ScreenPixels(r))
        n += match(p) ? 1 : 0;
    return n;
}

}  // namespace x11test
