// Message dispatch: the framework window procedure, the switch from
// messages to handlers with their argument forms, redirection, copying keys
// to the owner, focus and sizing defaults, auto-centring, the
// pre-translation walk, help requests and data exchange.
#include "ui/framework/wnd.h"

#include "core/base/exception.h"
#include "platform/window/scrollinfo.h"
#include "ui/framework/app.h"
#include "ui/framework/scrollbar/scrollctrl.h"
#include "ui/framework/wnd_dispatch.h"
#include "wnd_fixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Equality compares the name and all three numbers, so an argument a handler does not record has
// to stay 0 in the expected value as well.
struct Call {
    std::string name;
    intptr_t a = 0;
    intptr_t b = 0;
    intptr_t c = 0;
    bool operator==(const Call&) const = default;
};

// Records the handlers the switch calls, with the arguments they get.
class Probe : public CGWnd {
public:
    // In order of arrival. Creating a window can already add entries, such as the first size or
    // move, so tests that count entries or read calls[0] clear the list first.
    std::vector<Call> calls;
    // Copy of m_currentMsg taken by OnTimer after the nested send has returned.
    MSG seenAfterNested{};
    bool nestOnTimer = false;
    BOOL consumePreTranslate = FALSE;
    // The answer to a help request: 0 lets the walk go on to the next window, 1 ends it.
    LRESULT helpAnswer = 0;
    std::vector<UINT> commands;
    std::vector<std::pair<UINT, int>> notifications;  // control id, code
    std::vector<std::pair<UINT, WPARAM>> keysSeen;
    // Thrown once by DoDataExchange, which empties it first, so a later exchange succeeds again.
    std::optional<CFileException> throwOnExchange;
    // Starts at -1, which is neither TRUE nor FALSE, so a test can tell that no exchange has run.
    BOOL exchangeDirection = -1;

    void OnMove(int x, int y) override { calls.push_back({"OnMove", x, y}); }
    // The parameters are unsigned, so a coordinate of -5 in the message is recorded here as 65531.
    LRESULT OnNcHitTest(UINT x, UINT y) override
    {
        calls.push_back({"OnNcHitTest", static_cast<intptr_t>(x), static_cast<intptr_t>(y)});
        return HTCLIENT;
    }
    // Position goes in a and b and the key flags in c, the same layout the expected values in the
    // argument tests use.
    void OnMouseMove(UINT f, int x, int y) override
    {
        calls.push_back({"OnMouseMove", x, y, static_cast<intptr_t>(f)});
    }
    void OnLButtonUp(UINT, int x, int y) override { calls.push_back({"OnLButtonUp", x, y}); }
    void OnRButtonDown(UINT, int x, int y) override { calls.push_back({"OnRButtonDown", x, y}); }
    void OnNcMouseMove(UINT hit, int x, int y) override
    {
        calls.push_back({"OnNcMouseMove", x, y, static_cast<intptr_t>(hit)});
    }
    void OnContextMenu(HWND, UINT x, UINT y) override
    {
        calls.push_back({"OnContextMenu", static_cast<intptr_t>(x), static_cast<intptr_t>(y)});
    }
    BOOL OnSetCursor(HWND, UINT hit, UINT msg) override
    {
        calls.push_back({"OnSetCursor", static_cast<intptr_t>(hit), static_cast<intptr_t>(msg)});
        return TRUE;
    }
    // The base handler is not called, so the usable client size the tests read after a WM_SIZE
    // cannot depend on CGWnd::OnSize having run.
    void OnSize(UINT type, int cx, int cy) override
    {
        calls.push_back({"OnSize", cx, cy, static_cast<intptr_t>(type)});
    }
    // The bar handle is kept in c: null for the window's own bar, otherwise the control that sent
    // the request.
    void OnVScroll(UINT request, int pos, HWND bar) override
    {
        calls.push_back({"OnVScroll", static_cast<intptr_t>(request), pos, reinterpret_cast<intptr_t>(bar)});
    }
    void OnHScroll(UINT request, int pos, HWND bar) override
    {
        calls.push_back({"OnHScroll", static_cast<intptr_t>(request), pos, reinterpret_cast<intptr_t>(bar)});
    }
    void OnMouseWheel(WPARAM w, LPARAM) override { calls.push_back({"OnMouseWheel", static_cast<intptr_t>(w)}); }
    void OnInternalSysKeyDown(WPARAM w, LPARAM l) override
    {
        calls.push_back({"OnInternalSysKeyDown", static_cast<intptr_t>(w), l});
    }
    void OnTimer(WPARAM w, LPARAM) override
    {
        // SendMessageA returns only when the inner message has been fully handled. m_currentMsg is
        // copied after that, so it would show WM_USER + 50 if the window procedure did not put the
        // outer message back.
        if (nestOnTimer)
            SendMessageA(m_hWnd, WM_USER + 50, 7, 8);
        seenAfterNested = m_currentMsg;
        calls.push_back({"OnTimer", static_cast<intptr_t>(w)});
    }
    // The four key handlers note the key and then run the base version, so the framework's own key
    // handling still takes place in a Probe.
    LRESULT OnKeyDown(WPARAM w, LPARAM l) override
    {
        keysSeen.push_back({WM_KEYDOWN, w});
        return CGWnd::OnKeyDown(w, l);
    }
    void OnChar(WPARAM w, LPARAM l) override
    {
        keysSeen.push_back({WM_CHAR, w});
        CGWnd::OnChar(w, l);
    }
    void OnSysKeyDown(WPARAM w, LPARAM l) override
    {
        keysSeen.push_back({WM_SYSKEYDOWN, w});
        CGWnd::OnSysKeyDown(w, l);
    }
    void OnDeadChar(WPARAM w, LPARAM l) override
    {
        keysSeen.push_back({WM_DEADCHAR, w});
        CGWnd::OnDeadChar(w, l);
    }
    // Only the command id in the low word is recorded. The base handler still decides whether the
    // command counts as handled.
    BOOL OnCommand(WPARAM w, LPARAM l) override
    {
        commands.push_back(LOWORD(w));
        return CGWnd::OnCommand(w, l);
    }
    // Answers every notification with result 0 and reports it handled, so nothing goes on to the
    // base class.
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override
    {
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(l);
        notifications.push_back({static_cast<UINT>(w), static_cast<int>(hdr->code)});
        *result = 0;
        return TRUE;
    }
    // Does not call the base class, so the outcome of a walk depends on consumePreTranslate alone.
    // Tests of the framework's own pre-translation use a plain CGWnd instead.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        calls.push_back({"PreTranslateMessage", static_cast<intptr_t>(msg->message)});
        return consumePreTranslate;
    }
    // Only the help request is intercepted; every other message that arrives here keeps its base
    // behaviour.
    LRESULT OnMessageMapMsg(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == CGM_HELPREQUEST) {
            calls.push_back({"HelpRequest"});
            return helpAnswer;
        }
        return CGWnd::OnMessageMapMsg(message, w, l);
    }
    void DoDataExchange(void* context) override
    {
        exchangeDirection = static_cast<CGDataExchange*>(context)->m_bSaveAndValidate;
        // Reads the thread's handle while the exchange is running. That is the only moment it
        // names this dialog, since UpdateDialogData puts the earlier value back before it returns.
        if (CGWinThread* thread = GetCurrentThreadApp())
            calls.push_back({"Exchanging", reinterpret_cast<intptr_t>(thread->m_hWndDataExchange)});
        if (throwOnExchange) {
            // The error is copied out first because reset() destroys the stored object, and the
            // throw needs one that is still alive.
            const CFileException error = *throwOnExchange;
            throwOnExchange.reset();
            throw error;
        }
    }

    bool Called(const std::string& name) const
    {
        for (const auto& c : calls)
            if (c.name == name)
                return true;
        return false;
    }
    // Returns the first match, or null if there is none. The pointer goes into the vector, so it
    // is valid only until calls is cleared or grows.
    const Call* Find(const std::string& name) const
    {
        for (const auto& c : calls)
            if (c.name == name)
                return &c;
        return nullptr;
    }
};

class Dispatch : public FrameworkWindowTest {
protected:
    // Takes edges, not a size: {100, 100, 300, 250} makes a window 200 wide and 150 high. The
    // default style has neither border nor caption, so the client area fills the whole window.
    static bool CreateAt(CGWnd& wnd, RECT r, DWORD style = WS_POPUP | WS_VISIBLE, CGWnd* parent = nullptr)
    {
        return wnd.CreateEx(0, "w", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, 0);
    }
    // A message posted to `to` that waits in the queue.
    static bool Waiting(HWND to, UINT message, MSG* out = nullptr)
    {
        // The message number is both the lower and the upper filter, so other queued messages stay
        // where they are. PM_REMOVE takes the match out, so a second call finds only a further
        // copy.
        MSG m;
        if (!PeekMessageA(&m, to, message, message, PM_REMOVE))
            return false;
        if (out)
            *out = m;
        return true;
    }
};

// ---- the window procedure --------------------------------------------------

TEST_F(Dispatch, ProbeIsAnsweredEvenWithoutAnObject)
{
    Probe w;
    ASSERT_TRUE(CreateTop(w));
    const HWND h = w.m_hWnd;
    EXPECT_EQ(SendMessageA(h, CGM_PROBE, 0, 0), 1);
    // Detached, the window still belongs to a framework class.
    w.Detach();
    // The handle no longer leads to an object, so the answer 1 below has to come from the window
    // procedure itself.
    EXPECT_EQ(CGWnd::FromHandle(h), nullptr);
    EXPECT_EQ(SendMessageA(h, CGM_PROBE, 0, 0), 1);
    // After Detach the object no longer holds the handle, so the window has to be destroyed by
    // hand.
    DestroyWindow(h);
}

TEST_F(Dispatch, PrivateMessagesAndNotificationCodesKeepTheirNumbers)
{
    // Each name is compared with a literal number, so renumbering a constant fails here even
    // though all code that uses the name still compiles.
    const std::vector<std::pair<UINT, UINT>> messages = {
        {CGM_PROBE, 0x404},           {CGM_LAYOUTBAR, 0x361},       {CGM_STATUSTEXT, 0x362},
        {CGM_UPDATEUI, 0x363},        {CGM_FIRSTUPDATE, 0x364},     {CGM_HELPREQUEST, 0x365},
        {CGM_HELPHITTEST, 0x366},     {CGM_LEAVEHELP, 0x367},       {CGM_IDLETICK, 0x36A},
        {CGM_CENTERTARGET, 0x36B},    {CGM_SCROLLBARAUTO, 0x492},   {CGM_SCROLLBARWIDTH, 0x493},
        {CGM_SCROLLBARHEIGHT, 0x494}, {CGM_SCROLLBARLAYOUT, 0x495},
    };
    for (auto [name, number] : messages)
        EXPECT_EQ(name, number);
    const std::vector<std::pair<int, int>> codes = {
        {CGN_LBUTTONDOWN, -2}, {CGN_LBUTTONDBLCLK, -3}, {CGN_RBUTTONDOWN, -5},   {CGN_RBUTTONDBLCLK, -6},
        {CGN_SETFOCUS, -7},    {CGN_KILLFOCUS, -8},     {CGN_NCBUTTONDOWN, -25}, {CGN_NCDBLCLK, -26},
        {CGN_SYSKEYDOWN, -27}, {CGN_BUTTONUP, -29},     {CGN_NCBUTTONUP, -30},   {CGN_ESCAPE, -31},
        {CGN_DESTROYING, -32},
    };
    for (auto [name, code] : codes)
        EXPECT_EQ(name, code);

    // The registered system-key message reaches its handler and answers 0.
    Probe w;
    ASSERT_TRUE(CreateTop(w));
    // The system assigns the number at run time and returns the same one for the same string, so
    // only the text can be fixed here. A change of a single letter would give a different message.
    const UINT sysKey = RegisterWindowMessageA("CG_INTERNAL_SYS_KEY_DOWN_0105");
    EXPECT_EQ(GetInternalSysKeyMessage(), sysKey);
    EXPECT_EQ(SendMessageA(w.m_hWnd, sysKey, VK_F4, 0x20000001), 0);
    ASSERT_NE(w.Find("OnInternalSysKeyDown"), nullptr);
    EXPECT_EQ(*w.Find("OnInternalSysKeyDown"), (Call{"OnInternalSysKeyDown", VK_F4, 0x20000001}));
}

TEST_F(Dispatch, NestedMessageLeavesTheHandlersOwnMessageCurrent)
{
    Probe w;
    ASSERT_TRUE(CreateTop(w));
    w.nestOnTimer = true;
    // The outer message carries 42 and the nested one 7, so the checks on message and wParam below
    // show which of the two is current when OnTimer resumes.
    SendMessageA(w.m_hWnd, WM_TIMER, 42, 0);
    EXPECT_EQ(w.seenAfterNested.message, WM_TIMER);
    EXPECT_EQ(w.seenAfterNested.wParam, 42u);
    EXPECT_EQ(w.seenAfterNested.hwnd, w.m_hWnd);
}

TEST_F(Dispatch, UnhandledCommandEndsInThePreviousProcedure)
{
    // A plain window subclassed by a framework object.
    static std::vector<UINT> reached;
    // The list is static so that the captureless window procedure can reach it. It therefore
    // outlives the test and has to be emptied at the start.
    reached.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        reached.push_back(m);
        return DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "DispatchPlain";
    RegisterClassA(&wc);
    HWND plain = CreateWindowExA(0, "DispatchPlain", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    Probe w;
    ASSERT_TRUE(w.SubclassWindow(plain));
    // Creation and subclassing have already sent messages through the old procedure; they are
    // dropped so that the list holds only what the command causes.
    reached.clear();
    // A control notification with id 0 is not handled.
    SendMessageA(plain, WM_COMMAND, MAKEWPARAM(0, 1), reinterpret_cast<LPARAM>(plain));
    // Exactly one entry: the command is passed on once, and handling it sends nothing else to the
    // old procedure.
    EXPECT_EQ(reached, std::vector<UINT>{WM_COMMAND});
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(plain);
    UnregisterClassA("DispatchPlain", nullptr);
}

// ---- argument forms ----------------------------------------------------------

TEST_F(Dispatch, PositionsArriveUnsignedOrSignedByMessage)
{
    Probe w;
    ASSERT_TRUE(CreateTop(w));
    // The low word becomes 0xFFFB and the high word 0xFFFD. Read as unsigned they are 65531 and
    // 65533, read as signed 16-bit values -5 and -3, so the recorded numbers show which reading
    // the switch used.
    const LPARAM leftOfScreen = MAKELPARAM(-5, -3);
    struct Case {
        UINT message;
        WPARAM wParam;
        Call expected;
    };
    // The first three messages are read unsigned, the mouse messages signed. OnMove belongs to the
    // unsigned group although its parameters are int, so the handler's signature does not tell the
    // form.
    const std::vector<Case> cases = {
        {WM_MOVE, 0, {"OnMove", 65531, 65533}},
        {WM_NCHITTEST, 0, {"OnNcHitTest", 65531, 65533}},
        {WM_CONTEXTMENU, 0, {"OnContextMenu", 65531, 65533}},
        {WM_MOUSEMOVE, MK_SHIFT, {"OnMouseMove", -5, -3, MK_SHIFT}},
        {WM_LBUTTONUP, 0, {"OnLButtonUp", -5, -3}},
        {WM_RBUTTONDOWN, 0, {"OnRButtonDown", -5, -3}},
        {WM_NCMOUSEMOVE, HTCAPTION, {"OnNcMouseMove", -5, -3, HTCAPTION}},
    };
    for (const auto& c : cases) {
        w.calls.clear();
        SendMessageA(w.m_hWnd, c.message, c.wParam, leftOfScreen);
        // One message must give exactly one handler call, so a message that also reached a second
        // recorded handler would fail here.
        ASSERT_EQ(w.calls.size(), 1u) << c.expected.name;
        EXPECT_EQ(w.calls[0], c.expected) << c.expected.name;
    }
    // WM_SETCURSOR: hit code and mouse message, and the handler's answer.
    w.calls.clear();
    EXPECT_EQ(
        SendMessageA(w.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(w.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
        1);
    EXPECT_EQ(w.calls[0], (Call{"OnSetCursor", HTCLIENT, WM_MOUSEMOVE}));
}

TEST_F(Dispatch, SizeGivesTheFullSizeWhileEmbeddedBarsShrinkTheUsableArea)
{
    Probe w;
    ASSERT_TRUE(CreateTop(w));
    ASSERT_TRUE(w.AddEmbeddedScrollBar(SB_VERT, FALSE));
    ASSERT_TRUE(w.AddEmbeddedScrollBar(SB_HORZ, FALSE));
    CGWnd* vbar = w.m_vScrollBar;
    CGWnd* hbar = w.m_hScrollBar;
    // Only visible bars take space from the client area, so both have to be shown before the size
    // is sent.
    w.ShowScrollBar(SB_BOTH, TRUE);
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);

    w.calls.clear();
    // The size is sent by hand and the real window keeps its own. All expected values therefore
    // follow from the 300 by 200 in lParam: with bars 17 pixels thick the usable area would be 283
    // by 183.
    SendMessageA(w.m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    ASSERT_NE(w.Find("OnSize"), nullptr);
    EXPECT_EQ(*w.Find("OnSize"), (Call{"OnSize", 300, 200, SIZE_RESTORED}));
    EXPECT_EQ(w.GetClientSize().cx, 300 - cx);
    EXPECT_EQ(w.GetClientSize().cy, 200 - cy);
    EXPECT_EQ(w.m_prevClientSize.cx, 300 - cx);
    EXPECT_EQ(w.m_prevClientSize.cy, 200 - cy);
    // The bars sit along the right and bottom edges.
    RECT rv{}, rh{};
    GetWindowRect(vbar->m_hWnd, &rv);
    GetWindowRect(hbar->m_hWnd, &rh);
    POINT origin{0, 0};
    ClientToScreen(w.m_hWnd, &origin);
    // Window rectangles are in screen coordinates, so the client origin is subtracted before
    // comparing with positions inside the window.
    EXPECT_EQ(rv.left - origin.x, 300 - cx);
    EXPECT_EQ(rh.top - origin.y, 200 - cy);
    EXPECT_EQ(SendMessageA(w.m_hWnd, CGM_SCROLLBARWIDTH, 1, 0), cx);
    EXPECT_EQ(SendMessageA(w.m_hWnd, CGM_SCROLLBARHEIGHT, 0, 0), cy);

    // A hidden bar counts for nothing.
    ShowWindow(vbar->m_hWnd, SW_HIDE);
    EXPECT_EQ(SendMessageA(w.m_hWnd, CGM_SCROLLBARWIDTH, 1, 0), 0);
    SendMessageA(w.m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    // The width returns in full with the next WM_SIZE, while the horizontal bar, still visible,
    // goes on taking its height.
    EXPECT_EQ(w.GetClientSize().cx, 300);
    EXPECT_EQ(w.GetClientSize().cy, 200 - cy);
}

TEST_F(Dispatch, ScrollRequestsTakeThe32BitPositions)
{
    Probe w;
    ASSERT_TRUE(CreateTop(w));
    CGWnd control;
    ASSERT_TRUE(control.Create(&w, WS_CHILD | WS_VISIBLE, 0));
    // The last two fields are the position, 100000, and the track position, 70000. They differ so
    // that the result shows which one was read, and both exceed 65535, so neither would fit in the
    // 16 bits of wParam.
    SCROLLINFO own{sizeof(SCROLLINFO), SIF_ALL, 0, 500000, 10, 100000, 70000};
    SetScrollInfo(w.m_hWnd, SB_VERT, &own, FALSE);
    SetScrollInfo(w.m_hWnd, SB_HORZ, &own, FALSE);
    // The control gets other numbers than the window's own bars, so reading the wrong bar would
    // show in the result.
    SCROLLINFO ctl{sizeof(SCROLLINFO), SIF_ALL, 0, 500000, 10, 300000, 250000};
    SetScrollInfo(control.m_hWnd, SB_CTL, &ctl, FALSE);
    const LPARAM self = 0;
    const LPARAM other = reinterpret_cast<LPARAM>(control.m_hWnd);
    struct Case {
        UINT message;
        UINT request;
        LPARAM bar;
        int position;
    };
    // The two thumb requests take the track position and the others here the current position. A
    // null bar means the window's own, read by the direction of the message; a handle means that
    // control's values.
    const std::vector<Case> cases = {
        {WM_VSCROLL, SB_THUMBTRACK, self, 70000},   {WM_VSCROLL, SB_THUMBPOSITION, self, 70000},
        {WM_VSCROLL, SB_LINEDOWN, self, 100000},    {WM_HSCROLL, SB_PAGELEFT, self, 100000},
        {WM_VSCROLL, SB_THUMBTRACK, other, 250000}, {WM_HSCROLL, SB_ENDSCROLL, other, 300000},
    };
    for (const auto& c : cases) {
        w.calls.clear();
        // The 16-bit position in wParam is not used.
        SendMessageA(w.m_hWnd, c.message, MAKEWPARAM(c.request, 1234), c.bar);
        ASSERT_EQ(w.calls.size(), 1u);
        EXPECT_EQ(w.calls[0].a, static_cast<intptr_t>(c.request));
        EXPECT_EQ(w.calls[0].b, c.position) << c.message << " " << c.request;
        EXPECT_EQ(w.calls[0].c, c.bar);
    }
}

// ---- redirection ---------------------------------------------------------------

TEST_F(Dispatch, RedirectedKeysArePostedUnchangedToTheTarget)
{
    Probe w, target;
    ASSERT_TRUE(CreateTop(w));
    ASSERT_TRUE(CreateTop(target));
    // Messages left over from creating the windows are removed, so what Waiting finds later was
    // posted by the redirection.
    DrainQueue();
    w.m_redirectKeys = TRUE;
    w.m_keyTarget = target.m_hWnd;
    for (UINT m :
         {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_DEADCHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR, WM_SYSDEADCHAR}) {
        // The sender gets 0 at once. The key is then taken from the queue before the target has
        // handled it, which shows that it was posted, not sent.
        EXPECT_EQ(SendMessageA(w.m_hWnd, m, 'Q', 0x1234), 0);
        MSG posted{};
        ASSERT_TRUE(Waiting(target.m_hWnd, m, &posted)) << m;
        EXPECT_EQ(posted.wParam, static_cast<WPARAM>('Q'));
        EXPECT_EQ(posted.lParam, 0x1234);
    }
    EXPECT_TRUE(w.keysSeen.empty());
}

TEST_F(Dispatch, WheelStaysOverTheClientAreaAndIsPostedFromOutside)
{
    Probe w, target;
    ASSERT_TRUE(CreateAt(w, {100, 100, 300, 250}));
    ASSERT_TRUE(CreateTop(target));
    DrainQueue();
    w.m_redirectKeys = TRUE;
    w.m_keyTarget = target.m_hWnd;
    POINT origin{0, 0};
    ClientToScreen(w.m_hWnd, &origin);
    // The cases are built from the usable size, so they stay right whatever client area the window
    // ends up with.
    const SIZE usable = w.GetClientSize();
    struct Case {
        POINT client;
        bool handledHere;
    };
    const std::vector<Case> cases = {
        {{10, 10}, true},
        {{usable.cx, usable.cy}, true},  // the far edge still counts as inside
        {{usable.cx + 1, 10}, false},
        {{-1, 10}, false},
        {{10, usable.cy + 5}, false},
    };
    for (const auto& c : cases) {
        w.calls.clear();
        // The cursor decides, not the message: lParam names the client origin in every case, which
        // is inside, yet the last three cases are still redirected.
        SetCursorPos(origin.x + c.client.x, origin.y + c.client.y);
        SendMessageA(w.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(origin.x, origin.y));
        EXPECT_EQ(w.Called("OnMouseWheel"), c.handledHere) << c.client.x << "," << c.client.y;
        // Looking also removes the posted wheel message, so each case starts without one from the
        // case before.
        EXPECT_EQ(Waiting(target.m_hWnd, WM_MOUSEWHEEL), !c.handledHere);
    }
}

TEST_F(Dispatch, RedirectedMouseMessagesReachTheTargetInItsCoordinates)
{
    Probe w, target;
    ASSERT_TRUE(CreateAt(w, {100, 100, 300, 300}));
    ASSERT_TRUE(CreateAt(target, {400, 150, 600, 300}));
    w.m_redirectMouse = TRUE;
    w.m_mouseTarget = target.m_hWnd;
    POINT wo{0, 0}, to{0, 0};
    ClientToScreen(w.m_hWnd, &wo);
    ClientToScreen(target.m_hWnd, &to);
    // The target has the click as soon as the call returns, without the queue being read, so mouse
    // messages are sent where keys are posted.
    EXPECT_EQ(SendMessageA(w.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 20)), 0);
    EXPECT_FALSE(w.Called("OnLButtonUp"));
    ASSERT_NE(target.Find("OnLButtonUp"), nullptr);
    // The point goes from client to screen and back into the target. With client origins at (100,
    // 100) and (400, 150), the point (10, 20) is (110, 120) on the screen and (-290, -30) in the
    // target.
    EXPECT_EQ(*target.Find("OnLButtonUp"), (Call{"OnLButtonUp", 10 + wo.x - to.x, 20 + wo.y - to.y}));
    // Non-client messages keep their (screen) point.
    SendMessageA(w.m_hWnd, WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(150, 105));
    ASSERT_NE(target.Find("OnNcMouseMove"), nullptr);
    EXPECT_EQ(*target.Find("OnNcMouseMove"), (Call{"OnNcMouseMove", 150, 105, HTCAPTION}));
}

TEST_F(Dispatch, NotificationsGoToTheOwnerThenTheParent)
{
    Probe owner, parent, w;
    ASSERT_TRUE(CreateAt(owner, {0, 0, 100, 100}));
    ASSERT_TRUE(CreateAt(parent, {200, 0, 300, 100}));
    // The owner is not an ancestor of this child, so a notification in one list or the other shows
    // which route was taken. The id 12 is the child's own control id and comes along as wParam.
    ASSERT_TRUE(w.Create(&parent, WS_CHILD | WS_VISIBLE, 12));
    w.SetOwner(&owner);
    EXPECT_EQ(w.NotifyOwner(CGN_LBUTTONDOWN), 0);
    EXPECT_EQ(owner.notifications, (std::vector<std::pair<UINT, int>>{{12u, CGN_LBUTTONDOWN}}));
    EXPECT_TRUE(parent.notifications.empty());
    // Without an owner the parent object hears it (here another window
    // than the Win32 parent); without either, the Win32 parent.
    w.SetOwner(nullptr);
    w.m_parent = &owner;
    w.NotifyOwner(CGN_ESCAPE);
    EXPECT_EQ(owner.notifications.back(), (std::pair<UINT, int>{12u, CGN_ESCAPE}));
    EXPECT_TRUE(parent.notifications.empty());
    // With both pointers null, NotifyOwner still finds a receiver through the window handle's real
    // parent.
    w.m_parent = nullptr;
    w.NotifyOwner(CGN_RBUTTONDOWN);
    EXPECT_EQ(parent.notifications, (std::vector<std::pair<UINT, int>>{{12u, CGN_RBUTTONDOWN}}));
    // Keys follow the owner too.
    w.SetOwner(&owner);
    EXPECT_EQ(w.SendToOwner(WM_CHAR, 'z', 0), 0);
    EXPECT_EQ(owner.keysSeen, (std::vector<std::pair<UINT, WPARAM>>{{WM_CHAR, 'z'}}));
    w.SetOwner(nullptr);
    EXPECT_EQ(w.SendToOwner(WM_CHAR, 'y', 0), 0);  // nobody: nothing sent
    EXPECT_EQ(owner.keysSeen.size(), 1u);
}

// ---- keys, focus and sizing ------------------------------------------------------

TEST_F(Dispatch, KeysAreCopiedToTheOwnerFirst)
{
    Probe owner, w;
    ASSERT_TRUE(CreateTop(owner));
    // No owner is set here, so the copies go to the object passed as parent.
    ASSERT_TRUE(w.Create(&owner, WS_CHILD | WS_VISIBLE, 5));
    const std::vector<UINT> copied = {WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN};
    for (UINT m : copied)
        SendMessageA(w.m_hWnd, m, 'K', 0);
    SendMessageA(w.m_hWnd, WM_DEADCHAR, '^', 0);
    // The owner saw each key (dead characters are not copied), then the
    // child handled its own.
    EXPECT_EQ(owner.keysSeen,
              (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'K'}, {WM_CHAR, 'K'}, {WM_SYSKEYDOWN, 'K'}}));
    // Three copied keys and the dead character: copying a key to the owner does not take it away
    // from the child.
    EXPECT_EQ(w.keysSeen.size(), 4u);

    owner.keysSeen.clear();
    w.m_noKeyForwarding = TRUE;
    for (UINT m : copied)
        SendMessageA(w.m_hWnd, m, 'K', 0);
    EXPECT_TRUE(owner.keysSeen.empty());
}

TEST_F(Dispatch, KeyHandlerStopsWhenTheOwnerDestroysTheWindow)
{
    class Killer : public Probe {
    public:
        CGWnd* victim = nullptr;
        // Deletes the child while the child is still in the middle of its own WM_KEYDOWN. Once
        // this returns, the child's code must not touch a member again.
        LRESULT OnKeyDown(WPARAM, LPARAM) override
        {
            delete victim;
            victim = nullptr;
            return 0;
        }
    };
    Killer owner;
    ASSERT_TRUE(CreateTop(owner));
    // On the heap because the owner's handler deletes it. After the key has been sent this pointer
    // is dangling, so the handle is saved beforehand and only that is checked.
    auto* w = new CGWnd;
    ASSERT_TRUE(w->Create(&owner, WS_CHILD | WS_VISIBLE, 6));
    owner.victim = w;
    const HWND h = w->m_hWnd;
    EXPECT_EQ(SendMessageA(h, WM_KEYDOWN, VK_RETURN, 0), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(owner.victim, nullptr);
}

TEST_F(Dispatch, LosingTheFocusOutsideNotifiesTheOwner)
{
    Probe owner, w, inner, elsewhere;
    ASSERT_TRUE(CreateAt(owner, {0, 0, 400, 300}));
    ASSERT_TRUE(w.Create(&owner, WS_CHILD | WS_VISIBLE, 7));
    ASSERT_TRUE(inner.Create(&w, WS_CHILD | WS_VISIBLE, 8));
    ASSERT_TRUE(elsewhere.Create(&owner, WS_CHILD | WS_VISIBLE, 9));
    w.m_notifyKillFocus = TRUE;
    SetFocus(w.m_hWnd);
    // inner is a child of w, so the focus has not left w's tree and the owner hears nothing.
    SetFocus(inner.m_hWnd);  // inside: no notification
    EXPECT_TRUE(owner.notifications.empty());
    SetFocus(w.m_hWnd);
    SetFocus(elsewhere.m_hWnd);
    // One entry for all the moves so far: only the step to the sibling window counts as leaving.
    EXPECT_EQ(owner.notifications, (std::vector<std::pair<UINT, int>>{{7u, CGN_KILLFOCUS}}));
    EXPECT_FALSE(w.m_hasFocus);

    // Without the setting nothing is sent.
    owner.notifications.clear();
    w.m_notifyKillFocus = FALSE;
    SetFocus(w.m_hWnd);
    SetFocus(elsewhere.m_hWnd);
    EXPECT_TRUE(owner.notifications.empty());
}

TEST_F(Dispatch, LeftClickTakesTheFocus)
{
    Probe top, w;
    ASSERT_TRUE(CreateAt(top, {0, 0, 400, 300}));
    ASSERT_TRUE(w.Create(&top, WS_CHILD | WS_VISIBLE, 3));
    SetFocus(top.m_hWnd);
    EXPECT_FALSE(w.m_hasFocus);
    // Probe does not override the button-down handler, so it is the framework's default that takes
    // the focus.
    SendMessageA(w.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    EXPECT_EQ(GetFocus(), w.m_hWnd);
    EXPECT_TRUE(w.m_hasFocus);
}

TEST_F(Dispatch, SizingIsClampedToTheTrackLimits)
{
    Probe w;
    ASSERT_TRUE(CreateTop(w));
    struct Case {
        int minW, minH, maxW, maxH;
        RECT in;
        RECT out;
    };
    // A limit of 0 means there is none. Only the right and bottom edges move: in the second case
    // the height is cut from 490 to 50, so bottom becomes 10 + 50 = 60 and the width stays.
    const std::vector<Case> cases = {
        {0, 0, 0, 0, {10, 10, 20, 20}, {10, 10, 20, 20}},      // no limit: left alone
        {0, 0, 0, 50, {10, 10, 500, 500}, {10, 10, 500, 60}},  // only a maximum height
        {100, 80, 0, 0, {10, 10, 20, 20}, {10, 10, 110, 90}},  // minimums
        {0, 0, 120, 0, {5, 5, 400, 400}, {5, 5, 125, 400}},    // maximum width
        {50, 50, 60, 60, {0, 0, 55, 100}, {0, 0, 55, 60}},     // inside the width limits
    };
    for (const auto& c : cases) {
        w.m_minTrackWidth = c.minW;
        w.m_minTrackHeight = c.minH;
        w.m_maxTrackWidth = c.maxW;
        w.m_maxTrackHeight = c.maxH;
        // The handler changes the rectangle in place through lParam, so it gets a copy and the
        // case keeps its input.
        RECT r = c.in;
        EXPECT_EQ(SendMessageA(w.m_hWnd, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r)), 0);
        EXPECT_TRUE(EqualRect(&r, &c.out)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// ---- auto-centring ----------------------------------------------------------------

class DialogProbe : public Probe {
public:
    // A negative x means the dialog does not move itself.
    POINT moveTo{-1, -1};
    // Runs while WM_INITDIALOG is being handled, so a move made here is seen by the centring that
    // follows. The zero width and height are ignored because of SWP_NOSIZE.
    BOOL OnInitDialogMsg() override
    {
        if (moveTo.x >= 0)
            SetWindowPos(m_hWnd, nullptr, moveTo.x, moveTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    }
};

TEST_F(Dispatch, DialogsAreCentredUnlessPlacedOrShown)
{
    Probe owner;
    ASSERT_TRUE(CreateAt(owner, {100, 100, 700, 500}));
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* name;
        DWORD style;
        bool withOwner;
        bool ownerDisabled;
        POINT moveTo;
        POINT expected;  // top-left afterwards
    };
    // The owner covers 100 to 700 by 100 to 500, so its centre is (400, 300), and a dialog of 200
    // by 100 centred there starts at (300, 250). A dialog left alone stays at (10, 20), where it
    // was created.
    const std::vector<Case> cases = {
        {"no owner: on the screen", WS_POPUP, false, false, {-1, -1}, {(screenW - 200) / 2, (screenH - 100) / 2}},
        {"disabled owner: over it", WS_POPUP, true, true, {-1, -1}, {400 - 100, 300 - 50}},
        {"enabled framework owner", WS_POPUP, true, false, {-1, -1}, {10, 20}},
        {"moved by its OnInitDialog", WS_POPUP, false, false, {30, 40}, {30, 40}},
        {"visible before", WS_POPUP | WS_VISIBLE, false, false, {-1, -1}, {10, 20}},
    };
    for (const auto& c : cases) {
        DialogProbe dlg;
        dlg.moveTo = c.moveTo;
        if (c.withOwner)
            ASSERT_TRUE(dlg.CreateEx(0, "dlg", c.style, 10, 20, 200, 100, &owner, 0));
        else
            ASSERT_TRUE(dlg.CreateEx(0, "dlg", c.style, 10, 20, 200, 100, nullptr, 0));
        // Set after creation and before WM_INITDIALOG, because the owner's state at that message
        // decides whether the dialog is centred.
        EnableWindow(owner.m_hWnd, !c.ownerDisabled);
        SendMessageA(dlg.m_hWnd, WM_INITDIALOG, 0, 0);
        RECT r{};
        GetWindowRect(dlg.m_hWnd, &r);
        EXPECT_EQ(r.left, c.expected.x) << c.name;
        EXPECT_EQ(r.top, c.expected.y) << c.name;
        EXPECT_EQ(r.right - r.left, 200) << c.name;
        // All cases share one owner, so it is enabled again for the next.
        EnableWindow(owner.m_hWnd, TRUE);
    }
}

// ---- pre-translation ------------------------------------------------------------------

TEST_F(Dispatch, PreTranslateWalkGoesUpToTheTopWindowOnly)
{
    Probe top, middle, leaf;
    ASSERT_TRUE(CreateAt(top, {0, 0, 300, 300}));
    ASSERT_TRUE(middle.Create(&top, WS_CHILD | WS_VISIBLE, 1));
    ASSERT_TRUE(leaf.Create(&middle, WS_CHILD | WS_VISIBLE, 2));
    // The walk starts at the window named in the message, here the leaf, and climbs from parent to
    // parent.
    MSG msg{leaf.m_hWnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};

    // Nobody consumes: every window up to the top is asked.
    EXPECT_FALSE(WalkPreTranslateTree(top.m_hWnd, &msg));
    EXPECT_TRUE(leaf.Called("PreTranslateMessage") && middle.Called("PreTranslateMessage") &&
                top.Called("PreTranslateMessage"));

    // The walk stops after the given top window.
    for (Probe* p : {&top, &middle, &leaf})
        p->calls.clear();
    EXPECT_FALSE(WalkPreTranslateTree(middle.m_hWnd, &msg));
    EXPECT_FALSE(top.Called("PreTranslateMessage"));

    // The first window that consumes ends it.
    middle.consumePreTranslate = TRUE;
    for (Probe* p : {&top, &middle, &leaf})
        p->calls.clear();
    EXPECT_TRUE(WalkPreTranslateTree(top.m_hWnd, &msg));
    // The leaf is asked first and declines, then the middle window consumes the message, so the
    // top window is not reached although it is the limit.
    EXPECT_TRUE(leaf.Called("PreTranslateMessage"));
    EXPECT_FALSE(top.Called("PreTranslateMessage"));
}

TEST_F(Dispatch, WheelIsReaddressedToTheFrameworkWindowUnderTheCursor)
{
    // Plain CGWnd objects, because Probe replaces PreTranslateMessage and would bypass the code
    // under test.
    CGWnd a, b;
    ASSERT_TRUE(CreateAt(a, {0, 0, 200, 200}));
    ASSERT_TRUE(CreateAt(b, {300, 0, 500, 200}));
    // x = 400 lies in b, which spans 300 to 500, and outside a, which ends at 200.
    SetCursorPos(400, 100);
    MSG msg{a.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(400, 100), 0, {400, 100}};
    // FALSE although the message was changed: it is not consumed, and the caller still has to
    // dispatch it, now to the new window.
    EXPECT_FALSE(a.PreTranslateMessage(&msg));
    EXPECT_EQ(msg.hwnd, b.m_hWnd);
    // Switched off, the message stays where it was.
    msg.hwnd = a.m_hWnd;
    a.m_wheelRedirect = FALSE;
    a.PreTranslateMessage(&msg);
    EXPECT_EQ(msg.hwnd, a.m_hWnd);
}

// ---- help ------------------------------------------------------------------------------

TEST_F(Dispatch, HelpWalkEndsInTheDefaultHelpCommand)
{
    Probe top, child;
    ASSERT_TRUE(CreateAt(top, {0, 0, 300, 300}));
    ASSERT_TRUE(child.Create(&top, WS_CHILD | WS_VISIBLE, 4));
    // The walk begins at the focus window, so the child has to hold the focus to be asked first.
    SetFocus(child.m_hWnd);

    // Nobody answers: the focus window and its parent were asked, then
    // 0xE147 goes to the window itself.
    child.OnHelp();
    EXPECT_TRUE(child.Called("HelpRequest"));
    EXPECT_TRUE(top.Called("HelpRequest"));
    EXPECT_EQ(child.commands, std::vector<UINT>{0xE147});

    // The parent answers: the walk stops there.
    child.calls.clear();
    child.commands.clear();
    // The child still answers 0, so the request moves up to the parent, whose 1 ends the walk
    // before the default command is sent.
    top.helpAnswer = 1;
    child.OnHelp();
    EXPECT_TRUE(child.commands.empty());
}

TEST_F(Dispatch, WinHelpCancelsModesAndCallsTheHelpEngine)
{
    struct Seen {
        HWND owner;
        std::string file;
        UINT command;
        DWORD_PTR data;
    };
    // Static so that the captureless handler can reach it, and cleared because it keeps its
    // contents between runs.
    static std::vector<Seen> seen;
    seen.clear();
    CGWinHelpHandler previous =
        SetWinHelpHandler([](HWND owner, const char* file, UINT command, DWORD_PTR data) -> BOOL {
            // A null file name is stored as an empty string, since a std::string must not be built
            // from a null pointer.
            seen.push_back({owner, file ? file : "", command, data});
            return TRUE;
        });
    class ModeProbe : public Probe {
    public:
        int cancels = 0;
        void OnCancelMode() override { ++cancels; }
    };
    ModeProbe top, child;
    ASSERT_TRUE(CreateAt(top, {0, 0, 300, 300}));
    ASSERT_TRUE(child.Create(&top, WS_CHILD | WS_VISIBLE, 4));
    child.WinHelp(0x10064, HELP_CONTEXT);
    // Help was asked for on the child only, yet both it and its top-level window are told once to
    // leave their modes. The engine then gets the top-level window as owner.
    EXPECT_EQ(child.cancels, 1);
    EXPECT_EQ(top.cancels, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].owner, top.m_hWnd);
    EXPECT_EQ(seen[0].command, HELP_CONTEXT);
    EXPECT_EQ(seen[0].data, 0x10064u);
    // The handler is global state; putting the previous one back keeps later tests from writing
    // into this list.
    SetWinHelpHandler(previous);
}

TEST_F(Dispatch, HelpKeyOnATopLevelWindowAsksTheMainWindow)
{
    CGWinApp app;
    Probe main, top, child;
    ASSERT_TRUE(CreateAt(main, {0, 0, 100, 100}));
    ASSERT_TRUE(CreateAt(top, {200, 0, 300, 100}));
    ASSERT_TRUE(child.Create(&top, WS_CHILD | WS_VISIBLE, 2));
    // The help command is sent to the window named here, which is neither the parent nor the owner
    // of the two that receive WM_HELP.
    app.m_pMainWnd = &main;
    struct Case {
        Probe* window;
        int heldKey;  // 0: none
        LRESULT answer;
        bool mainAsked;
    };
    // With no modifier held the answer is 1 and the main window gets the command. With Shift, Ctrl
    // or Alt down the answer is 0 and no command is sent.
    const std::vector<Case> cases = {
        {&top, 0, 1, true},         {&child, 0, 1, true},  // a child passes it on to its parent
        {&top, VK_SHIFT, 0, false}, {&top, VK_CONTROL, 0, false}, {&top, VK_MENU, 0, false},
    };
    for (const auto& c : cases) {
        main.commands.clear();
        if (c.heldKey) {
            InjectKey(static_cast<UINT>(c.heldKey), true);
            DrainQueue();  // the key state follows the messages taken
        }
        EXPECT_EQ(SendMessageA(c.window->m_hWnd, WM_HELP, 0, 0), c.answer);
        EXPECT_EQ(main.commands == std::vector<UINT>{0xE146}, c.mainAsked) << c.heldKey;
        // The key is released and the queue emptied again, otherwise the next case would start
        // with this modifier still held.
        if (c.heldKey)
            InjectKey(static_cast<UINT>(c.heldKey), false);
        DrainQueue();
    }
    // main is declared after app and so is destroyed before it; clearing the pointer keeps app
    // from holding a dead window during its own destruction.
    app.m_pMainWnd = nullptr;
}

// ---- data exchange ------------------------------------------------------------------------

TEST_F(Dispatch, DataExchangeReportsAFailureAndAnswersFalse)
{
    MessageBoxRecorder boxes;
    CGWinApp app;  // the thread object names the dialog while it exchanges
    Probe dlg;
    ASSERT_TRUE(CreateTop(dlg));
    // A recognisable value that is no real window. Finding it again afterwards shows that the
    // earlier handle was restored, not merely cleared.
    app.m_hWndDataExchange = reinterpret_cast<HWND>(0x1234);

    EXPECT_TRUE(UpdateDialogData(&dlg, TRUE));
    EXPECT_EQ(dlg.exchangeDirection, TRUE);
    ASSERT_NE(dlg.Find("Exchanging"), nullptr);
    // During the exchange the thread named the dialog; the next check shows that this lasted no
    // longer than the call.
    EXPECT_EQ(dlg.Find("Exchanging")->a, reinterpret_cast<intptr_t>(dlg.m_hWnd));
    EXPECT_EQ(app.m_hWndDataExchange, reinterpret_cast<HWND>(0x1234));
    EXPECT_TRUE(boxes.boxes.empty());

    dlg.throwOnExchange.emplace(CFileException::fileNotFound, 2, "a.txt");
    // The exception does not leave the function: it becomes one message box and the answer FALSE.
    EXPECT_FALSE(UpdateDialogData(&dlg, FALSE));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The mask keeps only the icon bits of the box type, so the choice of buttons does not matter
    // here.
    EXPECT_EQ(boxes.boxes[0].type & 0xF0u, MB_ICONEXCLAMATION);
    // The earlier handle also has to come back when the exchange ends in an exception.
    EXPECT_EQ(app.m_hWndDataExchange, reinterpret_cast<HWND>(0x1234));
}

}  // namespace
