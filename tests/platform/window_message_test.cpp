// Sending, posting and retrieving messages; keys to characters; timers
// under the virtual clock; invalidation and WM_PAINT.
#include "window_test_support.h"

#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"

using Seq = std::vector<UINT>;

TEST_F(WindowTest, SendRunsAtOncePostWaitsForTheQueue)
{
    HWND h = Top(WS_POPUP);
    log.clear();
    PostMessageA(h, WM_USER + 1, 0, 0);
    EXPECT_EQ(SendMessageA(h, WM_USER + 2, 0, 0), 0);
    EXPECT_EQ(Messages(h), (Seq{WM_USER + 2}));
    PostMessageA(h, WM_USER + 3, 0, 0);
    PostQuitMessage(4);
    PostMessageA(h, WM_USER + 5, 0, 0);
    MSG m;
    // Filters by range, and the queue keeps what was not taken.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 3u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1u);
    // WM_QUIT comes once no other posted message is left.
    Seq order;
    while (GetMessageA(&m, nullptr, 0, 0)) {
        order.push_back(m.message);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(order, (Seq{WM_USER + 1, WM_USER + 5}));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 4u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // Thread messages have no window and only a -1 filter selects them.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 6, 1, 2);
    PostMessageA(h, WM_USER + 7, 0, 0);
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 6u);
    EXPECT_EQ(m.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageA(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 7u);
    EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(0x4), 0, 0), -1);
}

TEST_F(WindowTest, SendToAnotherThreadRunsOnThatThread)
{
    struct Ctx {
        HWND hwnd = nullptr;
        HANDLE ready;
        DWORD thread = 0;
    } ctx;
    ctx.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static DWORD procThread;
    answer = [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            procThread = GetCurrentThreadId();
            return static_cast<LRESULT>(w + 1);
        }
        return std::nullopt;
    };
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* c = static_cast<Ctx*>(p);
            c->hwnd = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
            c->thread = GetCurrentThreadId();
            SetEvent(c->ready);
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0))
                DispatchMessageA(&m);
            DestroyWindow(c->hwnd);
            return static_cast<DWORD>(m.wParam);
        },
        &ctx, 0, nullptr);
    WaitForSingleObject(ctx.ready, INFINITE);
    EXPECT_EQ(GetWindowThreadProcessId(ctx.hwnd, nullptr), ctx.thread);
    EXPECT_EQ(SendMessageA(ctx.hwnd, WM_USER, 41, 0), 42);
    EXPECT_EQ(procThread, ctx.thread);
    PostThreadMessageA(ctx.thread, WM_QUIT, 9, 0);
    WaitForSingleObject(t, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 9u);
    CloseHandle(t);
    CloseHandle(ctx.ready);
}

TEST_F(WindowTest, KeysBecomeCodePage1251Characters)
{
    HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_EQ(GetFocus(), h);
    struct Case {
        const char* layout;
        std::vector<UINT> keys;  // a key with VK_SHIFT before it is shifted
        std::string text;
    };
    const Case cases[] = {
        {"00000409", {'H', 'I', VK_SPACE, '1', VK_OEM_PERIOD, VK_RETURN}, "hi 1.\r"},
        {"00000409", {VK_SHIFT, 'A', VK_SHIFT, '2', VK_SHIFT, VK_OEM_1}, "A@:"},
        {"00000419", {'J', 'N', 'C', 'X', VK_OEM_COMMA}, "отсчб"},
        {"00000419", {VK_SHIFT, 'F', VK_SHIFT, VK_OEM_3, VK_SHIFT, '3', VK_OEM_2}, "АЁ№."},
        {"00000409", {VK_LEFT, VK_F5, VK_DELETE}, ""},
    };
    for (auto& c : cases) {
        ASSERT_NE(LoadKeyboardLayoutA(c.layout, KLF_ACTIVATE), nullptr);
        log.clear();
        bool shift = false;
        for (UINT vk : c.keys) {
            if (vk == VK_SHIFT) {
                shift = true;
                continue;
            }
            if (shift)
                InjectKey(VK_SHIFT, true);
            InjectKeyPress(vk);
            if (shift)
                InjectKey(VK_SHIFT, false);
            shift = false;
        }
        Pump();
        std::string got;
        for (auto& m : log)
            if (m.msg == WM_CHAR)
                got.push_back(static_cast<char>(m.wParam));
        EXPECT_EQ(got, c.text) << c.layout;
    }
    // Caps Lock turns letters, Cyrillic included; Ctrl gives control codes.
    LoadKeyboardLayoutA("00000419", KLF_ACTIVATE);
    InjectKeyPress(VK_CAPITAL);
    log.clear();
    InjectKeyPress('Q');
    InjectKey(VK_CONTROL, true);
    InjectKeyPress('C');
    InjectKey(VK_CONTROL, false);
    Pump();
    std::string got;
    for (auto& m : log)
        if (m.msg == WM_CHAR)
            got.push_back(static_cast<char>(m.wParam));
    EXPECT_EQ(got, "Й\x03");
    // WM_CHAR comes right after its key, before what the key's handler
    // posts; the key state is the one of the key's time, not of now.
    LoadKeyboardLayoutA("00000409", KLF_ACTIVATE);
    InjectKeyPress(VK_CAPITAL);
    Pump();
    log.clear();
    answer = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN)
            PostMessageA(w, WM_USER, 0, 0);
        return std::nullopt;
    };
    InjectKey(VK_SHIFT, true);
    InjectKey('Z', true);
    InjectKey(VK_SHIFT, false);
    InjectKey('Z', false);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    Pump();
    answer = nullptr;
    EXPECT_EQ(Messages(h), (Seq{WM_KEYDOWN, WM_USER, WM_KEYDOWN, WM_CHAR, WM_USER, WM_KEYUP, WM_KEYUP}));
    EXPECT_EQ(First(h, WM_CHAR)->wParam, static_cast<WPARAM>('Z'));
    // Alt makes system keys and characters; Alt itself is a system key.
    log.clear();
    InjectKey(VK_MENU, true);
    InjectKeyPress('X');
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_EQ(Messages(h), (Seq{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
}

TEST_F(WindowTest, TimersUnderTheVirtualClock)
{
    HWND h = Top(WS_POPUP);
    HWND other = Top(WS_POPUP);
    EXPECT_EQ(SetTimer(h, 5, 100, nullptr), 5u);
    SetTimer(other, 6, 250, nullptr);
    auto timers = [&] {
        log.clear();
        Pump();
        std::vector<std::pair<HWND, WPARAM>> out;
        for (auto& m : log)
            if (m.msg == WM_TIMER)
                out.push_back({m.hwnd, m.wParam});
        return out;
    };
    using T = std::vector<std::pair<HWND, WPARAM>>;
    AdvanceVirtualClock(99);
    EXPECT_EQ(timers(), T{});
    AdvanceVirtualClock(1);
    EXPECT_EQ(timers(), (T{{h, 5}}));
    EXPECT_EQ(timers(), T{});
    // However long the wait, one message per timer, the most overdue
    // first; the next period counts from the delivery.
    AdvanceVirtualClock(1000);
    EXPECT_EQ(timers(), (T{{h, 5}, {other, 6}}));
    AdvanceVirtualClock(100);
    EXPECT_EQ(timers(), (T{{h, 5}}));
    // Restarting with the same id replaces the timer.
    SetTimer(h, 5, 300, nullptr);
    AdvanceVirtualClock(200);
    EXPECT_EQ(timers(), (T{{other, 6}}));
    EXPECT_TRUE(KillTimer(h, 5));
    EXPECT_FALSE(KillTimer(h, 5));
    AdvanceVirtualClock(1000);
    EXPECT_EQ(timers(), (T{{other, 6}}));
    // A destroyed window's timers go with it.
    DestroyWindow(other);
    AdvanceVirtualClock(1000);
    EXPECT_EQ(timers(), T{});
    // A timer with a procedure calls it from DispatchMessage; a thread
    // timer gets an id of its own.
    static std::vector<UINT_PTR> fired;
    fired.clear();
    UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) { fired.push_back(id); });
    EXPECT_NE(id, 0u);
    AdvanceVirtualClock(50);
    Pump();
    EXPECT_EQ(fired, std::vector<UINT_PTR>{id});
    EXPECT_TRUE(KillTimer(nullptr, id));
    // Posted messages come before timers.
    SetTimer(h, 1, 10, nullptr);
    AdvanceVirtualClock(10);
    PostMessageA(h, WM_USER, 0, 0);
    log.clear();
    Pump();
    EXPECT_EQ(Messages(h), (Seq{WM_USER, WM_TIMER}));
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x8), 1, 10, nullptr), 0u);
}

TEST_F(WindowTest, PaintingOnlyWhatIsInvalid)
{
    HWND h = Top(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, {0, 0, 200, 100});
    HWND c = Child(h, 1, {150, 0, 200, 50});
    Pump();  // the first paint of both
    std::vector<RECT> painted;
    std::vector<HWND> order;
    answer = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        order.push_back(w);
        RECT rects[8];
        int n = GetUpdateRects(w, rects, 8);
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        if (w == h) {
            painted.assign(rects, rects + std::min(n, 8));
            painted.push_back(ps.rcPaint);
        }
        EndPaint(w, &ps);
        return 0;
    };
    RECT none;
    EXPECT_FALSE(GetUpdateRect(h, &none, FALSE));
    RECT a{10, 10, 20, 20}, b{50, 60, 70, 80}, inside{12, 12, 18, 18};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    InvalidateRect(h, &inside, FALSE);  // already covered
    // Posted messages go first; WM_PAINT stays until validated.
    PostMessageA(h, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessageA(&m);
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_TRUE(EqualRect(&painted[0], &a));
    EXPECT_TRUE(EqualRect(&painted[1], &b));
    RECT bound{10, 10, 70, 80};
    EXPECT_TRUE(EqualRect(&painted[2], &bound));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));

    // Validating part of the area leaves the rest; a rectangle is clipped
    // to the client area; the parent paints before the child.
    RECT all{0, 0, 200, 100}, left{0, 0, 100, 100};
    InvalidateRect(h, &all, TRUE);
    InvalidateRect(c, nullptr, FALSE);
    ValidateRect(h, &left);
    RECT upd;
    ASSERT_TRUE(GetUpdateRect(h, &upd, FALSE));
    RECT right{100, 0, 200, 100};
    EXPECT_TRUE(EqualRect(&upd, &right));
    order.clear();
    log.clear();
    Pump();
    EXPECT_EQ(order, (std::vector<HWND>{h, c}));
    EXPECT_TRUE(First(h, WM_ERASEBKGND));
    EXPECT_FALSE(First(c, WM_ERASEBKGND));

    // A hidden window is never invalid; showing it makes it all invalid.
    ShowWindow(h, SW_HIDE);
    InvalidateRect(h, nullptr, TRUE);
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
    ShowWindow(h, SW_SHOWNA);
    ASSERT_TRUE(GetUpdateRect(h, &upd, FALSE));
    EXPECT_TRUE(EqualRect(&upd, &all));
    // A procedure that ignores WM_PAINT is not asked again.
    answer = nullptr;
    SetWindowLongA(h, GWL_WNDPROC,
                   reinterpret_cast<LONG_PTR>(+[](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }));
    EXPECT_LE(Pump(), 3);
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
    // UpdateWindow paints at once, without the queue.
    SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowTest::Proc));
    InvalidateRect(h, nullptr, FALSE);
    log.clear();
    UpdateWindow(h);
    EXPECT_TRUE(First(h, WM_PAINT));
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
}

TEST_F(WindowTest, InvalidatingAParentWithoutClipChildrenReachesTheChildren)
{
    HWND h = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    HWND c = Child(h, 1, {150, 0, 200, 50});
    Pump();
    RECT part{140, 10, 160, 20};
    InvalidateRect(h, &part, FALSE);
    RECT upd;
    ASSERT_TRUE(GetUpdateRect(c, &upd, FALSE));
    RECT expected{0, 10, 10, 20};
    EXPECT_TRUE(EqualRect(&upd, &expected));
    // Hiding the child uncovers its place in the parent.
    Pump();
    ShowWindow(c, SW_HIDE);
    ASSERT_TRUE(GetUpdateRect(h, &upd, FALSE));
    RECT uncovered{150, 0, 200, 50};
    EXPECT_TRUE(EqualRect(&upd, &uncovered));
}
