// Window classes, atoms, creation and destruction, window data, geometry
// and z-order.
#include "window_test_support.h"

#include "platform/kernel/winerror.h"

#include <cstring>

using Seq = std::vector<UINT>;

// Follows one class name and a few atoms through their whole life: registering, finding, using and
// removing. The steps depend on each other, since the atom and the window made early on are used
// by the later checks.
TEST_F(WindowTest, ClassesAndAtoms)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AtomProbe";
    ATOM a = RegisterClassA(&wc);
    ASSERT_NE(a, 0);
    // Names compare without case; a second registration fails.
    wc.lpszClassName = "atomprobe";
    // The name differs from the registered one in case alone, so this fails only if the comparison
    // ignores case.
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), 1410u);
    WNDCLASSA info{};
    EXPECT_TRUE(GetClassInfoA(nullptr, "ATOMPROBE", &info));
    EXPECT_EQ(info.lpfnWndProc, &DefWindowProcA);
    // The class name can be found through the atom functions as well, and yields the very atom
    // that RegisterClassA returned.
    EXPECT_EQ(FindAtomA("atomProbe"), a);
    EXPECT_FALSE(GetClassInfoA(nullptr, "NoSuchClass", &info));
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 1407u);
    // A class found by its atom.
    HWND h = CreateWindowExA(0, MAKEINTATOM(a), "x", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    char name[32];
    // The length leaves out the terminating null. The spelling is that of the first registration,
    // not of the refused second one.
    EXPECT_EQ(GetClassNameA(h, name, sizeof name), 9);
    EXPECT_STREQ(name, "AtomProbe");
    EXPECT_FALSE(UnregisterClassA("AtomProbe", nullptr));  // a window still uses it
    // The window has to go first: while it exists the class cannot be unregistered, and afterwards
    // the same call succeeds.
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClassA("AtomProbe", nullptr));

    // Integer atoms and the reference count of string atoms.
    EXPECT_EQ(AddAtomA("#123"), 123);
    // An integer atom is its own number and needs no table entry, so 77 is found without ever
    // having been added.
    EXPECT_EQ(FindAtomA(MAKEINTATOM(77)), 77);
    ATOM s = AddAtomA("Atom one");
    // String atoms start at 0xC000, which keeps them apart from integer atoms.
    EXPECT_GE(s, 0xC000);
    // Adding the name again returns the same atom and raises its count to 2. That is why the first
    // DeleteAtom below leaves it findable and the second removes it.
    EXPECT_EQ(AddAtomA("ATOM ONE"), s);
    char buf[16];
    // The name comes back as first added, not in the capitals of the second call.
    EXPECT_EQ(GetAtomNameA(s, buf, sizeof buf), 8u);
    EXPECT_STREQ(buf, "Atom one");
    DeleteAtom(s);
    EXPECT_EQ(FindAtomA("atom one"), s);
    DeleteAtom(s);
    EXPECT_EQ(FindAtomA("atom one"), 0);

    // Registered messages share the 0xC000 lower bound, well above WM_USER, and their names also
    // compare without case. An empty name gives 0, which means failure.
    UINT m1 = RegisterWindowMessageA("CG_PROBE_MESSAGE");
    EXPECT_GE(m1, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("cg_probe_message"), m1);
    EXPECT_NE(RegisterWindowMessageA("CG_OTHER_MESSAGE"), m1);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

// Pins the full list of messages in order, so one that is added, lost or moved fails the test.
// Being framed, the window is asked for its size limits even before WM_NCCREATE. Being visible and
// top-level, it ends up active and with the focus, unlike the child in the next test.
TEST_F(WindowTest, CreationSequenceOfAVisibleTopLevelWindow)
{
    HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Messages(h), (Seq{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_WINDOWPOSCHANGING,
                                WM_WINDOWPOSCHANGED, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
    // WM_SIZE carries the client size; the window text came with WM_NCCREATE.
    RECT c;
    GetClientRect(h, &c);
    // The low word of lParam is the width and the high word the height, both without the frame.
    auto size = First(h, WM_SIZE);
    EXPECT_EQ(LOWORD(size->lParam), c.right);
    EXPECT_EQ(HIWORD(size->lParam), c.bottom);
    char text[16];
    EXPECT_EQ(GetWindowTextA(h, text, sizeof text), 3);
    EXPECT_STREQ(text, "top");
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetFocus(), h);
    EXPECT_TRUE(IsWindowVisible(h));
    // An overlapped window is never smaller than the minimum tracking size.
    HWND tiny = Top(WS_OVERLAPPEDWINDOW, {0, 0, 50, 10});
    RECT r;
    GetWindowRect(tiny, &r);
    // The 50 x 10 that was asked for has grown to the minimum in both directions.
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
}

// A child gets neither the size limit query nor the activation messages of a top-level window. Its
// parent is told instead, through WM_PARENTNOTIFY.
TEST_F(WindowTest, CreationSequenceOfAChild)
{
    HWND parent = Top();
    // Drops the messages of the parent's own creation, so that what follows was caused by the
    // child.
    log.clear();
    HWND c = Child(parent, 7, {10, 20, 60, 50});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Messages(c), (Seq{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                                WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
    auto notify = First(parent, WM_PARENTNOTIFY);
    ASSERT_TRUE(notify);
    // wParam packs two values: the event in the low word and the child's id in the high word.
    EXPECT_EQ(LOWORD(notify->wParam), WM_CREATE);
    EXPECT_EQ(HIWORD(notify->wParam), 7);
    EXPECT_EQ(reinterpret_cast<HWND>(notify->lParam), c);
    auto move = First(c, WM_MOVE);
    // The position is relative to the parent's client area, so it equals the left and top passed
    // to Child.
    EXPECT_EQ(move->lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(GetDlgCtrlID(c), 7);
    EXPECT_EQ(GetDlgItem(parent, 7), c);
    EXPECT_EQ(GetParent(c), parent);
    // A child needs a parent.
    EXPECT_EQ(CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 1406u);
}

// The later creation is refused, the more has to be undone. A refusal at WM_NCCREATE is followed
// by WM_NCDESTROY alone, while one at WM_CREATE brings WM_DESTROY as well.
TEST_F(WindowTest, CancelledCreation)
{
    struct Case {
        UINT refuse;
        LRESULT answer;
        Seq expected;
    };
    const Case cases[] = {
        {WM_NCCREATE, FALSE, Seq{WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, Seq{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (auto& c : cases) {
        log.clear();
        // An engaged optional becomes the result of the message, and nullopt leaves the message to
        // the usual handling. Only the refused message is answered here, so the earlier steps run
        // normally.
        answer = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == c.refuse)
                return c.answer;
            return std::nullopt;
        };
        HWND h = Top(WS_POPUP);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(Messages(), c.expected) << c.refuse;
        // Top returned null, so the log is the one place that still knows the handle of the window
        // that failed.
        EXPECT_FALSE(IsWindow(log.front().hwnd));
    }
}

namespace {
HHOOK g_cbt;
// Hook code and window name of each creation seen. The name is copied into a string, so it
// outlives the creation structure.
std::vector<std::pair<int, std::string>> g_cbtSeen;
bool g_cbtCancel;
// For HCBT_CREATEWND, w is the handle of the new window and l points to its creation data. A
// nonzero result cancels the creation, and anything else is passed down the hook chain.
LRESULT CbtProc(int code, WPARAM w, LPARAM l)
{
    if (code == HCBT_CREATEWND) {
        auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(l);
        g_cbtSeen.push_back({code, cbt->lpcs->lpszName});
        // The window exists already, but has had no message yet.
        EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(w)));
        // Holds only if the log was empty when the creation began, so a test has to clear it
        // before each window it creates under this hook.
        EXPECT_TRUE(WindowTest::log.empty());
        if (g_cbtCancel)
            return 1;
    }
    return CallNextHookEx(g_cbt, code, w, l);
}
}  // namespace

// Runs one creation that the hook lets through and one that it cancels, then removes the hook.
TEST_F(WindowTest, CbtHookSeesCreationFirstAndMayCancel)
{
    g_cbt = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, 0);
    ASSERT_NE(g_cbt, nullptr);
    g_cbtSeen.clear();
    g_cbtCancel = false;
    HWND h = Top(WS_POPUP);
    EXPECT_NE(h, nullptr);
    ASSERT_EQ(g_cbtSeen.size(), 1u);
    EXPECT_EQ(g_cbtSeen[0].second, "top");
    log.clear();
    g_cbtCancel = true;
    EXPECT_EQ(Top(WS_POPUP), nullptr);
    EXPECT_TRUE(log.empty());  // a cancelled window gets nothing at all
    EXPECT_TRUE(UnhookWindowsHookEx(g_cbt));
    EXPECT_FALSE(UnhookWindowsHookEx(g_cbt));
    // g_cbtCancel is still true, so this creation can succeed only because the hook is really
    // gone.
    EXPECT_NE(Top(WS_POPUP), nullptr);
}

// Builds a window with a child, a grandchild and an owned popup, then destroys the top one and
// checks the order in which all four go.
TEST_F(WindowTest, DestructionOrderAndDeadHandles)
{
    HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND a = Child(top, 1, {0, 0, 10, 10});
    HWND b = Child(a, 2, {0, 0, 5, 5});
    // Without WS_CHILD the parent argument names an owner, so this popup is not in the child list
    // and yet goes down with top.
    HWND owned = CreateWindowExA(0, kClass, "owned", WS_POPUP, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    created.push_back(owned);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    // Queued while b is still alive, so that the Pump after the destruction can show that the
    // message was dropped.
    PostMessageA(b, WM_USER, 0, 0);
    log.clear();
    EXPECT_TRUE(DestroyWindow(top));
    // Keeps the two destruction messages only, since others, such as those for the lost focus, may
    // come in between.
    std::vector<std::pair<HWND, UINT>> seen;
    for (auto& m : log)
        if (m.msg == WM_DESTROY || m.msg == WM_NCDESTROY)
            seen.push_back({m.hwnd, m.msg});
    // Owned windows first; WM_DESTROY parent first, WM_NCDESTROY children first.
    std::vector<std::pair<HWND, UINT>> expected{{owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},
                                                {a, WM_DESTROY},     {b, WM_DESTROY},       {b, WM_NCDESTROY},
                                                {a, WM_NCDESTROY},   {top, WM_NCDESTROY}};
    EXPECT_EQ(seen, expected);
    for (HWND h : {top, a, b, owned})
        EXPECT_FALSE(IsWindow(h));
    // Nothing reaches a destroyed window: sent, posted or queued before.
    log.clear();
    // A send to a dead handle returns 0 and a post reports failure. Neither may reach the window
    // procedure.
    EXPECT_EQ(SendMessageA(b, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(b, WM_USER, 0, 0));
    Pump();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(DestroyWindow(b));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // The visible top window had taken activation and focus, and neither may go on naming a dead
    // handle.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

// Destroys a window from inside its own procedure in several ways: during a sent message, during a
// posted one, by default on WM_CLOSE, and during WM_CREATE.
TEST_F(WindowTest, ProcedureDestroyingItsOwnWindowIsSafe)
{
    HWND h = Top(WS_POPUP | WS_VISIBLE);
    HWND c = Child(h, 1, {0, 0, 10, 10});
    answer = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            DestroyWindow(w);
            // The window is gone before its procedure returns.
            EXPECT_FALSE(IsWindow(w));
            return 5;
        }
        return std::nullopt;
    };
    // The result 5 still reaches the sender although the window was gone before the procedure
    // returned. Only the child is destroyed and its parent stays.
    EXPECT_EQ(SendMessageA(c, WM_USER, 0, 0), 5);
    EXPECT_FALSE(IsWindow(c));
    EXPECT_TRUE(IsWindow(h));
    PostMessageA(h, WM_USER, 0, 0);
    // Queued behind the message that destroys h, so it must be discarded and never show up in the
    // log.
    PostMessageA(h, WM_USER + 1, 0, 0);
    log.clear();
    Pump();
    EXPECT_FALSE(IsWindow(h));
    for (auto& m : log)
        EXPECT_NE(m.msg, WM_USER + 1u);
    // WM_CLOSE by default destroys.
    HWND w = Top(WS_POPUP);
    // The answer set above returns nullopt for WM_CLOSE, which lets the default handling destroy
    // the window.
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    // Destroying during WM_CREATE fails the creation.
    answer = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            DestroyWindow(w);
            // 0 normally lets a creation go on, so the null handle below comes from the
            // destruction alone.
            return 0;
        }
        return std::nullopt;
    };
    EXPECT_EQ(Top(WS_POPUP), nullptr);
}

namespace {
// Replacement procedure for the subclassing check. It doubles wParam for WM_USER and sends the
// rest straight to DefWindowProcA, so the fixture's procedure sees nothing while this one is
// installed.
LRESULT CALLBACK Doubling(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER)
        return 2 * static_cast<LRESULT>(w);
    return DefWindowProcA(h, m, w, l);
}
}  // namespace

// Each SetWindowLongA call returns the value it replaced, which the checks on the style, the
// procedure and the extra bytes rely on.
TEST_F(WindowTest, WindowLongs)
{
    HWND h = Top(WS_POPUP);
    log.clear();
    LONG_PTR old = SetWindowLongA(h, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_BORDER));
    // WS_POPUP occupies the top bit of a DWORD, so both sides are cut to DWORD to keep sign
    // extension out of the comparison.
    EXPECT_EQ(static_cast<DWORD>(old), static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(Messages(h), (Seq{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), WS_POPUP | WS_BORDER);
    SetWindowLongA(h, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE)), static_cast<DWORD>(WS_EX_TOOLWINDOW));
    // Subclassing: the old procedure comes back and can be chained.
    auto prev = reinterpret_cast<WNDPROC>(SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Doubling)));
    EXPECT_EQ(prev, &WindowTest::Proc);
    EXPECT_EQ(SendMessageA(h, WM_USER, 21, 0), 42);
    // Calling the saved procedure directly bypasses Doubling, so the same message now gives 0
    // instead of 42.
    EXPECT_EQ(CallWindowProcA(prev, h, WM_USER, 21, 0), 0);
    // Puts the fixture's procedure back before the remaining checks.
    SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
    SetWindowLongA(h, GWL_ID, 99);
    EXPECT_EQ(GetWindowLongA(h, GWL_ID), 99);
    SetWindowLongA(h, GWL_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), 1234);
    // Extra bytes: 16 of them, pointer-sized values inside only.
    EXPECT_EQ(SetWindowLongA(h, 8, 77), 0);
    EXPECT_EQ(GetWindowLongA(h, 8), 77);
    // With 8-byte values, offset 8 ends exactly at byte 16, while offset 9 would end at 17 and is
    // refused.
    EXPECT_EQ(GetWindowLongA(h, 9), 0);
    EXPECT_EQ(GetLastError(), 1413u);
    EXPECT_EQ(GetWindowLongA(nullptr, GWL_STYLE), 0);
}

TEST_F(WindowTest, ClientAreaFollowsTheFrame)
{
    struct Case {
        DWORD style;
        DWORD exStyle;
        RECT client;  // of a 200 x 100 window at 0,0
    };
    // The window sits at 0,0, so each rectangle shows the frame widths directly: 1 for a border, 3
    // for a dialog frame, 4 for a sizing frame and 2 for a client edge. A caption adds 19 at the
    // top, giving 3 + 19 = 22 or 4 + 19 = 23. Scroll bars take 16 off the right and the bottom,
    // leaving 184 x 84.
    const Case cases[] = {
        {WS_POPUP, 0, {0, 0, 200, 100}},
        {WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
        {WS_POPUP | WS_DLGFRAME, 0, {3, 3, 197, 97}},
        {WS_POPUP | WS_THICKFRAME, 0, {4, 4, 196, 96}},
        {WS_POPUP | WS_CAPTION, 0, {3, 22, 197, 97}},
        {WS_OVERLAPPEDWINDOW, 0, {4, 23, 196, 96}},
        {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 198, 98}},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 184, 84}},
    };
    for (auto& c : cases) {
        HWND h = CreateWindowExA(c.exStyle, kClass, "", c.style, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        created.push_back(h);
        RECT cr;
        GetClientRect(h, &cr);
        // GetClientRect starts at 0,0 whatever the frame, so the client origin is mapped to the
        // screen to make the offset visible.
        POINT o{0, 0};
        ClientToScreen(h, &o);
        RECT got{o.x, o.y, o.x + cr.right, o.y + cr.bottom};
        EXPECT_TRUE(EqualRect(&got, &c.client)) << std::hex << c.style << " " << c.exStyle << ": " << std::dec
                                                << got.left << "," << got.top << "," << got.right << "," << got.bottom;
        // AdjustWindowRectEx gives the window back from the client (scroll
        // bars are not part of its sum).
        if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
            RECT r = c.client;
            // Uses the style the window really has, read back from it, not the one requested. For
            // WS_OVERLAPPEDWINDOW, {4, 23, 196, 96} has to grow back to {0, 0, 200, 100}.
            AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), FALSE, c.exStyle);
            RECT whole{0, 0, 200, 100};
            EXPECT_TRUE(EqualRect(&r, &whole)) << std::hex << c.style;
        }
    }
}

// Nests three windows, two of them with a border, so that a border left out or counted twice
// shifts the expected numbers by one.
TEST_F(WindowTest, NestedCoordinatesAndSurfaceGeometry)
{
    HWND top = Top(WS_POPUP | WS_BORDER | WS_VISIBLE, {100, 50, 400, 300});
    HWND a = Child(top, 1, {10, 10, 200, 200}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    HWND b = Child(a, 2, {5, 6, 50, 60});
    POINT p{1, 2};
    ClientToScreen(b, &p);
    // 100+1 (top border) +10 +1 (a's border) +5 +1
    EXPECT_EQ(p.x, 118);
    EXPECT_EQ(p.y, 50 + 1 + 10 + 1 + 6 + 2);
    ScreenToClient(b, &p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    POINT q{0, 0};
    // Relative to the client area of top, so its screen position and its own border drop out: 16,
    // where the surface rectangles below say 17.
    MapWindowPoints(b, top, &q, 1);
    EXPECT_EQ(q.x, 10 + 1 + 5);
    HWND root;
    RECT client, window;
    ASSERT_TRUE(GetWindowSurfaceGeometry(b, &root, &client, &window));
    EXPECT_EQ(root, top);
    // Surface rectangles are measured from the outer corner of the root window, so its border
    // counts. The size, 45 x 54, is right minus left and bottom minus top of the rectangle given
    // to Child.
    RECT ew{1 + 10 + 1 + 5, 1 + 10 + 1 + 6, 1 + 10 + 1 + 5 + 45, 1 + 10 + 1 + 6 + 54};
    EXPECT_TRUE(EqualRect(&window, &ew));
    // b has no frame, so its client and window rectangles coincide. For top they differ by the
    // border.
    EXPECT_TRUE(EqualRect(&client, &ew));
    ASSERT_TRUE(GetWindowSurfaceGeometry(top, &root, &client, &window));
    RECT tw{0, 0, 300, 250}, tc{1, 1, 299, 249};
    EXPECT_TRUE(EqualRect(&window, &tw));
    EXPECT_TRUE(EqualRect(&client, &tc));
    // This is the point (1, 2) of b computed above. The next one lies inside top but left of and
    // above a, and the third lies outside every window.
    EXPECT_EQ(WindowFromPoint(POINT{118, 70}), b);
    EXPECT_EQ(WindowFromPoint(POINT{105, 55}), top);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
    // Takes client coordinates and looks at direct children only: the point is inside b as well,
    // but the answer is a.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{20, 20}), a);
    EXPECT_EQ(GetAncestor(b, GA_ROOT), top);
    EXPECT_TRUE(IsChild(top, b));
    EXPECT_FALSE(IsChild(b, top));
    ShowWindow(a, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(b));  // hidden with its parent
    // With a hidden, b can no longer be hit either, so the same screen point now belongs to top.
    EXPECT_EQ(WindowFromPoint(POINT{118, 70}), top);
}

// Walks the children through several reorderings, then checks which messages a move or resize
// sends, and last the deferred positions.
TEST_F(WindowTest, ZOrderAndPositions)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE);
    HWND a = Child(top, 1, {0, 0, 10, 10});
    HWND b = Child(top, 2, {0, 0, 10, 10});
    HWND c = Child(top, 3, {0, 0, 10, 10});
    // A new child goes below its siblings: the first child created is on
    // top, and the z-order is the creation order.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
    // Order from the top is now b, c, a. The zeros for position and size are ignored because of
    // the two flags.
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    EXPECT_EQ(GetWindow(top, GW_CHILD) ? GetWindow(b, GW_HWNDLAST) : nullptr, a);
    // The second argument names the window to go behind, which gives b, a, c. Raising c afterwards
    // gives c, b, a.
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // just below b
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    BringWindowToTop(c);
    EXPECT_EQ(GetWindow(top, GW_CHILD), c);
    // A new top-level window goes on top of the others.
    HWND second = Top(WS_POPUP);
    EXPECT_EQ(GetWindow(top, GW_HWNDFIRST), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), top);

    // WM_WINDOWPOSCHANGING may change the position; WM_MOVE and WM_SIZE
    // only when the client moved or changed size.
    answer = [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        // Limits the width of a to 50 while the change is still pending. The other windows are
        // left alone, so the deferred positions below are not affected.
        if (h == a && m == WM_WINDOWPOSCHANGING)
            reinterpret_cast<WINDOWPOS*>(l)->cx = std::min(reinterpret_cast<WINDOWPOS*>(l)->cx, 50);
        return std::nullopt;
    };
    log.clear();
    SetWindowPos(a, nullptr, 5, 5, 100, 20, SWP_NOZORDER);
    EXPECT_EQ(Messages(a), (Seq{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    // The width of 100 that was asked for arrives as 50, so the edit made in WM_WINDOWPOSCHANGING
    // is what got applied.
    EXPECT_EQ(First(a, WM_SIZE)->lParam, MAKELPARAM(50, 20));
    log.clear();
    // Same place and size as now, so only the two position messages come, with no frame
    // calculation, move or size.
    SetWindowPos(a, nullptr, 5, 5, 50, 20, SWP_NOZORDER);
    EXPECT_EQ(Messages(a), (Seq{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
    log.clear();
    MoveWindow(a, 7, 5, 50, 20, TRUE);
    EXPECT_EQ(Messages(a), (Seq{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE}));

    // Deferred positions apply together; a dead window drops the set.
    HDWP d = BeginDeferWindowPos(2);
    // Each call returns the handle to use for the next one, so d has to be reassigned.
    d = DeferWindowPos(d, b, nullptr, 1, 2, 3, 4, SWP_NOZORDER);
    d = DeferWindowPos(d, c, nullptr, 5, 6, 7, 8, SWP_NOZORDER);
    RECT r;
    GetWindowRect(b, &r);
    // Nothing has been applied yet: b is still 10 wide, and becomes 3 only with EndDeferWindowPos.
    EXPECT_NE(r.right - r.left, 3);
    EXPECT_TRUE(EndDeferWindowPos(d));
    GetClientRect(b, &r);
    EXPECT_EQ(r.right, 3);
    GetClientRect(c, &r);
    EXPECT_EQ(r.bottom, 8);
    d = BeginDeferWindowPos(1);
    DestroyWindow(c);
    EXPECT_EQ(DeferWindowPos(d, c, nullptr, 0, 0, 1, 1, 0), nullptr);
}

// Takes one window through shown, maximised, minimised, restored and hidden. The order matters,
// since each step starts from the state the one before left.
TEST_F(WindowTest, ShowWindowStates)
{
    HWND h = Top(WS_OVERLAPPEDWINDOW);
    // The result tells whether the window was visible before the call, not whether the call
    // worked: first FALSE, then TRUE.
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(ShowWindow(h, SW_SHOW));
    ShowWindow(h, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(h));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMAXIMIZED));
    // First finds the earliest match, so the WM_SIZE messages of the steps above have to go.
    log.clear();
    ShowWindow(h, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(h));
    EXPECT_EQ(First(h, WM_SIZE)->wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsIconic(h));
    EXPECT_FALSE(IsZoomed(h));
    log.clear();
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_EQ(First(h, WM_SHOWWINDOW)->wParam, static_cast<WPARAM>(FALSE));
    EXPECT_FALSE(IsWindowVisible(h));
    // The hidden window was the active one, and no other is there to take over.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
}

TEST_F(WindowTest, TextAndEnabling)
{
    HWND h = Top(WS_POPUP);
    EXPECT_TRUE(SetWindowTextA(h, "Отчёт"));
    char buf[4];
    // The buffer of 4 holds three characters and the terminating null, while the full length is
    // still reported as 5. That is one byte per letter, where UTF-8 would take two for each.
    EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 3);  // cut to the buffer
    EXPECT_EQ(std::strlen(buf), 3u);
    EXPECT_EQ(GetWindowTextLengthA(h), 5);
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xCEu);  // "О" in code page 1251
    EXPECT_EQ(FindWindowA(kClass, "Отчёт"), h);
    log.clear();
    // The result tells whether the window was disabled before the call: FALSE here, and TRUE when
    // it is enabled again.
    EXPECT_FALSE(EnableWindow(h, FALSE));
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_TRUE(EnableWindow(h, TRUE));
    // Only disabling sends WM_CANCELMODE. The two WM_ENABLE messages belong to one call each.
    EXPECT_EQ(Messages(h), (Seq{WM_CANCELMODE, WM_ENABLE, WM_ENABLE}));
    EXPECT_EQ(GetWindowTextA(nullptr, buf, sizeof buf), 0);
}

TEST_F(WindowTest, PlacementKeepsTheNormalRectangleOfAMaximisedWindow)
{
    HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{30, 40, 330, 240});
    WINDOWPLACEMENT p{};
    ASSERT_TRUE(GetWindowPlacement(h, &p));
    // p started out zeroed, so the call itself filled in the length. SetWindowPlacement needs it
    // when p is reused below.
    EXPECT_EQ(p.length, 44u);
    EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    // The rectangle holds edges, not a size: the bottom is 240 for a window 200 high at 40.
    EXPECT_EQ(p.rcNormalPosition.left, 30);
    EXPECT_EQ(p.rcNormalPosition.bottom, 240);

    // Maximised: the placement still names the rectangle it goes back to,
    // and restoring goes back there.
    ShowWindow(h, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(GetWindowPlacement(h, &p));
    EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(p.rcNormalPosition.left, 30);
    EXPECT_EQ(p.rcNormalPosition.right, 330);
    RECT r{};
    GetWindowRect(h, &r);
    // The window really has the maximised width here, while its placement goes on naming 30 to
    // 330.
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMAXIMIZED));
    ShowWindow(h, SW_RESTORE);
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right, 330);

    // A stored placement applied to another window: hidden, it is placed
    // and stays hidden; maximised, it is shown maximised and restores to
    // the stored rectangle.
    HWND other = Top(WS_OVERLAPPEDWINDOW, RECT{0, 0, 100, 100});
    p.showCmd = SW_SHOWNORMAL;
    p.rcNormalPosition = RECT{50, 60, 450, 360};
    ASSERT_TRUE(SetWindowPlacement(other, &p));
    EXPECT_FALSE(IsWindowVisible(other));
    GetWindowRect(other, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.bottom, 360);
    p.showCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(SetWindowPlacement(other, &p));
    EXPECT_TRUE(IsZoomed(other));
    EXPECT_TRUE(IsWindowVisible(other));
    WINDOWPLACEMENT back{};
    ASSERT_TRUE(GetWindowPlacement(other, &back));
    // The stored rectangle is kept although the window was shown maximised at once.
    EXPECT_EQ(back.rcNormalPosition.top, 60);
    EXPECT_EQ(back.rcNormalPosition.right, 450);

    // A record of the wrong length and a stale window are refused.
    p.length = 40;
    // Differs from the accepted calls above in its length alone, so that must be the reason for
    // the refusal.
    EXPECT_FALSE(SetWindowPlacement(other, &p));
    DestroyWindow(other);
    EXPECT_FALSE(GetWindowPlacement(other, &back));
}
