// The keyboard interface of dialogs: tab order, groups, and what
// IsDialogMessage does with Tab, the arrows, Enter and Esc.
#include "window_test_support.h"

#include "platform/kernel/msgbox.h"

#include <map>

namespace {

// Drives the dialog keyboard functions with plain test windows in place of real controls.
// Control() creates children whose creation order is the tab order. The first two tests query the
// navigation functions directly; for the key tests, codes holds each window's WM_GETDLGCODE reply,
// AnswerCodes() installs the hook that gives it, and Keys() pumps injected keys through
// IsDialogMessageA. Results are read from the focus and the shared message log, which is cleared
// before the input under test.
constexpr UINT kBmClick = 0x00F5;

}  // namespace

class DialogNavTest : public WindowTest {
protected:
    // Only WS_CHILD is added to the style, so a control is hidden unless the caller passes
    // WS_VISIBLE. For a child window the menu argument of CreateWindowExA carries the control id.
    HWND Control(HWND parent, int id, DWORD style, DWORD exStyle = 0)
    {
        HWND h = CreateWindowExA(exStyle, kClass, "c", WS_CHILD | style, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
        created.push_back(h);
        return h;
    }

    // Injects the keys and runs the queue through IsDialogMessage, as a
    // dialog's message loop does.
    void Keys(HWND dialog, std::initializer_list<std::pair<UINT, bool>> keys)
    {
        // The whole sequence is queued before the first message is read, so a modifier's press and
        // release keep their place around the key between them.
        for (auto [vk, down] : keys)
            InjectKey(vk, down);
        MSG m;
        // The cap of 100 messages ends the loop even if handling a message keeps producing new
        // ones.
        for (int n = 0; n < 100 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n)
            if (!IsDialogMessageA(dialog, &m)) {
                // Reached only for messages IsDialogMessageA declined. Those it took are already
                // dealt with, and dispatching them here as well would deliver them twice.
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
    }
    void Press(HWND dialog, UINT vk) { Keys(dialog, {{vk, true}, {vk, false}}); }

    // WM_COMMAND ids the window received, in order.
    static std::vector<int> Commands(HWND h)
    {
        std::vector<int> ids;
        for (auto& m : log)
            if (m.hwnd == h && m.msg == WM_COMMAND)
                ids.push_back(LOWORD(m.wParam));
        return ids;
    }

    // WM_GETDLGCODE answers by window.
    std::map<HWND, UINT> codes;
    // The hook reads codes through this, so later changes to the map take effect at once. defId is
    // captured by value, so another default id needs another call.
    void AnswerCodes(LRESULT defId = 0)
    {
        answer = [this, defId](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_GETDLGCODE) {
                auto it = codes.find(h);
                // A window without an entry answers 0, meaning it claims no keys for itself.
                return it == codes.end() ? 0 : it->second;
            }
            // With defId 0 the hook gives no answer of its own, which stands for a dialog without
            // a default button.
            if (m == DM_GETDEFID && defId)
                return defId;
            return std::nullopt;
        };
    }
};

TEST_F(DialogNavTest, TabOrderIsCreationOrderOverUsableTabStops)
{
    HWND dlg = Top(WS_POPUP | WS_VISIBLE);
    const DWORD tab = WS_VISIBLE | WS_TABSTOP;
    HWND c1 = Control(dlg, 1, tab);
    HWND c2 = Control(dlg, 2, WS_VISIBLE);         // not a tab stop
    HWND c3 = Control(dlg, 3, tab | WS_DISABLED);  // disabled
    HWND c4 = Control(dlg, 4, WS_TABSTOP);         // hidden
    // The box is no tab stop itself; WS_EX_CONTROLPARENT makes the search go into its children.
    HWND box = Control(dlg, 5, WS_VISIBLE, WS_EX_CONTROLPARENT);
    HWND k1 = Control(box, 6, tab);  // inside a control parent
    HWND c5 = Control(dlg, 7, tab);
    HWND inner = Control(c1, 8, WS_VISIBLE);  // part of c1, as an edit in a combo box
    struct Case {
        const char* what;
        HWND from;
        BOOL previous;
        HWND expected;
    };
    // The usable stops form the ring c1, k1, c5. From c2 the search passes c3 (disabled) and c4
    // (hidden), enters the box and stops at k1. A window that is no stop itself still serves as a
    // starting point, as c2 and c3 show.
    const Case cases[] = {
        {"into the control parent", c1, FALSE, k1},
        {"out of it", k1, FALSE, c5},
        {"wraps to the first", c5, FALSE, c1},
        {"back wraps to the last", c1, TRUE, c5},
        {"back into the control parent", c5, TRUE, k1},
        {"from a control that is no tab stop", c2, FALSE, k1},
        {"back from a disabled control", c3, TRUE, c1},
        {"no start: the first", nullptr, FALSE, c1},
        {"no start, backwards: the last", nullptr, TRUE, c5},
        {"from a window inside a control", inner, FALSE, k1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetNextDlgTabItem(dlg, c.from, c.previous), c.expected);
    }
    (void)c4;
    (void)box;

    // One tab stop answers itself; none answers null; a stranger, null.
    HWND lone = Top(WS_POPUP);
    HWND only = Control(lone, 1, tab);
    Control(lone, 2, WS_VISIBLE);
    EXPECT_EQ(GetNextDlgTabItem(lone, only, FALSE), only);
    HWND bare = Top(WS_POPUP);
    HWND plain = Control(bare, 1, WS_VISIBLE);
    EXPECT_EQ(GetNextDlgTabItem(bare, plain, FALSE), nullptr);
    // This control belongs to another dialog, so it has no place in this one's tab order.
    EXPECT_EQ(GetNextDlgTabItem(dlg, only, FALSE), nullptr);
}

TEST_F(DialogNavTest, GroupsRunFromOneGroupStyleToTheNext)
{
    HWND dlg = Top(WS_POPUP | WS_VISIBLE);
    HWND g1 = Control(dlg, 1, WS_VISIBLE | WS_GROUP | WS_TABSTOP);
    HWND g2 = Control(dlg, 2, WS_VISIBLE);
    HWND g3 = Control(dlg, 3, WS_VISIBLE | WS_DISABLED);
    HWND g4 = Control(dlg, 4, WS_VISIBLE);
    HWND h1 = Control(dlg, 5, WS_VISIBLE | WS_GROUP);
    HWND h2 = Control(dlg, 6, WS_VISIBLE);
    HWND lone = Control(dlg, 7, WS_VISIBLE | WS_GROUP);
    struct Case {
        HWND from;
        BOOL previous;
        HWND expected;
    };
    // WS_GROUP opens a group that lasts until the next control with that style. The first is g1 to
    // g4, where the disabled g3 is skipped as a target but works as a start: g2 goes to g4, g4
    // wraps to g1. From h2 the search returns to h1, because lone opens a group of its own.
    const Case cases[] = {
        {g1, FALSE, g2}, {g2, FALSE, g4}, {g4, FALSE, g1}, {g1, TRUE, g4},
        {g3, FALSE, g4}, {h2, FALSE, h1}, {h1, TRUE, h2},  {lone, FALSE, lone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << GetDlgCtrlID(c.from) << (c.previous ? " back" : " on"));
        EXPECT_EQ(GetNextDlgGroupItem(dlg, c.from, c.previous), c.expected);
    }
}

TEST_F(DialogNavTest, TabAndArrowsMoveTheFocus)
{
    HWND dlg = Top(WS_POPUP | WS_VISIBLE);
    const DWORD tab = WS_VISIBLE | WS_TABSTOP;
    HWND edit = Control(dlg, 1, tab | WS_GROUP);
    HWND r1 = Control(dlg, 2, tab | WS_GROUP);
    // Without WS_GROUP this button stays in r1's group, which ends where wantsTab begins. It is no
    // tab stop either, so the arrows are the way to reach it.
    HWND r2 = Control(dlg, 3, WS_VISIBLE);
    HWND wantsTab = Control(dlg, 4, tab | WS_GROUP);
    // DLGC_HASSETSEL marks a control whose text is selected when Tab brings the focus;
    // DLGC_WANTARROWS keeps the arrow keys for the control.
    codes[edit] = DLGC_HASSETSEL | DLGC_WANTARROWS;
    codes[r1] = DLGC_RADIOBUTTON | DLGC_BUTTON;
    codes[r2] = DLGC_RADIOBUTTON | DLGC_BUTTON;
    codes[wantsTab] = DLGC_WANTTAB;
    AnswerCodes();
    SetFocus(edit);

    Press(dlg, VK_TAB);
    EXPECT_EQ(GetFocus(), r1);
    Keys(dlg, {{VK_SHIFT, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_SHIFT, false}});
    EXPECT_EQ(GetFocus(), edit);
    // The edit control got its text selected as the focus arrived.
    EXPECT_TRUE(First(edit, 0x00B1).has_value());

    // An edit control keeps its arrows; a radio group moves on them and the
    // new radio button is clicked.
    log.clear();
    Press(dlg, VK_DOWN);
    EXPECT_EQ(GetFocus(), edit);
    auto down = First(edit, WM_KEYDOWN);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->wParam, static_cast<WPARAM>(VK_DOWN));
    // The focus is set before the log is cleared, so the messages of that change don't mix with
    // those of the key.
    SetFocus(r1);
    log.clear();
    Press(dlg, VK_DOWN);
    EXPECT_EQ(GetFocus(), r2);
    EXPECT_TRUE(First(r2, kBmClick).has_value());
    Press(dlg, VK_DOWN);  // wraps within the group
    EXPECT_EQ(GetFocus(), r1);

    // A control that wants Tab gets it (and the character).
    SetFocus(wantsTab);
    log.clear();
    Press(dlg, VK_TAB);
    EXPECT_EQ(GetFocus(), wantsTab);
    EXPECT_TRUE(First(wantsTab, WM_KEYDOWN).has_value());
    // WM_CHAR is made by translating the key press, so it proves that Tab went through as ordinary
    // input and not merely as a key-down.
    auto ch = First(wantsTab, WM_CHAR);
    ASSERT_TRUE(ch.has_value());
    EXPECT_EQ(ch->wParam, static_cast<WPARAM>('\t'));
}

TEST_F(DialogNavTest, EnterAndEscapeBecomeCommands)
{
    HWND dlg = Top(WS_POPUP | WS_VISIBLE);
    HWND field = Control(dlg, 10, WS_VISIBLE | WS_TABSTOP);
    HWND button = Control(dlg, 11, WS_VISIBLE | WS_TABSTOP);
    HWND multiline = Control(dlg, 12, WS_VISIBLE | WS_TABSTOP);
    // This code marks a push button that is not the default. Enter on it must send its own id, 11,
    // although DM_GETDEFID names 7.
    codes[button] = DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON;
    codes[multiline] = DLGC_WANTALLKEYS;
    struct Case {
        const char* what;
        HWND focus;
        UINT vk;
        LRESULT defId;  // DM_GETDEFID's answer
        std::vector<int> commands;
    };
    // DM_GETDEFID answers with the id in the low word and DC_HASDEFID in the high word; without
    // that flag Enter falls back to IDOK. An empty command list means the control keeps the key.
    const Case cases[] = {
        {"Enter without a default: IDOK", field, VK_RETURN, 0, {IDOK}},
        {"Enter with a default id", field, VK_RETURN, MAKELONG(7, DC_HASDEFID), {7}},
        {"Enter on a push button: its id", button, VK_RETURN, MAKELONG(7, DC_HASDEFID), {11}},
        {"Esc", field, VK_ESCAPE, 0, {IDCANCEL}},
        {"a control that wants every key", multiline, VK_RETURN, 0, {}},
        {"Esc to that control", multiline, VK_ESCAPE, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installed anew for each case, since the hook holds the default id it was created with.
        AnswerCodes(c.defId);
        SetFocus(c.focus);
        log.clear();
        Press(dlg, c.vk);
        EXPECT_EQ(Commands(dlg), c.commands);
        // The key's character reaches the control only when it wants it.
        EXPECT_EQ(First(c.focus, WM_CHAR).has_value(), c.commands.empty());
    }
    // The command names the control of that id.
    AnswerCodes();
    SetFocus(field);
    log.clear();
    // No earlier control in this dialog has the id IDCANCEL. Now that one exists, its handle must
    // arrive in the command's lParam.
    HWND cancel = Control(dlg, IDCANCEL, WS_VISIBLE);
    Press(dlg, VK_ESCAPE);
    auto cmd = First(dlg, WM_COMMAND);
    ASSERT_TRUE(cmd.has_value());
    EXPECT_EQ(reinterpret_cast<HWND>(cmd->lParam), cancel);
}

TEST_F(DialogNavTest, OnlyTheDialogsOwnMessagesAreTaken)
{
    HWND dlg = Top(WS_POPUP | WS_VISIBLE);
    HWND ctl = Control(dlg, 1, WS_VISIBLE | WS_TABSTOP);
    HWND other = Top(WS_POPUP | WS_VISIBLE);
    // The target is a separate top-level window, so Tab must be left to the caller even though it
    // would mean something inside the dialog.
    MSG outside{other, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessageA(dlg, &outside));
    EXPECT_FALSE(IsDialogMessageA(nullptr, &outside));
    EXPECT_FALSE(IsDialogMessageA(dlg, nullptr));
    // Anything else of the dialog is dispatched by it.
    log.clear();
    MSG click{ctl, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2), 0, {2, 2}};
    // TRUE tells the loop that the message has been dispatched and must not be dispatched again.
    // The exact log comparison below shows that the control got it once.
    EXPECT_TRUE(IsDialogMessageA(dlg, &click));
    EXPECT_EQ(Messages(ctl), (std::vector<UINT>{WM_LBUTTONDOWN}));
}
