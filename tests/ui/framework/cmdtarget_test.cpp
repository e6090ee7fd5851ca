// Command routing through message maps, command-state updates, reference
// counting and interface lookup.
#include "ui/framework/cmdtarget.h"

#include "wnd_fixture.h"

#include <string>

namespace {

// Which handler ran, with what.
struct Calls {
    std::vector<std::string> names;
    std::vector<UINT> ids;
};

class CBaseTarget : public CCmdTarget {
    CG_DECLARE_MESSAGE_MAP()

public:
    Calls calls;
    bool exAnswer = true;

    void OnBase150() { calls.names.push_back("base150"); }
    void OnBaseOnly() { calls.names.push_back("baseonly"); }
    void OnRange(UINT id)
    {
        calls.names.push_back("range");
        calls.ids.push_back(id);
    }
    bool OnEx(UINT id)
    {
        calls.names.push_back("ex");
        calls.ids.push_back(id);
        return exAnswer;
    }
    void OnFirst() { calls.names.push_back("first"); }
    void OnSecond() { calls.names.push_back("second"); }
    void OnNotifyCode() { calls.names.push_back("notify"); }
};

CG_BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
CG_ON_COMMAND(150, OnBase150)
CG_ON_COMMAND(300, OnBaseOnly)
CG_ON_COMMAND_RANGE(100, 200, OnRange)
CG_ON_COMMAND_EX(400, OnEx)
CG_ON_COMMAND(500, OnFirst)
CG_ON_COMMAND(500, OnSecond)
CG_ON_CONTROL(7, 600, OnNotifyCode)
CG_END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
    CG_DECLARE_MESSAGE_MAP()

public:
    void OnDerived150() { calls.names.push_back("derived150"); }
};

CG_BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
CG_ON_COMMAND(150, OnDerived150)
CG_END_MESSAGE_MAP()

TEST(MessageMap, LookupWalksFromTheDerivedMapUp)
{
    struct Case {
        UINT id;
        int code;
        bool derived;
        BOOL handled;
        const char* ran;  // nullptr: nothing ran
    };
    const Case cases[] = {
        {150, 0, false, TRUE, "base150"},    // the single entry comes before the range
        {150, 0, true, TRUE, "derived150"},  // the derived map wins
        {300, 0, true, TRUE, "baseonly"},    // not in the derived map: the base's
        {100, 0, false, TRUE, "range"},      // range bounds are inclusive
        {200, 0, false, TRUE, "range"},     {201, 0, false, FALSE, nullptr},
        {99, 0, false, FALSE, nullptr},     {500, 0, false, TRUE, "first"},    // within one map the earlier entry wins
        {600, 7, false, TRUE, "notify"},                                       // the code must match too
        {600, 0, false, FALSE, nullptr},    {150, -1, false, FALSE, nullptr},  // no update handler for 150
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " code " << c.code << " derived " << c.derived);
        CDerivedTarget derived;
        CBaseTarget base;
        CBaseTarget& t = c.derived ? derived : base;
        EXPECT_EQ(t.OnCmdMsg(c.id, c.code, nullptr, nullptr), c.handled);
        if (c.ran) {
            ASSERT_EQ(t.calls.names.size(), 1u);
            EXPECT_EQ(t.calls.names[0], c.ran);
        } else {
            EXPECT_TRUE(t.calls.names.empty());
        }
    }
}

TEST(MessageMap, HandlerFormsAndTheirAnswers)
{
    CBaseTarget t;
    // A range handler gets the id.
    EXPECT_TRUE(t.OnCmdMsg(123, 0, nullptr, nullptr));
    EXPECT_EQ(t.calls.ids, std::vector<UINT>{123});
    // An extended handler's answer is the dispatch's answer.
    t.exAnswer = false;
    EXPECT_FALSE(t.OnCmdMsg(400, 0, nullptr, nullptr));
    t.exAnswer = true;
    EXPECT_TRUE(t.OnCmdMsg(400, 0, nullptr, nullptr));
    EXPECT_EQ(t.calls.names, (std::vector<std::string>{"range", "ex", "ex"}));

    // With a handler-info record nothing runs; the record names the handler.
    CGHandlerInfo info{};
    EXPECT_TRUE(t.OnCmdMsg(300, 0, nullptr, &info));
    EXPECT_EQ(info.target, &t);
    EXPECT_NE(info.handler, nullptr);
    EXPECT_EQ(t.calls.names.size(), 3u);

    // An unknown signature in a command entry is not dispatched.
    EXPECT_FALSE(CCmdTarget::DispatchCmdMsg(&t, info.handler, 42, 300, nullptr, nullptr));
    EXPECT_EQ(t.calls.names.size(), 3u);
}

TEST(MessageMap, FindMessageEntryStopsAtTheEnd)
{
    const CGMessageMapEntry entries[] = {
        {WM_COMMAND, 10, 20, 0, nullptr, 0},
        {WM_TIMER, 0, 0, 0, nullptr, 0},
        {0, 0, 0, 0, nullptr, 0},
        {WM_PAINT, 0, 0, 0, nullptr, 0},  // beyond the end marker
    };
    EXPECT_EQ(FindMessageEntry(entries, WM_COMMAND, 0, 15), &entries[0]);
    EXPECT_EQ(FindMessageEntry(entries, WM_COMMAND, 0, 21), nullptr);
    EXPECT_EQ(FindMessageEntry(entries, WM_COMMAND, 1, 15), nullptr);
    EXPECT_EQ(FindMessageEntry(entries, WM_TIMER, 0, 0), &entries[1]);
    EXPECT_EQ(FindMessageEntry(entries, WM_PAINT, 0, 0), nullptr);
    // Ids compare unsigned: a "negative" id is above every small range.
    const CGMessageMapEntry high[] = {{WM_COMMAND, 0xFFFFFF00u, 0xFFFFFFFFu, 0, nullptr, 0}, {0, 0, 0, 0, nullptr, 0}};
    EXPECT_EQ(FindMessageEntry(high, WM_COMMAND, 0, static_cast<UINT>(-5)), &high[0]);
    EXPECT_EQ(FindMessageEntry(high, WM_COMMAND, 0, 5), nullptr);
}

// ---- command-state updates --------------------------------------------------

class CUpdateTarget : public CCmdTarget {
    CG_DECLARE_MESSAGE_MAP()

public:
    int runs = 0;
    int updates = 0;
    bool updateEnables = false;  // the update handler calls Enable(TRUE)
    bool updateDisables = false;
    void OnHandled() { ++runs; }
    void OnUpdate(CGCmdUI* ui)
    {
        ++updates;
        if (updateDisables)
            ui->Enable(FALSE);
        else if (updateEnables)
            ui->Enable(TRUE);
    }
};

CG_BEGIN_MESSAGE_MAP(CUpdateTarget, CCmdTarget)
CG_ON_COMMAND(10, OnHandled)
CG_ON_UPDATE_COMMAND_UI(10, OnUpdate)
CG_ON_COMMAND(20, OnHandled)
CG_ON_UPDATE_COMMAND_UI(30, OnUpdate)
CG_END_MESSAGE_MAP()

TEST(CommandUpdate, DoUpdateDisablesOnlyWhatNothingHandles)
{
    struct Case {
        UINT id;
        BOOL disableIfNoHandler;
        bool updateEnables;
        BOOL answer;
        BOOL enabledAfter;
        bool enableCalled;
    };
    const Case cases[] = {
        {10, TRUE, false, TRUE, TRUE, true},  // silent update handler: enabled, a command handler exists
        {10, TRUE, true, TRUE, TRUE, true},
        {20, TRUE, false, FALSE, TRUE, true},    // a command handler but no update handler: enabled
        {40, TRUE, false, FALSE, FALSE, true},   // nothing at all: disabled
        {40, FALSE, false, FALSE, TRUE, false},  // ... unless not asked to
        {30, TRUE, false, TRUE, FALSE, true},    // update handler only, silent: no command handler, disabled
        {0, TRUE, false, TRUE, TRUE, false},     // nothing to update
        {0x1FFFF, TRUE, false, TRUE, TRUE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        CUpdateTarget t;
        t.updateEnables = c.updateEnables;
        CTestCmdUI ui;
        ui.m_id = c.id;
        EXPECT_EQ(ui.DoUpdate(&t, c.disableIfNoHandler), c.answer);
        EXPECT_EQ(ui.m_enabled, c.enabledAfter);
        EXPECT_EQ(ui.m_enableChanged != FALSE, c.enableCalled);
        EXPECT_EQ(t.runs, 0);
    }
}

// ---- reference counting and interfaces ------------------------------------

const IID kIIDProbe = {0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kIIDOther = {0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 9}};

class CCountedTarget : public CCmdTarget {
public:
    static inline int finalReleases = 0;
    void OnFinalRelease() override { ++finalReleases; }

    const CGInterfaceMap* GetInterfaceMap() const override
    {
        auto offset = [this](void* const* member) {
            return static_cast<size_t>(reinterpret_cast<const char*>(member) - reinterpret_cast<const char*>(this));
        };
        static const CGInterfaceMapEntry entries[] = {
            {&kIIDOther, offset(&m_other)},
            {&kIIDProbe, offset(&m_probe)},
            {nullptr, 0},
        };
        static const CGInterfaceMap map = {CCmdTarget::GetThisInterfaceMap(), entries};
        return &map;
    }

    void* m_other = nullptr;
    void* m_probe = nullptr;
};

TEST(CommandTargetRefs, ZeroCountNeverReleasesTwice)
{
    CCountedTarget::finalReleases = 0;
    CCountedTarget t;
    EXPECT_EQ(t.IncrementRef(), 2);
    EXPECT_EQ(t.ExternalAddRef(), 3);
    EXPECT_EQ(t.DecrementRef(), 2);
    EXPECT_EQ(t.ReleaseRef(), 1);
    EXPECT_EQ(t.DecrementRef(), 0);
    EXPECT_EQ(CCountedTarget::finalReleases, 1);
    EXPECT_EQ(t.DecrementRef(), 0);
    EXPECT_EQ(t.m_refCount.load(), 0);
    EXPECT_EQ(CCountedTarget::finalReleases, 1);
}

TEST(CommandTargetRefs, InterfacesAreFoundOnlyWhenTheirPointerIsSet)
{
    CCountedTarget t;
    void* out = &t;
    EXPECT_EQ(t.GetInterface(kIIDProbe, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(t.FindInterface(IID_IUnknown), nullptr);

    int marker = 0;
    t.m_probe = &marker;
    EXPECT_EQ(t.GetInterface(kIIDProbe, &out), S_OK);
    EXPECT_EQ(out, &t.m_probe);
    EXPECT_EQ(t.m_refCount.load(), 2);  // answered interfaces are counted
    EXPECT_EQ(t.FindInterface(kIIDOther), nullptr);
    // IUnknown: the first entry whose pointer is set.
    EXPECT_EQ(t.FindInterface(IID_IUnknown), &t.m_probe);
    t.m_other = &marker;
    EXPECT_EQ(t.FindInterface(IID_IUnknown), &t.m_other);
}

// ---- WM_COMMAND on a window -------------------------------------------------

class CCommandWnd : public CGWnd {
    CG_DECLARE_MESSAGE_MAP()

public:
    int runs = 0;
    int notifications = 0;
    bool disable = false;
    void OnMenuCommand() { ++runs; }
    void OnUpdateMenuCommand(CGCmdUI* ui)
    {
        if (disable)
            ui->Enable(FALSE);
    }
    void OnUpdateSilent(CGCmdUI*) {}
    void OnClicked() { ++notifications; }
};

CG_BEGIN_MESSAGE_MAP(CCommandWnd, CGWnd)
CG_ON_COMMAND(100, OnMenuCommand)
CG_ON_UPDATE_COMMAND_UI(100, OnUpdateMenuCommand)
CG_ON_COMMAND(101, OnMenuCommand)
CG_ON_UPDATE_COMMAND_UI(101, OnUpdateSilent)
CG_ON_CONTROL(0, 102, OnClicked)
CG_ON_CONTROL(5, 0, OnClicked)
CG_END_MESSAGE_MAP()

class CommandRouting : public FrameworkWindowTest {};

TEST_F(CommandRouting, OnCommandRules)
{
    CCommandWnd w;
    ASSERT_TRUE(CreateTop(w));
    CGWnd control;
    ASSERT_TRUE(control.Create(&w, static_cast<DWORD>(-1), 102));
    LPARAM fromControl = reinterpret_cast<LPARAM>(control.m_hWnd);

    // A menu command runs; an update handler that never calls Enable
    // leaves it enabled.
    EXPECT_TRUE(w.OnCommand(MAKEWPARAM(101, 0), 0));
    EXPECT_EQ(w.runs, 1);
    // One that disables it: handled, not run.
    w.disable = true;
    EXPECT_TRUE(w.OnCommand(MAKEWPARAM(100, 0), 0));
    EXPECT_EQ(w.runs, 1);
    w.disable = false;
    EXPECT_TRUE(w.OnCommand(MAKEWPARAM(100, 0), 0));
    EXPECT_EQ(w.runs, 2);
    // Id 0 is never handled, from a menu or a control, even with an entry.
    EXPECT_FALSE(w.OnCommand(MAKEWPARAM(0, 0), 0));
    EXPECT_FALSE(w.OnCommand(MAKEWPARAM(0, 5), fromControl));
    EXPECT_EQ(w.notifications, 0);
    // A control notification routes with its code; an unknown id is not handled.
    EXPECT_TRUE(w.OnCommand(MAKEWPARAM(102, 0), fromControl));
    EXPECT_EQ(w.notifications, 1);
    EXPECT_FALSE(w.OnCommand(MAKEWPARAM(102, 3), fromControl));

    // Locked: notifications are swallowed as handled; menu commands still run.
    w.m_commandsLocked = TRUE;
    EXPECT_TRUE(w.OnCommand(MAKEWPARAM(102, 0), fromControl));
    EXPECT_TRUE(w.OnCommand(MAKEWPARAM(999, 0), fromControl));
    EXPECT_EQ(w.notifications, 1);
    EXPECT_TRUE(w.OnCommand(MAKEWPARAM(100, 0), 0));
    EXPECT_EQ(w.runs, 3);
    EXPECT_FALSE(w.OnCommand(MAKEWPARAM(998, 0), 0));

    // Through the window procedure.
    w.m_commandsLocked = FALSE;
    SendMessageA(w.m_hWnd, WM_COMMAND, MAKEWPARAM(100, 0), 0);
    EXPECT_EQ(w.runs, 4);
    SendMessageA(w.m_hWnd, WM_COMMAND, MAKEWPARAM(102, 0), fromControl);
    EXPECT_EQ(w.notifications, 2);
}

// Window messages outside the fixed switch go through the maps.
class CMapBase : public CGWnd {
    CG_DECLARE_MESSAGE_MAP()

public:
    std::vector<std::string> ran;
    LRESULT OnValue(WPARAM w, LPARAM l)
    {
        ran.push_back("base value");
        return static_cast<LRESULT>(w + l);
    }
    void OnPing() { ran.push_back("base ping"); }
};

CG_BEGIN_MESSAGE_MAP(CMapBase, CGWnd)
CG_ON_MESSAGE(WM_USER + 1, OnValue)
CG_ON_MESSAGE_VOID(WM_USER + 2, OnPing)
CG_ON_MESSAGE_VOID(WM_USER + 3, OnPing)
CG_END_MESSAGE_MAP()

class CMapDerived : public CMapBase {
    CG_DECLARE_MESSAGE_MAP()

public:
    LRESULT OnOverride(WPARAM, LPARAM)
    {
        ran.push_back("derived");
        return 99;
    }
};

CG_BEGIN_MESSAGE_MAP(CMapDerived, CMapBase)
CG_ON_MESSAGE(WM_USER + 3, OnOverride)
CG_END_MESSAGE_MAP()

TEST_F(CommandRouting, WindowMessagesThroughTheMaps)
{
    CMapDerived w;
    ASSERT_TRUE(CreateTop(w));
    struct Case {
        UINT message;
        LRESULT answer;
        const char* ran;
    };
    const Case cases[] = {
        {WM_USER + 1, 7, "base value"},  // the handler's answer (3 + 4)
        {WM_USER + 2, 1, "base ping"},   // a handler without arguments answers 1
        {WM_USER + 3, 99, "derived"},    // the derived map wins
        {WM_USER + 5, 0, nullptr},       // no entry: the default procedure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        w.ran.clear();
        EXPECT_EQ(SendMessageA(w.m_hWnd, c.message, 3, 4), c.answer);
        if (c.ran) {
            EXPECT_EQ(w.ran, std::vector<std::string>{c.ran});
        } else {
            EXPECT_TRUE(w.ran.empty());
        }
    }
    w.DestroyWindow();
}

// ---- the command-state object on controls --------------------------------

LRESULT CALLBACK ButtonLikeProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    static constexpr UINT kBmSetCheck = 0x00F1;
    if (m == WM_GETDLGCODE)
        return 0x2000;  // a button
    if (m == kBmSetCheck) {
        SetWindowLongA(h, GWL_USERDATA, static_cast<LONG_PTR>(w) + 100);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

class CTextCounter : public CGWnd {
    CG_DECLARE_MESSAGE_MAP()

public:
    int setTexts = 0;
    LRESULT OnSetText(WPARAM, LPARAM)
    {
        ++setTexts;
        return Default();
    }
};

CG_BEGIN_MESSAGE_MAP(CTextCounter, CGWnd)
CG_ON_MESSAGE(WM_SETTEXT, OnSetText)
CG_END_MESSAGE_MAP()

TEST_F(CommandRouting, CommandUIOnControls)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = ButtonLikeProc;
    wc.lpszClassName = "CmdUIButtonLike";
    RegisterClassA(&wc);

    CGWnd parent;
    ASSERT_TRUE(CreateTop(parent, WS_POPUP | WS_VISIBLE));
    CGWnd first, second;
    CTextCounter plain;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    ASSERT_TRUE(first.CreateEx(0, "a", style, 0, 0, 10, 10, &parent, 1, nullptr, "CmdUIButtonLike"));
    ASSERT_TRUE(second.CreateEx(0, "b", style, 0, 20, 10, 10, &parent, 2, nullptr, "CmdUIButtonLike"));
    // Not a tab stop: the focus passes over it.
    ASSERT_TRUE(plain.CreateEx(0, "same", WS_CHILD | WS_VISIBLE, 0, 40, 10, 10, &parent, 3, nullptr, nullptr));

    // Disabling the focused control moves the focus to the previous tab stop.
    second.SetFocus();
    ASSERT_EQ(GetFocus(), second.m_hWnd);
    CGCmdUI ui;
    ui.m_id = 2;
    ui.m_other = &second;
    ui.Enable(FALSE);
    EXPECT_TRUE(ui.m_enableChanged);
    EXPECT_FALSE(IsWindowEnabled(second.m_hWnd));
    EXPECT_FALSE(second.IsEnabledState());
    EXPECT_EQ(GetFocus(), first.m_hWnd);

    // Check marks go only to controls that say they are buttons.
    ui.SetRadioCheck(TRUE);
    EXPECT_EQ(GetWindowLongA(second.m_hWnd, GWL_USERDATA), 101);
    CGCmdUI plainUi;
    plainUi.m_other = &plain;
    plainUi.SetCheck(1);
    EXPECT_EQ(GetWindowLongA(plain.m_hWnd, GWL_USERDATA), 0);

    // The text is replaced only when it differs.
    char text[16];
    plain.setTexts = 0;
    plainUi.SetText("same");
    EXPECT_EQ(plain.setTexts, 0);
    plainUi.SetText("changed");
    EXPECT_EQ(plain.setTexts, 1);
    GetWindowTextA(plain.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "changed");
    plain.DestroyWindow();
    first.DestroyWindow();
    second.DestroyWindow();
    UnregisterClassA("CmdUIButtonLike", nullptr);
}

// ---- the command-state object on menu items --------------------------------

std::string ItemText(HMENU menu, UINT pos)
{
    char buffer[64] = {};
    GetMenuStringA(menu, pos, buffer, sizeof buffer, MF_BYPOSITION);
    return buffer;
}

TEST_F(CommandRouting, CommandUIOnMenuItems)
{
    CCommandWnd w;
    ASSERT_TRUE(CreateTop(w));
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 100, "Сто");       // update handler, may disable
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 101, "Сто один");  // silent update handler
    AppendMenuA(menu, MF_STRING, 103, "Ничей");                 // nothing handles it
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Подменю");

    struct Case {
        UINT pos;
        UINT id;
        bool disable;     // the update handler disables
        UINT stateAfter;  // enabled bits of the item after DoUpdate
    };
    const Case cases[] = {
        {0, 100, false, MF_ENABLED},
        {0, 100, true, MF_DISABLED | MF_GRAYED},
        {1, 101, false, MF_ENABLED},               // a command handler exists
        {2, 103, false, MF_DISABLED | MF_GRAYED},  // nothing handles it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << (c.disable ? " disabled" : ""));
        w.disable = c.disable;
        CGCmdUI ui;
        ui.m_id = c.id;
        ui.m_menu = menu;
        ui.m_index = c.pos;
        ui.DoUpdate(&w, TRUE);
        EXPECT_EQ(GetMenuState(menu, c.pos, MF_BYPOSITION) & (MF_DISABLED | MF_GRAYED), c.stateAfter);
    }

    // Check marks and texts by position; the new text keeps the state bits.
    CGCmdUI ui;
    ui.m_id = 100;
    ui.m_menu = menu;
    ui.m_index = 0;
    ui.SetCheck(2);
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), MF_DISABLED | MF_GRAYED | MF_CHECKED);
    ui.SetRadioCheck(FALSE);
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), MF_DISABLED | MF_GRAYED);
    ui.SetCheck(1);
    ui.SetText("Сотня");
    EXPECT_EQ(ItemText(menu, 0), "Сотня");
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), MF_DISABLED | MF_GRAYED | MF_CHECKED);
    EXPECT_EQ(GetMenuItemID(menu, 0), 100u);
    // An owner-drawn item becomes a text item.
    ModifyMenuA(menu, 2, MF_BYPOSITION | MF_OWNERDRAW | MF_CHECKED, 103, nullptr);
    CGCmdUI drawn;
    drawn.m_id = 103;
    drawn.m_menu = menu;
    drawn.m_index = 2;
    drawn.SetText("Текст");
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), MF_CHECKED);
    EXPECT_EQ(ItemText(menu, 2), "Текст");

    // An item that opens a sub-menu is left alone.
    CGCmdUI opener;
    opener.m_id = 104;
    opener.m_menu = menu;
    opener.m_index = 3;
    opener.m_subMenu = sub;
    opener.Enable(FALSE);
    opener.SetCheck(1);
    opener.SetText("Другое");
    EXPECT_TRUE(opener.m_enableChanged);
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), MF_POPUP);
    EXPECT_EQ(ItemText(menu, 3), "Подменю");
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    DestroyMenu(menu);
    w.DestroyWindow();
}

}  // namespace
