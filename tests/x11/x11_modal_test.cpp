// Modal and owned windows on X without a window manager: the owner of a
// modal window takes no input while it runs (a click on it brings the
// modal window up), owned windows (a dialog, a floating tool window) stay
// above their owner however the owner is raised, and a message box asked
// without an owner belongs to the active window.
#include "platform/window/msgboxwnd.h"
#include "x11_fixture.h"

#include <X11/Xatom.h>

#include <string>
#include <vector>

namespace {

using namespace x11test;

std::vector<Logged> g_modalLog;

LRESULT CALLBACK ModalColourProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    g_modalLog.push_back({h, m, w, l});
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

class X11ModalTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        RegisterClassOnce("X11ModalColour", ModalColourProc);
        g_modalLog.clear();
    }
    void TearDown() override
    {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (IsWindow(*it))
                DestroyWindow(*it);
        Settle();
        g_modalLog.clear();
    }
    HWND Make(DWORD style, RECT r, COLORREF colour, HWND parent = nullptr, DWORD exStyle = 0)
    {
        HWND h = CreateWindowExA(exStyle, "X11ModalColour", "", style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        SetWindowLongA(h, GWL_USERDATA, static_cast<LONG_PTR>(colour));
        made_.push_back(h);
        return h;
    }
    static bool Got(HWND h, UINT msg)
    {
        for (const auto& l : g_modalLog)
            if (l.hwnd == h && l.msg == msg)
                return true;
        return false;
    }
    std::vector<HWND> made_;
};

// A dialog (a captioned pop-up) and a floating tool window, each owned by
// a window that is then activated and raised by the program: the owned
// window stays above it on the screen.
TEST_F(X11ModalTest, OwnedWindowsStayAboveTheirOwnerWhenItIsRaised)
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
TEST_F(X11ModalTest, TheOwnerOfAModalWindowTakesNoInputAndBringsItUp)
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
    g_modalLog.clear();
    // A double click on the owner's child, and a click on the owner itself.
    ASSERT_TRUE(Shell("xdotool mousemove 100 100 click --repeat 2 --delay 80 1 mousemove 300 100 click 1"));
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return Got(modal, WM_ACTIVATE) || GetActiveWindow() == modal; }));
    Settle();
    for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_MOUSEACTIVATE}) {
        EXPECT_FALSE(Got(child, msg)) << msg;
        EXPECT_FALSE(Got(owner, msg)) << msg;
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
    g_modalLog.clear();
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == modal; }));
    EXPECT_FALSE(Got(owner, WM_SYSCOMMAND));
    EXPECT_TRUE(IsWindow(owner));
    // Once the modal window is gone the owner takes clicks again.
    EnableWindow(owner, TRUE);
    DestroyWindow(modal);
    g_modalLog.clear();
    ASSERT_TRUE(Shell("xdotool mousemove 100 100 click 1"));
    EXPECT_TRUE(PumpUntil([&] { return Got(child, WM_LBUTTONDOWN); }));
}

// A message box asked without an owner while a window is active is owned
// by that window: the window manager's hint names it, and the window is
// disabled while the box runs.
TEST_F(X11ModalTest, AMessageBoxWithoutAnOwnerBelongsToTheActiveWindow)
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
