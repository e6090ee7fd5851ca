// The X11 display on a private Xvfb server: a frame with three painted
// child windows is shown, xdotool clicks, types, moves and sizes it, and
// screenshots are compared with the windows' own rendering; xclip copies and
// pastes through the CLIPBOARD selection. The tests skip when Xvfb or a tool
// they use is not installed.
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11display.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// An Xvfb server on a display number it picks itself (-displayfd), so that
// several runs on one machine never collide.
class XServer {
public:
    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            // The server goes with the test program, even when it crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-br",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // The server writes its display number once it accepts clients.
        while (poll(&p, 1, 20000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return false;
        }
        name_ = ":" + number;
        return true;
    }
    void Stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Logged> g_log;

LRESULT CALLBACK PaneProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    g_log.push_back({h, m, w, l});
    switch (m) {
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills everything
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT client;
        GetClientRect(h, &client);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongA(h, GWL_USERDATA)));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        char text[64];
        GetWindowTextA(h, text, sizeof text);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextA(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(h, &ps);
        return 0;
    }
    }
    return DefWindowProcA(h, m, w, l);
}

struct Pane {
    int id;
    RECT rect;  // in the frame's client area
    COLORREF color;
    const char* text;
};
const Pane kPanes[] = {
    {1, {10, 10, 150, 70}, RGB(200, 40, 40), "Один"},
    {2, {170, 10, 330, 70}, RGB(40, 160, 60), "Два"},
    {3, {10, 90, 330, 200}, RGB(40, 60, 200), "Три"},
};
const COLORREF kFrameColor = RGB(180, 180, 170);

class X11DisplayTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!OnPath(tool)) {
                skip_ = std::string(tool) + " is not installed";
                return;
            }
        server_ = new XServer;
        if (!server_->Start()) {
            skip_ = "Xvfb did not start";
            return;
        }
        setenv("DISPLAY", server_->name().c_str(), 1);
        probe_ = XOpenDisplay(server_->name().c_str());
        if (!probe_ || !UseX11Display(server_->name().c_str())) {
            skip_ = "the X display cannot be opened";
            return;
        }
        WNDCLASSA wc{};
        wc.lpfnWndProc = PaneProc;
        wc.lpszClassName = "X11TestPane";
        RegisterClassA(&wc);
    }
    static void TearDownTestSuite()
    {
        CloseX11Display();
        if (probe_)
            XCloseDisplay(probe_);
        probe_ = nullptr;
        if (server_)
            server_->Stop();
        delete server_;
        server_ = nullptr;
    }

protected:
    void SetUp() override
    {
        if (!skip_.empty())
            GTEST_SKIP() << skip_;
        LoadKeyboardLayoutA("00000409", KLF_ACTIVATE);
        frame_ = CreateWindowExA(0, "X11TestPane", "Окно", WS_OVERLAPPEDWINDOW, 40, 30, 420, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        SetWindowLongA(frame_, GWL_USERDATA, static_cast<LONG_PTR>(kFrameColor));
        for (const auto& p : kPanes) {
            HWND h = CreateWindowExA(0, "X11TestPane", p.text, WS_CHILD | WS_VISIBLE, p.rect.left, p.rect.top,
                                     p.rect.right - p.rect.left, p.rect.bottom - p.rect.top, frame_,
                                     reinterpret_cast<HMENU>(static_cast<intptr_t>(p.id)), nullptr, nullptr);
            ASSERT_NE(h, nullptr);
            SetWindowLongA(h, GWL_USERDATA, static_cast<LONG_PTR>(p.color));
        }
        ShowWindow(frame_, SW_SHOW);
        UpdateWindow(frame_);
        Settle();
        g_log.clear();
    }
    void TearDown() override
    {
        if (frame_ && IsWindow(frame_))
            DestroyWindow(frame_);
        Settle();
        g_log.clear();
    }

    HWND Pane(int id) const { return GetDlgItem(frame_, id); }

    static void Pump()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Lets every event the server has for us arrive and be handled.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            X11Sync();
            Pump();
        }
    }
    // Events made by another client (xdotool) reach the server on their
    // own connection: wait for their effect, for as long as it takes.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            Settle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
    static const Logged* Find(HWND h, UINT msg)
    {
        for (const auto& l : g_log)
            if (l.hwnd == h && l.msg == msg)
                return &l;
        return nullptr;
    }
    // Where the frame's X window really is on the screen.
    static POINT XPosition(HWND h)
    {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(probe_, X11WindowOf(h), DefaultRootWindow(probe_), 0, 0, &x, &y, &child);
        return POINT{x, y};
    }
    static RECT XGeometry(HWND h)
    {
        Window root;
        int x, y;
        unsigned int w, hgt, border, depth;
        XGetGeometry(probe_, X11WindowOf(h), &root, &x, &y, &w, &hgt, &border, &depth);
        POINT at = XPosition(h);
        return RECT{at.x, at.y, at.x + static_cast<LONG>(w), at.y + static_cast<LONG>(hgt)};
    }
    // A screenshot of the whole screen, taken by ImageMagick from outside.
    static cairo_surface_t* Screenshot()
    {
        std::string path = ::testing::TempDir() + "x11_screen_" + std::to_string(getpid()) + ".png";
        if (!Run("import -window root png:" + path))
            return nullptr;
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        std::remove(path.c_str());
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return nullptr;
        }
        return s;
    }
    static uint32_t Pixel(cairo_surface_t* s, int x, int y)
    {
        cairo_surface_flush(s);
        auto* row = cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    static uint32_t Rgb(COLORREF c)
    {
        return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }
    // Pixels of the window's rendering that differ on the screen, with the
    // window where the X server has put it.
    static int DifferingPixels(HWND h, cairo_surface_t* screen)
    {
        cairo_surface_t* own = GetWindowSurface(h);
        POINT at = XPosition(h);
        int w = cairo_image_surface_get_width(own), ht = cairo_image_surface_get_height(own);
        int differ = 0;
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x)
                if (Pixel(own, x, y) != Pixel(screen, at.x + x, at.y + y))
                    ++differ;
        return differ;
    }

    static inline std::string skip_;
    static inline XServer* server_ = nullptr;
    static inline Display* probe_ = nullptr;
    HWND frame_ = nullptr;
};

TEST_F(X11DisplayTest, ScreenShowsTheWindowsAsTheyRender)
{
    ASSERT_NE(X11WindowOf(frame_), 0u);
    RECT r;
    GetWindowRect(frame_, &r);
    RECT x = XGeometry(frame_);
    EXPECT_TRUE(EqualRect(&r, &x)) << x.left << "," << x.top << " " << x.right << "," << x.bottom;
    cairo_surface_t* screen = Screenshot();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(DifferingPixels(frame_, screen), 0);
    // The panes' colours at their screen places, and the frame's around them.
    for (const auto& p : kPanes) {
        POINT corner{3, 3};
        ClientToScreen(Pane(p.id), &corner);
        EXPECT_EQ(Pixel(screen, corner.x, corner.y), Rgb(p.color)) << p.id;
    }
    POINT between{160, 40};
    ClientToScreen(frame_, &between);
    EXPECT_EQ(Pixel(screen, between.x, between.y), Rgb(kFrameColor));
    // Outside the window the screen is untouched.
    EXPECT_EQ(Pixel(screen, r.left - 5, r.top + 10), 0u);
    EXPECT_EQ(Pixel(screen, r.right + 5, r.bottom - 10), 0u);
    cairo_surface_destroy(screen);
}

TEST_F(X11DisplayTest, ClicksReachTheWindowUnderThePointAtItsCoordinates)
{
    struct Case {
        int pane;  // 0: the frame itself
        POINT at;  // client coordinates
        int button;
        UINT down, up;
    };
    const Case cases[] = {
        {1, {25, 17}, 1, WM_LBUTTONDOWN, WM_LBUTTONUP},   {2, {150, 50}, 3, WM_RBUTTONDOWN, WM_RBUTTONUP},
        {3, {5, 100}, 1, WM_LBUTTONDOWN, WM_LBUTTONUP},   {0, {160, 40}, 2, WM_MBUTTONDOWN, WM_MBUTTONUP},
        {0, {400, 250}, 1, WM_LBUTTONDOWN, WM_LBUTTONUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pane " << c.pane << " at " << c.at.x << "," << c.at.y);
        HWND target = c.pane ? Pane(c.pane) : frame_;
        POINT screen = c.at;
        ClientToScreen(target, &screen);
        g_log.clear();
        ASSERT_TRUE(Run("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " click " +
                        std::to_string(c.button)));
        ASSERT_TRUE(PumpUntil([&] { return Find(target, c.up) != nullptr; }));
        const Logged* down = Find(target, c.down);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(GET_X_LPARAM(down->lParam), c.at.x);
        EXPECT_EQ(GET_Y_LPARAM(down->lParam), c.at.y);
        const Logged* move = Find(target, WM_MOUSEMOVE);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(GET_X_LPARAM(move->lParam), c.at.x);
        POINT cursor;
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, screen.x);
        EXPECT_EQ(cursor.y, screen.y);
        for (const auto& l : g_log)  // the other windows got no button
            EXPECT_FALSE(l.hwnd != target && l.msg == c.down) << l.hwnd;
    }
}

TEST_F(X11DisplayTest, WheelTurnsReachTheFocusWindow)
{
    HWND pane = Pane(3);
    SetFocus(pane);
    POINT screen{20, 20};
    ClientToScreen(pane, &screen);
    struct Case {
        int button;
        int delta;
    };
    for (const Case c : {Case{4, WHEEL_DELTA}, Case{5, -WHEEL_DELTA}}) {
        g_log.clear();
        ASSERT_TRUE(Run("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " click " +
                        std::to_string(c.button)));
        ASSERT_TRUE(PumpUntil([&] { return Find(pane, WM_MOUSEWHEEL) != nullptr; }));
        const Logged* wheel = Find(pane, WM_MOUSEWHEEL);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wParam), c.delta);
        EXPECT_EQ(GET_X_LPARAM(wheel->lParam), screen.x);  // the wheel's point is a screen point
        EXPECT_EQ(GET_Y_LPARAM(wheel->lParam), screen.y);
    }
}

TEST_F(X11DisplayTest, TypedKeysBecomeCharactersOfTheActiveLayout)
{
    HWND pane = Pane(3);
    POINT screen{20, 20};
    ClientToScreen(pane, &screen);
    // The pointer over the window gives it the X keyboard as well.
    ASSERT_TRUE(Run("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y)));
    struct Case {
        const char* layout;
        const char* keys;  // xdotool arguments
        std::string chars;
    };
    const Case cases[] = {
        {"00000409", "type 'Hello, World 1!'", "Hello, World 1!"},
        {"00000409", "key Return BackSpace Tab", "\r\b\t"},
        {"00000419", "type ghbdtn", "привет"},
        {"00000419", "type 'Vbh ,/'", "Мир б."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        LoadKeyboardLayoutA(c.layout, KLF_ACTIVATE);
        SetFocus(pane);
        g_log.clear();
        ASSERT_TRUE(Run(std::string("xdotool ") + c.keys));
        std::string typed;
        auto collect = [&] {
            typed.clear();
            for (const auto& l : g_log)
                if (l.hwnd == pane && l.msg == WM_CHAR)
                    typed += static_cast<char>(l.wParam);
            return typed.size() >= c.chars.size();
        };
        EXPECT_TRUE(PumpUntil(collect));
        EXPECT_EQ(typed, c.chars);
    }
}

TEST_F(X11DisplayTest, FunctionKeysArriveAsVirtualKeysWithoutCharacters)
{
    HWND pane = Pane(3);
    SetFocus(pane);
    struct Case {
        const char* key;
        UINT vk;
    };
    const Case cases[] = {{"F5", VK_F5}, {"Left", VK_LEFT}, {"Delete", VK_DELETE}, {"Next", VK_NEXT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        g_log.clear();
        ASSERT_TRUE(Run(std::string("xdotool key ") + c.key));
        ASSERT_TRUE(PumpUntil([&] { return Find(pane, WM_KEYUP) != nullptr; }));
        const Logged* down = Find(pane, WM_KEYDOWN);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->wParam, c.vk);
        EXPECT_EQ(Find(pane, WM_CHAR), nullptr);
    }
}

TEST_F(X11DisplayTest, MovesAndSizesGoBothWays)
{
    // The program moves the window: the X window follows.
    SetWindowPos(frame_, nullptr, 100, 80, 360, 260, SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    RECT x = XGeometry(frame_);
    RECT expected{100, 80, 460, 340};
    EXPECT_TRUE(EqualRect(&x, &expected)) << x.left << "," << x.top << " " << x.right << "," << x.bottom;

    // The X window is moved and sized from outside: the window follows.
    std::string id = std::to_string(X11WindowOf(frame_));
    g_log.clear();
    ASSERT_TRUE(Run("xdotool windowmove --sync " + id + " 60 50"));
    ASSERT_TRUE(PumpUntil([&] {
        RECT r;
        GetWindowRect(frame_, &r);
        return r.left == 60 && r.top == 50;
    }));
    EXPECT_NE(Find(frame_, WM_MOVE), nullptr);
    g_log.clear();
    ASSERT_TRUE(Run("xdotool windowsize --sync " + id + " 300 220"));
    ASSERT_TRUE(PumpUntil([&] {
        RECT r;
        GetWindowRect(frame_, &r);
        return r.right - r.left == 300 && r.bottom - r.top == 220;
    }));
    const Logged* size = Find(frame_, WM_SIZE);
    ASSERT_NE(size, nullptr);
    RECT client;
    GetClientRect(frame_, &client);
    EXPECT_EQ(LOWORD(size->lParam), client.right);
    EXPECT_EQ(HIWORD(size->lParam), client.bottom);
    RECT r;
    GetWindowRect(frame_, &r);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 50);

    // The resized window is painted anew at its new place.
    Settle();
    cairo_surface_t* screen = Screenshot();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(DifferingPixels(frame_, screen), 0);
    cairo_surface_destroy(screen);
}

TEST_F(X11DisplayTest, UncoveredPartsArePaintedAgain)
{
    // Another client's white window covers the first pane, then goes.
    POINT at{0, 0};
    ClientToScreen(Pane(1), &at);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = WhitePixel(probe_, DefaultScreen(probe_));
    Window cover = XCreateWindow(probe_, DefaultRootWindow(probe_), at.x - 5, at.y - 5, 60, 40, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(probe_, cover);
    XSync(probe_, False);
    Settle();
    g_log.clear();
    XDestroyWindow(probe_, cover);
    XSync(probe_, False);
    ASSERT_TRUE(PumpUntil([&] { return Find(Pane(1), WM_PAINT) != nullptr; }));
    EXPECT_EQ(Find(Pane(2), WM_PAINT), nullptr);  // only what was covered
    Settle();
    cairo_surface_t* screen = Screenshot();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(DifferingPixels(frame_, screen), 0);
    cairo_surface_destroy(screen);
}

TEST_F(X11DisplayTest, TitleFollowsTheWindowText)
{
    auto title = [&] {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(probe_, X11WindowOf(frame_), XInternAtom(probe_, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(probe_, "UTF8_STRING", False), &type, &format, &count, &after,
                               &data) == Success &&
            data)
            text.assign(reinterpret_cast<const char*>(data), count);
        if (data)
            XFree(data);
        return text;
    };
    EXPECT_EQ(title(), Cp1251ToUtf8("Окно"));
    SetWindowTextA(frame_, "Отчёт за май");
    Settle();
    EXPECT_EQ(title(), Cp1251ToUtf8("Отчёт за май"));
}

TEST_F(X11DisplayTest, ClosingFromTheDisplayClosesTheWindow)
{
    Window xid = X11WindowOf(frame_);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xid;
    ev.xclient.message_type = XInternAtom(probe_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(probe_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(probe_, xid, False, NoEventMask, &ev);
    XSync(probe_, False);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(frame_); }));
    EXPECT_NE(Find(frame_, WM_CLOSE), nullptr);
    EXPECT_EQ(X11WindowOf(frame_), 0u);
    XWindowAttributes attrs;
    Settle();
    EXPECT_EQ(XGetWindowAttributes(probe_, xid, &attrs), 0);  // the X window is gone
}

}  // namespace

namespace {

std::string ClipboardAnsiText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(X11DisplayTest, ClipboardTextIsPastedInOtherXPrograms)
{
    if (!OnPath("xclip"))
        GTEST_SKIP() << "xclip is not installed";
    const std::string text = "Счёт № 5\r\nитого: 100,00";
    ASSERT_TRUE(OpenClipboard(frame_));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    std::string out = ::testing::TempDir() + "x11_paste_" + std::to_string(getpid()) + ".txt";
    ASSERT_TRUE(Run("xclip -selection clipboard -o > " + out));
    // UTF-8 with the X side's line ends.
    EXPECT_EQ(ReadFile(out), Cp1251ToUtf8("Счёт № 5\nитого: 100,00"));
    std::remove(out.c_str());
}

TEST_F(X11DisplayTest, TextCopiedInAnotherXProgramReachesTheClipboard)
{
    if (!OnPath("xclip"))
        GTEST_SKIP() << "xclip is not installed";
    std::string in = ::testing::TempDir() + "x11_copy_" + std::to_string(getpid()) + ".txt";
    std::ofstream(in, std::ios::binary) << Cp1251ToUtf8("Строка один\nдва");
    ASSERT_TRUE(Run("xclip -selection clipboard -i " + in));
    const std::string expected = "Строка один\r\nдва";
    EXPECT_TRUE(PumpUntil([&] { return ClipboardAnsiText() == expected; })) << ClipboardAnsiText();
    // The display holds the selection again and gives the same text back.
    std::string out = in + ".out";
    ASSERT_TRUE(Run("xclip -selection clipboard -o > " + out));
    EXPECT_EQ(ReadFile(out), Cp1251ToUtf8("Строка один\nдва"));
    std::remove(in.c_str());
    std::remove(out.c_str());
}

}  // namespace
