// The X11 display on a private Xvfb server: a frame with three painted
// child windows is shown, xdotool clicks, turns the wheels, presses keys,
// moves and sizes it, and the screen is compared with the windows' own
// rendering.
#include "x11_fixture.h"

#include "platform/kernel/codepage.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace x11test;

std::vector<Logged> g_log;
// Called as a window's WM_PAINT begins, when set.
std::function<void(HWND)> g_beforePaint;

LRESULT CALLBACK PaneProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    g_log.push_back({h, m, w, l});
    switch (m) {
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills everything
    case WM_PAINT: {
        if (g_beforePaint)
            g_beforePaint(h);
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

class X11DisplayTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        RegisterClassOnce("X11TestPane", PaneProc);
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
    static const Logged* Find(HWND h, UINT msg)
    {
        for (const auto& l : g_log)
            if (l.hwnd == h && l.msg == msg)
                return &l;
        return nullptr;
    }
    // The frame's client area on the screen.
    RECT ClientOnScreen() const
    {
        RECT c;
        GetClientRect(frame_, &c);
        MapWindowPoints(frame_, nullptr, reinterpret_cast<POINT*>(&c), 2);
        return c;
    }
    // The frame's whole window on the screen.
    RECT WindowOnScreen() const
    {
        RECT w;
        GetWindowRect(frame_, &w);
        return w;
    }

    HWND frame_ = nullptr;
};

// No window manager runs here to frame an overlapped window: its X window
// is the whole window, and the frame and caption on the screen are the
// ones the window draws itself. The X window names where its client area
// lies in it, so that a tool pointing at the client area finds it.
TEST_F(X11DisplayTest, ScreenShowsTheWindowsAsTheyRender)
{
    ASSERT_NE(X11WindowOf(frame_), 0u);
    const RECT c = ClientOnScreen(), w = WindowOnScreen();
    RECT x = XGeometry(X11WindowOf(frame_));
    EXPECT_TRUE(EqualRect(&w, &x)) << x.left << "," << x.top << " " << x.right << "," << x.bottom;
    EXPECT_EQ(DifferingPixels(frame_, false), 0);
    // The panes' colours at their screen places, and the frame's around them.
    for (const auto& p : kPanes) {
        POINT corner{3, 3};
        ClientToScreen(Pane(p.id), &corner);
        EXPECT_EQ(ScreenPixel(corner), Rgb(p.color)) << p.id;
    }
    POINT between{160, 40};
    ClientToScreen(frame_, &between);
    EXPECT_EQ(ScreenPixel(between), Rgb(kFrameColor));
    // The caption above the client area shows in the active caption's blue
    // (the window was shown active); outside the window the screen is
    // untouched.
    const uint32_t caption = ScreenPixel(POINT{c.left + 60, w.top + GetSystemMetrics(SM_CYFRAME) + 2});
    EXPECT_GT(static_cast<int>(caption & 0xFF), static_cast<int>(caption >> 16) + 30) << std::hex << caption;
    EXPECT_NE(ScreenPixel(POINT{c.left - 2, c.top + 10}), Rgb(kFrameColor));
    EXPECT_EQ(ScreenPixel(POINT{w.left - 2, w.top + 10}), 0u);
    EXPECT_EQ(ScreenPixel(POINT{w.right + 5, w.bottom - 10}), 0u);
    // The published client area (no menu bar here) in X window coordinates.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(Probe(), X11WindowOf(frame_), XInternAtom(Probe(), "_TAVRO_FRAMED_AREA", False), 0, 4,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 4u);
    const long* area = reinterpret_cast<const long*>(data);
    EXPECT_EQ(area[0], c.left - w.left);
    EXPECT_EQ(area[1], c.top - w.top);
    EXPECT_EQ(area[2], c.right - c.left);
    EXPECT_EQ(area[3], c.bottom - c.top);
    XFree(data);
}

TEST_F(X11DisplayTest, PopupsShowTheirOwnFrameAndCaption)
{
    HWND dialog = CreateWindowExA(0, "X11TestPane", "Диалог", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 500, 60,
                                  200, 120, frame_, nullptr, nullptr, nullptr);
    HWND tip = CreateWindowExA(0, "X11TestPane", "", WS_POPUP | WS_BORDER, 500, 300, 80, 20, frame_, nullptr, nullptr,
                               nullptr);
    ShowWindow(tip, SW_SHOWNOACTIVATE);
    Settle();
    RECT r;
    GetWindowRect(dialog, &r);
    RECT x = XGeometry(X11WindowOf(dialog));
    EXPECT_TRUE(EqualRect(&r, &x));
    EXPECT_EQ(DifferingPixels(dialog, false), 0);
    // The caption's first pixels are the active caption's colour.
    uint32_t caption = ScreenPixel(POINT{r.left + 5, r.top + GetSystemMetrics(SM_CYDLGFRAME) + 3});
    EXPECT_NEAR(static_cast<int>(caption & 0xFF), GetBValue(GetSysColor(COLOR_ACTIVECAPTION)), 2);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Atom motif = XInternAtom(Probe(), "_MOTIF_WM_HINTS", False);
    ASSERT_EQ(XGetWindowProperty(Probe(), X11WindowOf(dialog), motif, 0, 5, False, motif, &type, &format, &count,
                                 &after, &data),
              Success);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[2], 0);  // no decorations
    XFree(data);
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(Probe(), X11WindowOf(tip), &attrs));
    EXPECT_TRUE(attrs.override_redirect);
    ASSERT_TRUE(XGetWindowAttributes(Probe(), X11WindowOf(dialog), &attrs));
    EXPECT_FALSE(attrs.override_redirect);
    DestroyWindow(tip);
    DestroyWindow(dialog);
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
        ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(screen) + " click " + std::to_string(c.button)));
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

TEST_F(X11DisplayTest, WheelTurnsAndTiltsReachTheFocusWindow)
{
    HWND pane = Pane(3);
    SetFocus(pane);
    POINT screen{20, 20};
    ClientToScreen(pane, &screen);
    struct Case {
        int button;
        UINT msg;
        int delta;
    };
    for (const Case c : {Case{4, WM_MOUSEWHEEL, WHEEL_DELTA}, Case{5, WM_MOUSEWHEEL, -WHEEL_DELTA},
                         Case{6, WM_MOUSEHWHEEL, -WHEEL_DELTA}, Case{7, WM_MOUSEHWHEEL, WHEEL_DELTA}}) {
        SCOPED_TRACE(c.button);
        g_log.clear();
        ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(screen) + " click " + std::to_string(c.button)));
        ASSERT_TRUE(PumpUntil([&] { return Find(pane, c.msg) != nullptr; }));
        const Logged* wheel = Find(pane, c.msg);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wParam), c.delta);
        EXPECT_EQ(GET_X_LPARAM(wheel->lParam), screen.x);  // the wheel's point is a screen point
        EXPECT_EQ(GET_Y_LPARAM(wheel->lParam), screen.y);
    }
}

TEST_F(X11DisplayTest, FunctionKeysArriveAsVirtualKeysWithoutCharacters)
{
    HWND pane = Pane(3);
    SetFocus(pane);
    POINT screen{20, 20};
    ClientToScreen(pane, &screen);
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(screen)));
    struct Case {
        const char* key;
        UINT vk;
    };
    const Case cases[] = {{"F5", VK_F5}, {"Left", VK_LEFT}, {"Delete", VK_DELETE}, {"Next", VK_NEXT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        g_log.clear();
        ASSERT_TRUE(Shell(std::string("xdotool key ") + c.key));
        ASSERT_TRUE(PumpUntil([&] { return Find(pane, WM_KEYUP) != nullptr; }));
        const Logged* down = Find(pane, WM_KEYDOWN);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->wParam, c.vk);
        EXPECT_EQ(Find(pane, WM_CHAR), nullptr);
    }
}

TEST_F(X11DisplayTest, MovesAndSizesGoBothWays)
{
    // The program moves the window: the X window (the whole window) follows.
    SetWindowPos(frame_, nullptr, 100, 80, 360, 260, SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    RECT x = XGeometry(X11WindowOf(frame_));
    RECT expected = WindowOnScreen();
    EXPECT_TRUE(EqualRect(&x, &expected)) << x.left << "," << x.top << " " << x.right << "," << x.bottom;

    // The X window is moved and sized from outside: the window follows.
    std::string id = std::to_string(X11WindowOf(frame_));
    g_log.clear();
    ASSERT_TRUE(Shell("xdotool windowmove --sync " + id + " 60 50"));
    ASSERT_TRUE(PumpUntil([&] { return WindowOnScreen().left == 60 && WindowOnScreen().top == 50; }));
    EXPECT_NE(Find(frame_, WM_MOVE), nullptr);
    g_log.clear();
    ASSERT_TRUE(Shell("xdotool windowsize --sync " + id + " 300 220"));
    ASSERT_TRUE(PumpUntil([&] {
        RECT w = WindowOnScreen();
        return w.right - w.left == 300 && w.bottom - w.top == 220;
    }));
    const Logged* size = Find(frame_, WM_SIZE);
    ASSERT_NE(size, nullptr);
    RECT client;
    GetClientRect(frame_, &client);
    EXPECT_EQ(LOWORD(size->lParam), client.right);
    EXPECT_EQ(HIWORD(size->lParam), client.bottom);
    EXPECT_LT(client.right, 300);
    EXPECT_EQ(WindowOnScreen().left, 60);

    // The resized window is painted anew at its new place, frame and all.
    Settle();
    EXPECT_EQ(DifferingPixels(frame_, false), 0);
}

// Moves made faster than the server's answers come back: the answers of
// places the window has left since do not move it back there.
TEST_F(X11DisplayTest, QuickMovesEndWhereTheProgramPutTheWindowLast)
{
    for (int i = 0; i < 6; ++i)
        SetWindowPos(frame_, nullptr, 60 + 10 * i, 50 + 5 * i, 300 + 20 * i, 200 + 15 * i,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT placed = WindowOnScreen();
    Settle();
    Settle();
    RECT now = WindowOnScreen();
    EXPECT_TRUE(EqualRect(&now, &placed)) << now.left << "," << now.top << " " << now.right << "," << now.bottom;
    // And it stays there: no answer is left to move it again.
    g_log.clear();
    Settle();
    EXPECT_EQ(Find(frame_, WM_SIZE), nullptr);
    EXPECT_EQ(Find(frame_, WM_MOVE), nullptr);
    RECT x = XGeometry(X11WindowOf(frame_));
    EXPECT_TRUE(EqualRect(&x, &placed)) << x.left << "," << x.top << " " << x.right << "," << x.bottom;
}

// What another program's window covered is shown again from the window's
// picture, without the program painting it.
TEST_F(X11DisplayTest, UncoveredPartsAreShownAgain)
{
    POINT at{0, 0};
    ClientToScreen(Pane(1), &at);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = WhitePixel(Probe(), DefaultScreen(Probe()));
    Window cover = XCreateWindow(Probe(), DefaultRootWindow(Probe()), at.x - 5, at.y - 5, 60, 40, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(Probe(), cover);
    XSync(Probe(), False);
    Settle();
    EXPECT_EQ(ScreenPixel(POINT{at.x + 3, at.y + 3}), 0xFFFFFFu);
    g_log.clear();
    XDestroyWindow(Probe(), cover);
    XSync(Probe(), False);
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(POINT{at.x + 3, at.y + 3}) == Rgb(kPanes[0].color); }));
    EXPECT_EQ(Find(Pane(1), WM_PAINT), nullptr);
    EXPECT_EQ(DifferingPixels(frame_, true), 0);
}

// After an idle spell a frame (without WS_CLIPCHILDREN) and its panes are
// painted again: the frame's paint covers the panes, and the screen shows
// it only when the panes have painted too, never the panes erased.
TEST_F(X11DisplayTest, APaintIsShownWhenItsWindowsChildrenHavePaintedToo)
{
    ASSERT_EQ(GetWindowLongA(frame_, GWL_STYLE) & WS_CLIPCHILDREN, 0);
    POINT corner{3, 3};
    ClientToScreen(Pane(1), &corner);
    ASSERT_EQ(ScreenPixel(corner), Rgb(kPanes[0].color));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // an idle spell
    bool erasedShown = false;
    g_beforePaint = [&](HWND h) {
        if (h != Pane(1))
            return;
        // The frame has painted over the pane: give the server time to show
        // it, were it sent.
        for (int i = 0; i < 10 && !erasedShown; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            erasedShown = ScreenPixel(corner) == Rgb(kFrameColor);
        }
    };
    RedrawWindow(frame_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    Pump();  // the paints, straight after the idle spell
    g_beforePaint = nullptr;
    Settle();
    ASSERT_NE(Find(Pane(1), WM_PAINT), nullptr);
    EXPECT_FALSE(erasedShown);
    EXPECT_EQ(ScreenPixel(corner), Rgb(kPanes[0].color));
    EXPECT_EQ(DifferingPixels(frame_, true), 0);
}

TEST_F(X11DisplayTest, TitleFollowsTheWindowText)
{
    auto title = [&] {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(Probe(), X11WindowOf(frame_), XInternAtom(Probe(), "_NET_WM_NAME", False), 0, 1024,
                               False, XInternAtom(Probe(), "UTF8_STRING", False), &type, &format, &count, &after,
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
    ev.xclient.message_type = XInternAtom(Probe(), "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(Probe(), "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(Probe(), xid, False, NoEventMask, &ev);
    XSync(Probe(), False);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(frame_); }));
    EXPECT_NE(Find(frame_, WM_CLOSE), nullptr);
    EXPECT_EQ(X11WindowOf(frame_), 0u);
    XWindowAttributes attrs;
    Settle();
    EXPECT_EQ(XGetWindowAttributes(Probe(), xid, &attrs), 0);  // the X window is gone
}

// Events the server sent for a window that is destroyed before its thread
// takes them are dropped.
TEST_F(X11DisplayTest, EventsOfAWindowDestroyedMeanwhileAreDropped)
{
    HWND popup = CreateWindowExA(0, "X11TestPane", "", WS_POPUP | WS_VISIBLE, 500, 300, 120, 80, nullptr, nullptr,
                                 nullptr, nullptr);
    SetWindowLongA(popup, GWL_USERDATA, static_cast<LONG_PTR>(RGB(10, 10, 10)));
    Settle();
    std::string id = std::to_string(X11WindowOf(popup));
    ASSERT_TRUE(Shell("xdotool windowmove --sync " + id + " 520 320 mousemove 540 340 click 1 key a"));
    X11Sync();  // read by the display; their work waits for this thread
    DestroyWindow(popup);
    g_log.clear();
    Pump();
    for (const auto& l : g_log)
        EXPECT_NE(l.hwnd, popup) << l.msg;
    EXPECT_FALSE(IsWindow(popup));
}

// The cursor the program sets is the one the server shows: the standard
// shapes come from the cursor font, others from their bitmaps, and none at
// all while ShowCursor hides it.
TEST_F(X11DisplayTest, TheProgramsCursorIsShown)
{
    POINT at{30, 30};
    ClientToScreen(Pane(3), &at);
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(at)));
    Settle();
    auto shown = [] {
        XFixesCursorImage* image = XFixesGetCursorImage(Probe());
        std::pair<int, int> size{image ? image->width : 0, image ? image->xhot * 100 + image->yhot : 0};
        if (image)
            XFree(image);
        return size;
    };
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    Settle();
    auto arrow = shown();
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    Settle();
    auto beam = shown();
    EXPECT_NE(beam, arrow);
    WORD andPlane[32], xorPlane[32];
    for (int y = 0; y < 32; ++y) {
        andPlane[y] = 0;
        xorPlane[y] = 0;
    }
    HCURSOR square = CreateCursor(nullptr, 7, 9, 16, 32, andPlane, xorPlane);
    SetCursor(square);
    Settle();
    EXPECT_EQ(shown(), std::make_pair(16, 709));
    ShowCursor(FALSE);
    Settle();
    EXPECT_NE(shown(), std::make_pair(16, 709));
    ShowCursor(TRUE);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    DestroyCursor(square);
    Settle();
}

}  // namespace

// A placement maximises the X window and gives it back its normal size.
TEST_F(X11DisplayTest, PlacementMaximisesAndRestoresTheXWindow)
{
    SetWindowPos(frame_, nullptr, 70, 60, 320, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    WINDOWPLACEMENT p{};
    ASSERT_TRUE(GetWindowPlacement(frame_, &p));
    p.showCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(SetWindowPlacement(frame_, &p));
    Settle();
    ASSERT_TRUE(PumpUntil([&] {
        RECT x = XGeometry(X11WindowOf(frame_));
        return x.right - x.left > 320 + 100;
    }));
    EXPECT_TRUE(IsZoomed(frame_));
    ShowWindow(frame_, SW_RESTORE);
    Settle();
    ASSERT_TRUE(PumpUntil([&] {
        RECT x = XGeometry(X11WindowOf(frame_)), w = WindowOnScreen();
        return EqualRect(&x, &w) && w.left >= 70;
    }));
    RECT w{};
    GetWindowRect(frame_, &w);
    EXPECT_EQ(w.left, 70);
    EXPECT_EQ(w.right - w.left, 320);
}
