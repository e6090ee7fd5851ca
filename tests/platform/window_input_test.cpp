// Focus, activation and capture; injected mouse input, hooks and double
// clicks; moving and sizing with the mouse; carets, cursors, metrics,
// colours and the clipboard.
#include "window_test_support.h"

#include "platform/kernel/globalmem.h"

#include <cstring>

using Seq = std::vector<UINT>;

TEST_F(WindowTest, FocusMessagesNameTheOtherWindow)
{
    HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND a = Child(top, 1, {0, 0, 50, 50});
    HWND b = Child(top, 2, {60, 0, 110, 50});
    log.clear();
    EXPECT_EQ(SetFocus(a), top);
    EXPECT_EQ(SetFocus(b), a);
    std::vector<std::pair<HWND, UINT>> seen;
    for (auto& m : log)
        seen.push_back({m.hwnd, m.msg});
    std::vector<std::pair<HWND, UINT>> expected{
        {top, WM_KILLFOCUS}, {a, WM_SETFOCUS}, {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(reinterpret_cast<HWND>(log[2].wParam), b);  // kill: where the focus goes
    EXPECT_EQ(reinterpret_cast<HWND>(log[3].wParam), a);  // set: where it came from
    EXPECT_EQ(GetFocus(), b);
    // Hiding or destroying the focus window moves the focus to its parent.
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(GetFocus(), top);
    SetFocus(a);
    DestroyWindow(a);
    EXPECT_EQ(GetFocus(), top);
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x4)), nullptr);
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(WindowTest, ActivationMovesBetweenTopLevelWindows)
{
    HWND one = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND two = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), two);
    log.clear();
    EXPECT_EQ(SetActiveWindow(one), two);
    std::vector<std::pair<HWND, UINT>> seen;
    for (auto& m : log)
        if (m.msg != WM_WINDOWPOSCHANGING && m.msg != WM_WINDOWPOSCHANGED)
            seen.push_back({m.hwnd, m.msg});
    std::vector<std::pair<HWND, UINT>> expected{{two, WM_NCACTIVATE}, {two, WM_ACTIVATE},  {one, WM_NCACTIVATE},
                                                {one, WM_ACTIVATE},   {two, WM_KILLFOCUS}, {one, WM_SETFOCUS}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(LOWORD(First(two, WM_ACTIVATE)->wParam), WA_INACTIVE);
    EXPECT_EQ(reinterpret_cast<HWND>(First(one, WM_ACTIVATE)->lParam), two);
    EXPECT_EQ(GetTopWindow(nullptr), one);  // activation brings it to the top
    // Focus inside another top-level window activates that window first.
    HWND c = Child(two, 1, {0, 0, 10, 10});
    SetFocus(c);
    EXPECT_EQ(GetActiveWindow(), two);
    // Destroying the active window activates another one.
    DestroyWindow(two);
    EXPECT_EQ(GetActiveWindow(), one);
}

// A modal window stands over its disabled owner: when another window the
// owner owns goes while it is active, the activation goes to a window that
// takes input, not to the disabled owner, which would come up over the
// modal window and hide it.
TEST_F(WindowTest, DestroyingTheActiveWindowPassesOverDisabledWindows)
{
    HWND main = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND modal = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND owned = CreateWindowExA(0, kClass, "owned", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200, main, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    created.push_back(owned);
    EnableWindow(main, FALSE);
    EnableWindow(owned, FALSE);
    SetActiveWindow(owned);
    DestroyWindow(owned);
    EXPECT_EQ(GetActiveWindow(), modal);
    EXPECT_EQ(GetTopWindow(nullptr), modal);
    EnableWindow(main, TRUE);
}

TEST_F(WindowTest, CaptureTakesTheMouseAndSaysWhenItGoes)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    HWND a = Child(top, 1, {10, 10, 60, 60});
    HWND b = Child(top, 2, {100, 10, 150, 60});
    Pump();
    EXPECT_EQ(SetCapture(a), nullptr);
    log.clear();
    // Outside a, still a's, in a's client coordinates (negative too).
    InjectMouse(WM_MOUSEMOVE, POINT{5, 120});
    InjectMouse(WM_LBUTTONDOWN, POINT{120, 20});
    Pump();
    EXPECT_EQ(Messages(a), (Seq{WM_MOUSEMOVE, WM_LBUTTONDOWN}));
    EXPECT_EQ(First(a, WM_MOUSEMOVE)->lParam, MAKELPARAM(-5, 110));
    EXPECT_EQ(First(a, WM_LBUTTONDOWN)->wParam, static_cast<WPARAM>(MK_LBUTTON));
    log.clear();
    EXPECT_EQ(SetCapture(b), a);
    auto changed = First(a, WM_CAPTURECHANGED);
    ASSERT_TRUE(changed);
    EXPECT_EQ(reinterpret_cast<HWND>(changed->lParam), b);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_TRUE(First(b, WM_CAPTURECHANGED));
    EXPECT_EQ(GetCapture(), nullptr);
    // Without the capture the window under the point gets it.
    log.clear();
    InjectMouse(WM_LBUTTONUP, POINT{120, 20});
    Pump();
    EXPECT_EQ(Messages(b), (Seq{WM_LBUTTONUP}));
    EXPECT_EQ(First(b, WM_LBUTTONUP)->lParam, MAKELPARAM(20, 10));
    // A captured window that is destroyed loses the capture silently.
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, MouseRoutingHitTestsAndActivation)
{
    HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
    HWND other = Top(WS_POPUP | WS_VISIBLE, {500, 100, 600, 200});
    HWND disabled = Child(top, 3, {50, 50, 90, 90}, WS_CHILD | WS_VISIBLE | WS_DISABLED);
    EXPECT_EQ(GetActiveWindow(), other);
    log.clear();
    // A click in the client area of an inactive window activates it and
    // arrives in client coordinates; the cursor comes from the class.
    POINT client{0, 0};
    ClientToScreen(top, &client);
    InjectMouse(WM_LBUTTONDOWN, POINT{client.x + 10, client.y + 20});
    Pump();
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(First(top, WM_LBUTTONDOWN)->lParam, MAKELPARAM(10, 20));
    EXPECT_TRUE(First(top, WM_MOUSEACTIVATE));
    EXPECT_EQ(SystemCursorId(GetCursor()), 32512u);
    // Outside the client area: WM_NC* with the hit-test code, screen point.
    struct Case {
        POINT pt;
        LRESULT hit;
    };
    const Case cases[] = {
        {{200, 110}, HTCAPTION}, {{101, 200}, HTLEFT},  {{398, 298}, HTBOTTOMRIGHT},
        {{200, 101}, HTTOP},     {{390, 110}, HTCLOSE}, {{250, 299}, HTBOTTOM},
    };
    for (auto& c : cases) {
        log.clear();
        InjectMouse(WM_MOUSEMOVE, c.pt);
        Pump();
        auto m = First(top, WM_NCMOUSEMOVE);
        ASSERT_TRUE(m) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(static_cast<LRESULT>(m->wParam), c.hit) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(m->lParam, MAKELPARAM(c.pt.x, c.pt.y));
    }
    // A disabled child passes the mouse to its parent.
    log.clear();
    InjectMouse(WM_LBUTTONDOWN, POINT{client.x + 60, client.y + 60});
    InjectMouse(WM_LBUTTONUP, POINT{client.x + 60, client.y + 60});
    Pump();
    EXPECT_TRUE(Messages(disabled).empty());
    EXPECT_EQ(First(top, WM_LBUTTONDOWN)->lParam, MAKELPARAM(60, 60));
    // Nothing under the point: nothing queued.
    EXPECT_FALSE(InjectMouse(WM_MOUSEMOVE, POINT{1000, 900}));
    // The wheel goes to the focus window, in screen coordinates.
    log.clear();
    InjectMouse(WM_MOUSEWHEEL, POINT{client.x + 5, client.y + 5}, static_cast<DWORD>(-WHEEL_DELTA));
    Pump();
    auto wheel = First(GetFocus(), WM_MOUSEWHEEL);
    ASSERT_TRUE(wheel);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wParam), -WHEEL_DELTA);
}

namespace {
HHOOK g_ll;
std::vector<POINT> g_llSeen;
LRESULT MouseLL(int code, WPARAM w, LPARAM l)
{
    auto* info = reinterpret_cast<MSLLHOOKSTRUCT*>(l);
    g_llSeen.push_back(info->pt);
    if (w == WM_RBUTTONDOWN)
        return 1;  // dropped
    return CallNextHookEx(g_ll, code, w, l);
}
}  // namespace

TEST_F(WindowTest, LowLevelMouseHookSeesAndMayDropEvents)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    g_llSeen.clear();
    g_ll = SetWindowsHookExA(WH_MOUSE_LL, MouseLL, nullptr, 0);
    ASSERT_NE(g_ll, nullptr);
    Pump();
    log.clear();
    EXPECT_TRUE(InjectMouse(WM_MOUSEMOVE, POINT{10, 10}));
    EXPECT_FALSE(InjectMouse(WM_RBUTTONDOWN, POINT{20, 20}));
    Pump();
    EXPECT_EQ(g_llSeen.size(), 2u);
    EXPECT_EQ(Messages(top), (Seq{WM_MOUSEMOVE}));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 10);  // a dropped event does not move the cursor
    UnhookWindowsHookEx(g_ll);
    EXPECT_TRUE(InjectMouse(WM_RBUTTONDOWN, POINT{20, 20}));
}

TEST_F(WindowTest, ClipCursorHoldsThePointerInsideItsRectangle)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 300, 300});
    Pump();
    EXPECT_TRUE(InjectMouse(WM_MOUSEMOVE, POINT{150, 150}));
    Pump();
    const RECT clip{100, 100, 200, 200};
    ASSERT_TRUE(ClipCursor(&clip));
    RECT back{};
    ASSERT_TRUE(GetClipCursor(&back));
    EXPECT_EQ(back.left, 100);
    EXPECT_EQ(back.bottom, 200);
    struct Case {
        POINT to;
        POINT held;
    };
    const Case cases[] = {
        {{150, 120}, {150, 120}}, {{10, 150}, {100, 150}},  {{250, 250}, {199, 199}},
        {{150, 5}, {150, 100}},   {{300, 120}, {199, 120}},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_TRUE(InjectMouse(WM_MOUSEMOVE, c.to));
        Pump();
        POINT p{};
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.held.x) << c.to.x << "," << c.to.y;
        EXPECT_EQ(p.y, c.held.y) << c.to.x << "," << c.to.y;
        ASSERT_TRUE(First(top, WM_MOUSEMOVE).has_value());
        EXPECT_EQ(First(top, WM_MOUSEMOVE)->lParam, MAKELPARAM(c.held.x, c.held.y));
    }
    SetCursorPos(5, 5);
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 100);
    // A rectangle that leaves nothing is refused; null frees the pointer.
    const RECT empty{50, 50, 50, 80};
    EXPECT_FALSE(ClipCursor(&empty));
    ASSERT_TRUE(ClipCursor(nullptr));
    EXPECT_TRUE(InjectMouse(WM_MOUSEMOVE, POINT{10, 10}));
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 10);
    GetClipCursor(&back);
    EXPECT_EQ(back.right, GetSystemMetrics(SM_CXSCREEN));
    // A clip that starts outside the pointer moves it in at once.
    const RECT far{250, 250, 260, 260};
    ASSERT_TRUE(ClipCursor(&far));
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 250);
    ClipCursor(nullptr);
}

TEST_F(WindowTest, DoubleClicksNeedTheClassStyleTimeAndPlace)
{
    HWND dbl = Top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, kDblClass);
    HWND plain = Top(WS_POPUP | WS_VISIBLE, {200, 0, 300, 100});
    auto clicks = [&](HWND h, POINT a, DWORD gap, POINT b) {
        log.clear();
        InjectMouse(WM_LBUTTONDOWN, a);
        InjectMouse(WM_LBUTTONUP, a);
        AdvanceVirtualClock(gap);
        InjectMouse(WM_LBUTTONDOWN, b);
        InjectMouse(WM_LBUTTONUP, b);
        Pump();
        Seq s;
        for (UINT m : Messages(h))
            if (m >= WM_LBUTTONDOWN && m <= WM_LBUTTONDBLCLK)
                s.push_back(m);
        AdvanceVirtualClock(1000);
        return s;
    };
    Seq dblSeq{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    Seq twoSeq{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(clicks(dbl, {10, 10}, 500, {11, 12}), dblSeq);
    EXPECT_EQ(clicks(dbl, {10, 10}, 501, {10, 10}), twoSeq);
    EXPECT_EQ(clicks(dbl, {10, 10}, 100, {13, 10}), twoSeq);
    EXPECT_EQ(clicks(plain, {210, 10}, 100, {210, 10}), twoSeq);
}

TEST_F(WindowTest, CaptionDragMovesAndFrameDragSizes)
{
    HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
    InjectMouse(WM_LBUTTONDOWN, POINT{200, 110});
    Pump();
    EXPECT_EQ(GetCapture(), h);
    InjectMouse(WM_MOUSEMOVE, POINT{230, 150});
    InjectMouse(WM_LBUTTONUP, POINT{250, 160});
    Pump();
    RECT r;
    GetWindowRect(h, &r);
    RECT moved{150, 150, 450, 350};
    EXPECT_TRUE(EqualRect(&r, &moved));
    EXPECT_EQ(GetCapture(), nullptr);
    // Sizing from the right edge, with the procedure clamping the width.
    answer = [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_SIZING) {
            auto* rc = reinterpret_cast<RECT*>(l);
            rc->right = std::min<LONG>(rc->right, rc->left + 320);
        }
        return std::nullopt;
    };
    log.clear();
    InjectMouse(WM_LBUTTONDOWN, POINT{449, 250});
    Pump();  // the capture is taken here
    InjectMouse(WM_MOUSEMOVE, POINT{500, 250});
    InjectMouse(WM_LBUTTONUP, POINT{500, 250});
    Pump();
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, 320);
    ASSERT_TRUE(First(h, WM_SIZING));
    EXPECT_EQ(First(h, WM_SIZING)->wParam, static_cast<WPARAM>(WMSZ_RIGHT));
    EXPECT_TRUE(First(h, WM_SIZE));
    // Not below the minimum tracking size, whichever edge moves.
    answer = nullptr;
    GetWindowRect(h, &r);
    InjectMouse(WM_LBUTTONDOWN, POINT{r.left, r.top + 50});
    Pump();
    InjectMouse(WM_LBUTTONUP, POINT{r.right + 100, r.top + 50});
    Pump();
    RECT small;
    GetWindowRect(h, &small);
    EXPECT_EQ(small.right, r.right);
    EXPECT_EQ(small.right - small.left, GetSystemMetrics(SM_CXMINTRACK));
    r = small;
    // The close box closes.
    InjectMouse(WM_LBUTTONDOWN, POINT{r.right - 8, r.top + 10});
    Pump();
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, CaretCursorsMetricsAndColours)
{
    HWND h = Top(WS_POPUP | WS_VISIBLE);
    EXPECT_FALSE(ShowCaret(h));
    ASSERT_TRUE(CreateCaret(h, nullptr, 2, 14));
    EXPECT_TRUE(ShowCaret(h));
    EXPECT_FALSE(ShowCaret(h));  // already shown
    EXPECT_TRUE(SetCaretPos(5, 7));
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 5);
    DestroyWindow(h);
    EXPECT_FALSE(SetCaretPos(1, 1));  // the caret went with its window

    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(SystemCursorId(LoadCursorA(nullptr, IDC_HELP)), 32651u);

    struct Metric {
        int index, value;
    };
    for (auto m : {Metric{SM_CYCAPTION, 19}, Metric{SM_CXVSCROLL, 16}, Metric{SM_CXFRAME, 4}, Metric{SM_CXEDGE, 2},
                   Metric{SM_CXSCREEN, 1920}, Metric{SM_CYMENU, 19}, Metric{999, 0}})
        EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
    struct Colour {
        int index;
        COLORREF value;
    };
    for (auto c : {Colour{COLOR_WINDOW, RGB(255, 255, 255)}, Colour{COLOR_BTNFACE, RGB(212, 208, 200)},
                   Colour{COLOR_BTNSHADOW, RGB(128, 128, 128)}, Colour{COLOR_HIGHLIGHT, RGB(10, 36, 106)},
                   Colour{COLOR_INFOBK, RGB(255, 255, 225)}, Colour{-1, 0}, Colour{31, 0}})
        EXPECT_EQ(GetSysColor(c.index), c.value) << c.index;
}

TEST_F(WindowTest, ClipboardTextInBothFormats)
{
    auto put = [](UINT format, const void* bytes, size_t n) {
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
        std::memcpy(GlobalLock(g), bytes, n);
        GlobalUnlock(g);
        return SetClipboardData(format, g);
    };
    HWND owner = Top(WS_POPUP);
    size_t blocks = GlobalBlockCount();
    // Nothing works on a closed clipboard (the block stays the caller's).
    HGLOBAL refused = GlobalAlloc(GMEM_MOVEABLE, 2);
    EXPECT_EQ(SetClipboardData(CF_TEXT, refused), nullptr);
    GlobalFree(refused);
    EXPECT_FALSE(EmptyClipboard());
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), owner);
    const char text[] = "Итог: 5 шт.";
    ASSERT_NE(put(CF_TEXT, text, sizeof text), nullptr);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    auto* w = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::u16string(w), u"Итог: 5 шт.");
    GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
    // Unicode text in, code page 1251 out ('?' for what it lacks).
    EmptyClipboard();
    const char16_t wide[] = u"Сумма ≈ 10";
    put(CF_UNICODETEXT, wide, sizeof wide);
    auto* a = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
    EXPECT_STREQ(a, "Сумма ? 10");
    GlobalUnlock(GetClipboardData(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // closed again
    // Emptying tells the old owner and frees the blocks.
    HWND next = Top(WS_POPUP);
    OpenClipboard(next);
    log.clear();
    EmptyClipboard();
    EXPECT_TRUE(First(owner, WM_DESTROYCLIPBOARD));
    CloseClipboard();
    EXPECT_EQ(GlobalBlockCount(), blocks);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}
