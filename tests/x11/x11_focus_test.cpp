// Focus and stacking on X: a click activates and raises its window, the
// program's activation moves the X focus, leaving and coming back (as with
// Alt+Tab) deactivates, reactivates and takes the keys afresh, pop-ups shown
// without activation never take the keyboard, and the capture grabs the
// pointer so that a click anywhere reaches it; a window activated before it
// is shown takes the keyboard once shown.
// Modal and owned windows without a window manager: the owner of a modal
// window takes no input while it runs (a click on it brings the modal
// window up), owned windows (a dialog, a floating tool window) stay above
// their owner however it is raised, and a message box asked without an
// owner belongs to the active window.
#include "platform/window/msgboxwnd.h"
#include "x11_fixture.h"

#include <X11/Xatom.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace x11test;

std::vector<Logged> g_focusLog;

LRESULT CALLBACK ColourProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    g_focusLog.push_back({h, m, w, l});
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongA(h, GWL_USERDATA)));
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    }
    return DefWindowProcA(h, m, w, l);
}

class X11FocusTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        RegisterClassOnce("X11FocusColour", ColourProc);
        g_focusLog.clear();
    }
    void TearDown() override
    {
        for (HWND h : made_)
            if (IsWindow(h))
                DestroyWindow(h);
        Settle();
        g_focusLog.clear();
    }
    HWND Make(DWORD style, RECT r, COLORREF colour, HWND owner = nullptr, DWORD exStyle = 0)
    {
        HWND h = CreateWindowExA(exStyle, "X11FocusColour", "", style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, owner, nullptr, nullptr, nullptr);
        SetWindowLongA(h, GWL_USERDATA, static_cast<LONG_PTR>(colour));
        made_.push_back(h);
        return h;
    }
    static Window XFocus()
    {
        Window w = 0;
        int revert;
        XGetInputFocus(Probe(), &w, &revert);
        return w;
    }
    static bool Got(HWND h, UINT msg, WPARAM wParam)
    {
        for (const auto& l : g_focusLog)
            if (l.hwnd == h && l.msg == msg && LOWORD(l.wParam) == wParam)
                return true;
        return false;
    }
    static bool GotAny(HWND h, UINT msg)
    {
        for (const auto& l : g_focusLog)
            if (l.hwnd == h && l.msg == msg)
                return true;
        return false;
    }
    std::vector<HWND> made_;
};

TEST_F(X11FocusTest, ClickActivatesAndRaisesItsWindow)
{
    const DWORD kStyle = WS_POPUP | WS_BORDER | WS_VISIBLE;
    HWND a = Make(kStyle, {50, 50, 250, 200}, RGB(200, 0, 0));
    HWND b = Make(kStyle, {150, 100, 350, 250}, RGB(0, 0, 200));
    Settle();
    POINT overlap{200, 150};
    ASSERT_TRUE(PumpUntil([&] { return XFocus() == X11WindowOf(b); }));
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(ScreenPixel(overlap), 0x0000C8u);
    g_focusLog.clear();
    ASSERT_TRUE(Shell("xdotool mousemove 80 80 click 1"));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == a && XFocus() == X11WindowOf(a); }));
    EXPECT_TRUE(Got(a, WM_ACTIVATE, WA_ACTIVE));
    EXPECT_TRUE(Got(b, WM_ACTIVATE, WA_INACTIVE));
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(overlap) == 0xC80000u; }));  // raised
    // The program's own activation raises and focuses the X window too.
    SetActiveWindow(b);
    EXPECT_TRUE(PumpUntil([&] { return XFocus() == X11WindowOf(b) && ScreenPixel(overlap) == 0x0000C8u; }));
    BringWindowToTop(a);
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(overlap) == 0xC80000u; }));
}

// Leaving for another program (as with Alt+Tab) deactivates the program;
// coming back activates it again with the keys as they are then, so that
// an Alt released elsewhere is not held down.
TEST_F(X11FocusTest, LeavingAndComingBackDeactivatesReactivatesAndTakesTheKeysAfresh)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, {50, 50, 250, 200}, RGB(0, 120, 0));
    SetFocus(w);
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return XFocus() == X11WindowOf(w); }));
    ASSERT_TRUE(Shell("xdotool keydown alt"));
    ASSERT_TRUE(PumpUntil([&] { return (GetKeyState(VK_MENU) & 0x8000) != 0; }));
    // Another program's window takes the keyboard; Alt is released there.
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    Window other = XCreateWindow(Probe(), DefaultRootWindow(Probe()), 400, 300, 100, 100, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect, &attrs);
    XMapRaised(Probe(), other);
    XSync(Probe(), False);
    g_focusLog.clear();
    XSetInputFocus(Probe(), other, RevertToParent, CurrentTime);
    XSync(Probe(), False);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == nullptr; }));
    EXPECT_TRUE(Got(w, WM_ACTIVATE, WA_INACTIVE));
    EXPECT_TRUE(Got(w, WM_ACTIVATEAPP, FALSE));
    EXPECT_TRUE(Got(w, WM_KILLFOCUS, 0));
    ASSERT_TRUE(Shell("xdotool keyup alt"));
    // Back to the program.
    g_focusLog.clear();
    XSetInputFocus(Probe(), X11WindowOf(w), RevertToParent, CurrentTime);
    XSync(Probe(), False);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == w; }));
    EXPECT_TRUE(Got(w, WM_ACTIVATEAPP, TRUE));
    EXPECT_TRUE(Got(w, WM_SETFOCUS, 0));
    EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
    // Typing is plain typing again, not system keys.
    g_focusLog.clear();
    ASSERT_TRUE(Shell("xdotool key a"));
    ASSERT_TRUE(PumpUntil([&] { return Got(w, WM_CHAR, 'a'); }));
    EXPECT_FALSE(Got(w, WM_SYSCHAR, 'a'));
    XDestroyWindow(Probe(), other);
    XSync(Probe(), False);
}

// Another program takes the keyboard and later gives it back (xdotool's
// windowfocus) while the program, inactive, sends the display nothing at
// all (its window draws nothing on deactivation): the window is active
// again and typing makes characters.
TEST_F(X11FocusTest, TypingGoesOnWhenAnotherProgramGivesTheFocusBack)
{
    RegisterClassOnce("X11FocusQuiet", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        g_focusLog.push_back({h, m, w, l});
        switch (m) {
        case WM_NCACTIVATE: return TRUE;  // nothing drawn
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: ValidateRect(h, nullptr); return 0;
        }
        return DefWindowProcA(h, m, w, l);
    });
    HWND w = CreateWindowExA(0, "X11FocusQuiet", "", WS_POPUP | WS_VISIBLE, 60, 60, 200, 120, nullptr, nullptr, nullptr,
                             nullptr);
    made_.push_back(w);
    SetFocus(w);
    ASSERT_TRUE(PumpUntil([&] { return XFocus() == X11WindowOf(w) && GetActiveWindow() == w; }));
    // Waits by pumping messages alone: the program makes no request of the
    // display of its own meanwhile.
    auto quietlyUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            Pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    Window other = XCreateWindow(Probe(), DefaultRootWindow(Probe()), 400, 300, 100, 100, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect, &attrs);
    XMapRaised(Probe(), other);
    XSetInputFocus(Probe(), other, RevertToParent, CurrentTime);
    XSync(Probe(), False);
    ASSERT_TRUE(quietlyUntil([] { return GetActiveWindow() == nullptr; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Pump();
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(X11WindowOf(w))));
    EXPECT_TRUE(quietlyUntil([&] { return GetActiveWindow() == w; }));
    g_focusLog.clear();
    ASSERT_TRUE(Shell("xdotool type --delay 30 abc"));
    EXPECT_TRUE(PumpUntil([&] { return Got(w, WM_CHAR, 'c'); }));
    EXPECT_TRUE(Got(w, WM_CHAR, 'a'));
    XDestroyWindow(Probe(), other);
    XSync(Probe(), False);
}

// A tip or a drop-down list shown without activation never takes the
// keyboard, and when it goes the keyboard stays where it was.
TEST_F(X11FocusTest, PopupsShownWithoutActivationNeverTakeTheKeyboard)
{
    HWND owner = Make(WS_POPUP | WS_VISIBLE, {50, 50, 350, 250}, RGB(0, 120, 0));
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return XFocus() == X11WindowOf(owner); }));
    HWND tip = Make(WS_POPUP | WS_BORDER, {100, 100, 220, 130}, RGB(255, 255, 200), owner);
    ShowWindow(tip, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(Shell("xdotool mousemove 150 115"));  // the pointer over it
    Settle();
    EXPECT_EQ(XFocus(), X11WindowOf(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    XWMHints* hints = XGetWMHints(Probe(), X11WindowOf(tip));
    ASSERT_NE(hints, nullptr);
    EXPECT_FALSE(hints->input);
    XFree(hints);
    ShowWindow(tip, SW_HIDE);
    Settle();
    EXPECT_EQ(XFocus(), X11WindowOf(owner));
    // An owned dialog that had the keyboard gives it back when it goes.
    HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, {120, 120, 300, 220}, RGB(200, 200, 200), owner);
    ASSERT_TRUE(PumpUntil([&] { return XFocus() == X11WindowOf(dialog); }));
    DestroyWindow(dialog);
    ASSERT_TRUE(PumpUntil([&] { return XFocus() == X11WindowOf(owner); }));
}

// A window activated while still hidden (as a modal dialog is before it
// shows) takes the keyboard when it is shown, wherever the pointer is.
TEST_F(X11FocusTest, AWindowActivatedBeforeItIsShownTakesTheKeyboardOnceShown)
{
    ASSERT_TRUE(Shell("xdotool mousemove 5 5"));
    HWND w = Make(WS_POPUP | WS_CAPTION, {200, 200, 400, 300}, RGB(0, 0, 160));
    SetActiveWindow(w);
    SetFocus(w);
    ASSERT_EQ(GetActiveWindow(), w);
    g_focusLog.clear();
    ShowWindow(w, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return XFocus() == X11WindowOf(w); }));
    ASSERT_TRUE(Shell("xdotool key a"));
    EXPECT_TRUE(PumpUntil([&] { return Got(w, WM_CHAR, 'a'); }));
}

// While a window holds the capture (a menu, a drop-down list), a click
// outside every window of the program still reaches it, so it can close.
TEST_F(X11FocusTest, TheCaptureGrabsThePointer)
{
    HWND owner = Make(WS_POPUP | WS_VISIBLE, {50, 50, 250, 200}, RGB(0, 120, 0));
    HWND menu = Make(WS_POPUP | WS_BORDER, {100, 100, 200, 180}, RGB(240, 240, 240), owner);
    ShowWindow(menu, SW_SHOWNOACTIVATE);
    Settle();
    SetCapture(menu);
    Settle();
    g_focusLog.clear();
    ASSERT_TRUE(Shell("xdotool mousemove 600 500 click 1"));
    ASSERT_TRUE(PumpUntil([&] { return Got(menu, WM_LBUTTONDOWN, MK_LBUTTON); }));
    for (const auto& l : g_focusLog)
        if (l.hwnd == menu && l.msg == WM_LBUTTONDOWN) {
            POINT client{600, 500};
            ScreenToClient(menu, &client);
            EXPECT_EQ(GET_X_LPARAM(l.lParam), client.x);
            EXPECT_EQ(GET_Y_LPARAM(l.lParam), client.y);
        }
    // Released, the pointer is free: another client can grab it.
    ReleaseCapture();
    Settle();
    EXPECT_EQ(XGrabPointer(Probe(), DefaultRootWindow(Probe()), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                           None, None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(Probe(), CurrentTime);
    XSync(Probe(), False);
}

// A dialog (a captioned pop-up) and a floating tool window, each owned by
// a window that is then activated and raised by the program: the owned
// window stays above it on the screen.
TEST_F(X11FocusTest, OwnedWindowsStayAboveTheirOwnerWhenItIsRaised)
{
    struct Case {
        const char* name;
        DWORD style;
        DWORD exStyle;
    };
    const Case cases[] = {
        {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0},
        {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_TOOLWINDOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND owner = Make(WS_POPUP | WS_VISIBLE, {50, 50, 450, 350}, RGB(0, 120, 0));
        Settle();
        HWND owned = Make(c.style, {300, 200, 500, 330}, RGB(200, 0, 0), owner, c.exStyle);
        ShowWindow(owned, SW_SHOWNA);
        Settle();
        const POINT overlap{420, 320};
        ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(overlap) == 0xC80000u; }));
        // The owner activated and brought to the top by the program.
        SetActiveWindow(owner);
        BringWindowToTop(owner);
        Settle();
        EXPECT_EQ(GetWindow(owner, GW_HWNDPREV), owned);
        EXPECT_EQ(ScreenPixel(overlap), 0xC80000u);
        // Lowered below its owner by the program, it goes back above it.
        SetWindowPos(owned, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Settle();
        EXPECT_EQ(GetWindow(owner, GW_HWNDPREV), owned);
        EXPECT_EQ(ScreenPixel(overlap), 0xC80000u);
        DestroyWindow(owned);
        DestroyWindow(owner);
        Settle();
    }
}

// While a modal window runs, its owner (disabled) and the owner's enabled
// children take no click; the click brings the modal window up again, and
// the owner's close request from the display brings it up too.
TEST_F(X11FocusTest, TheOwnerOfAModalWindowTakesNoInputAndBringsItUp)
{
    HWND owner = Make(WS_POPUP | WS_VISIBLE, {50, 50, 450, 350}, RGB(0, 120, 0));
    HWND child = Make(WS_CHILD | WS_VISIBLE, {20, 20, 200, 150}, RGB(0, 0, 200), owner);
    Settle();
    HWND modal = Make(WS_POPUP | WS_CAPTION, {300, 200, 500, 330}, RGB(200, 0, 0), owner);
    EnableWindow(owner, FALSE);
    ShowWindow(modal, SW_SHOW);
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == modal && HasXFocus(modal); }));
    const POINT overlap{420, 320};
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(overlap) == 0xC80000u; }));
    g_focusLog.clear();
    // A double click on the owner's child, and a click on the owner itself.
    ASSERT_TRUE(Shell("xdotool mousemove 100 100 click --repeat 2 --delay 80 1 mousemove 300 100 click 1"));
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return GotAny(modal, WM_ACTIVATE) || GetActiveWindow() == modal; }));
    Settle();
    for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_MOUSEACTIVATE}) {
        EXPECT_FALSE(GotAny(child, msg)) << msg;
        EXPECT_FALSE(GotAny(owner, msg)) << msg;
    }
    EXPECT_EQ(GetActiveWindow(), modal);
    EXPECT_EQ(ScreenPixel(overlap), 0xC80000u);
    // Another window of the program was activated meanwhile: a click on
    // the disabled owner activates the modal window again, above it.
    HWND other = Make(WS_POPUP | WS_VISIBLE, {600, 400, 700, 500}, RGB(200, 200, 0));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == other; }));
    ASSERT_TRUE(Shell("xdotool mousemove 100 100 click 1"));
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == modal && HasXFocus(modal); }));
    EXPECT_EQ(ScreenPixel(overlap), 0xC80000u);
    // The display asks the owner to close (as a window manager's close
    // box does): the owner stays, the modal window comes up.
    SetActiveWindow(other);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = X11WindowOf(owner);
    e.xclient.message_type = XInternAtom(Probe(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(Probe(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(Probe(), X11WindowOf(owner), False, NoEventMask, &e);
    XSync(Probe(), False);
    g_focusLog.clear();
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == modal; }));
    EXPECT_FALSE(GotAny(owner, WM_SYSCOMMAND));
    EXPECT_TRUE(IsWindow(owner));
    // Once the modal window is gone the owner takes clicks again.
    EnableWindow(owner, TRUE);
    DestroyWindow(modal);
    g_focusLog.clear();
    ASSERT_TRUE(Shell("xdotool mousemove 100 100 click 1"));
    EXPECT_TRUE(PumpUntil([&] { return GotAny(child, WM_LBUTTONDOWN); }));
}

// A message box asked without an owner while a window is active is owned
// by that window: the window manager's hint names it, and the window is
// disabled while the box runs.
TEST_F(X11FocusTest, AMessageBoxWithoutAnOwnerBelongsToTheActiveWindow)
{
    HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, {100, 100, 500, 400}, RGB(0, 0, 200));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == dialog && HasXFocus(dialog); }));
    UseWindowMessageBoxes();
    static HWND s_dialog;
    static Window s_transientFor;
    static bool s_disabled;
    s_dialog = dialog;
    s_transientFor = 0;
    s_disabled = false;
    // Inspected from a timer while the box runs, then answered with Esc.
    SetTimer(dialog, 7, 200, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND box = GetActiveWindow();
        if (!box || box == s_dialog)
            return;
        KillTimer(s_dialog, 7);
        X11Sync();
        s_disabled = !IsWindowEnabled(s_dialog);
        Window parent = 0;
        if (XGetTransientForHint(Probe(), X11WindowOf(box), &parent))
            s_transientFor = parent;
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    });
    const int answer = MessageBoxA(nullptr, "Сохранить внесенные изменения?", "Ввод текста", MB_YESNOCANCEL);
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(s_transientFor, X11WindowOf(dialog));
    EXPECT_TRUE(s_disabled);
    EXPECT_TRUE(IsWindowEnabled(dialog));
}

}  // namespace
