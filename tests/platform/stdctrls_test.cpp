// The layer's standard controls by their messages: bounded buffer copies,
// the password box that keeps its text off the clipboard, edit lines,
// limits and undo, list boxes out of range, automatic radio groups, and
// typing Russian through the keyboard layout.
#include "window_test_support.h"

#include "platform/kernel/globalmem.h"
#include "platform/window/stdctrls.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "support/clipboard_text.h"

namespace {

using testsupport::ClipboardText;

// The body uses ASSERT_TRUE, which works only in a function returning void; a failure there ends
// this helper but not the test that called it.
void SetClipboardText(const char* text)
{
    // The qualified name is needed: a bare SetClipboardText here would call this function again
    // without end.
    ASSERT_TRUE(testsupport::SetClipboardText(text));
}

}  // namespace

// Adds to the window fixture one parent window shared by a test's controls. Controls are made
// under it, driven by sent messages or injected input, and checked by their answers and by the
// WM_COMMAND messages logged for the parent.
class StdCtrlsTest : public WindowTest {
protected:
    // Makes the parent on first use, so later controls of the same test become its siblings. The
    // text is set after creation, through Rename; nullptr comes back when the control could not be
    // made.
    HWND Control(const char* cls, DWORD style, const char* text = "", int id = 7)
    {
        if (!parent)
            parent = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        return Child(parent, id, RECT{10, 10, 210, 110}, WS_CHILD | WS_VISIBLE | style, cls) ? Rename(text) : nullptr;
    }
    HWND Rename(const char* text)
    {
        // Takes the window created last, so it has to run right after Child, before another window
        // is made.
        HWND h = created.back();
        SetWindowTextA(h, text);
        return h;
    }
    // The codes of the WM_COMMAND notifications the parent received.
    std::vector<int> Notifications(int id = 7)
    {
        // The log is read in order and not cleared, so the codes cover everything since it was
        // last emptied. A wParam of 0x00010007 is code 1 from control 7.
        std::vector<int> codes;
        for (auto& m : log)
            if (m.hwnd == parent && m.msg == WM_COMMAND && LOWORD(m.wParam) == id)
                codes.push_back(HIWORD(m.wParam));
        return codes;
    }
    // Filled by the first Control call. A test that calls Child directly has to set it itself, or
    // Notifications matches nothing.
    HWND parent = nullptr;
};

TEST_F(StdCtrlsTest, BufferFillingMessagesStayWithinTheCallersSize)
{
    HWND edit = Control("EDIT", ES_MULTILINE, "first line\r\nsecond");
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    // EM_GETLINE reads the buffer's capacity from its first WORD, so the size goes in before the
    // call.
    const WORD size = 4;
    std::memcpy(buf, &size, sizeof size);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 4);
    EXPECT_EQ(std::string(buf, 5), "seco#");
    // The line's text has overwritten the size, so it is written again.
    std::memcpy(buf, &size, sizeof size);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 5, reinterpret_cast<LPARAM>(buf)), 0);  // no such line
    std::memset(buf, '#', sizeof buf);
    // WM_GETTEXT counts the terminator in its size: 3 leaves room for "fi" and the null, and the
    // answer is 2.
    EXPECT_EQ(SendMessageA(edit, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buf)), 2);
    EXPECT_EQ(std::string(buf, 4), std::string("fi\0#", 4));
}

// A list's item text comes whole into a buffer sized from its length
// message, whatever the buffer's first bytes hold (they are text space).
TEST_F(StdCtrlsTest, ListAndComboItemTextsComeWholeIntoBuffersSizedByTheirLength)
{
    HWND list = Control("LISTBOX", 0, "", 8);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Яблоко зелёное"));
    ASSERT_EQ(SendMessageA(list, LB_GETTEXTLEN, 0, 0), 14);
    // Room for 14 characters and the terminator, then one guard byte that has to stay '#'.
    std::string buf(14 + 1 + 1, '#');
    // Read as a little-endian WORD these two bytes are 5; a control that took them for a size
    // would cut the text to five characters.
    buf[0] = 5;  // a small number where an old caller put a size
    buf[1] = 0;
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf.data())), 14);
    EXPECT_EQ(buf, std::string("Яблоко зелёное\0#", 16));
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buf.data())), LB_ERR);

    HWND combo = Control("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, "", 9);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Хлеб ржаной"));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
    ASSERT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 0, 0), 11);
    // The same trap for the combo box: 11 characters, a null and a guard, with 2 in the first
    // WORD.
    std::string text(11 + 1 + 1, '#');
    text[0] = 2;
    text[1] = 0;
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text.data())), 11);
    EXPECT_EQ(text, std::string("Хлеб ржаной\0#", 13));
    // An empty item answers 0 but still writes its terminator over the first letter left from the
    // call before.
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text.data())), 0);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text.data())), CB_ERR);
}

TEST_F(StdCtrlsTest, PasswordBoxNeverCopiesOrCutsItsText)
{
    // A known text on the clipboard shows up any copy, since a successful one would replace it.
    SetClipboardText("before");
    HWND box = Control("EDIT", ES_PASSWORD | ES_AUTOHSCROLL, "secret");
    EXPECT_EQ(SendMessageA(box, EM_GETPASSWORDCHAR, 0, 0), '*');
    // Everything is selected first; without a selection, copy and cut would have nothing to take
    // and the test would prove nothing.
    SendMessageA(box, EM_SETSEL, 0, -1);
    SendMessageA(box, WM_COPY, 0, 0);
    SendMessageA(box, WM_CUT, 0, 0);
    SetFocus(box);
    // The same two commands by keyboard, as Ctrl+C and Ctrl+X. Injected keys are handled in Pump,
    // unlike the sent messages above.
    InjectKey(VK_CONTROL, true);
    InjectKeyPress('C');
    InjectKeyPress('X');
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(ClipboardText(), "before");
    char buf[32];
    GetWindowTextA(box, buf, sizeof buf);
    EXPECT_STREQ(buf, "secret");
    // An ordinary box copies and pastes.
    HWND plain = Control("EDIT", ES_AUTOHSCROLL, "visible", 8);
    SendMessageA(plain, EM_SETSEL, 0, 3);
    SendMessageA(plain, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), "vis");
    // The caret goes to the end first. Pasting over the selected "vis" would give "visible" again
    // and hide whether the paste worked.
    SendMessageA(plain, EM_SETSEL, 7, 7);
    SendMessageA(plain, WM_PASTE, 0, 0);
    GetWindowTextA(plain, buf, sizeof buf);
    EXPECT_STREQ(buf, "visiblevis");
}

TEST_F(StdCtrlsTest, EditTypingLimitUndoAndLines)
{
    HWND edit = Control("EDIT", ES_AUTOHSCROLL);
    SetFocus(edit);
    // Five letters fill the box, so the sixth key, X, is refused and brings EN_MAXTEXT.
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    for (UINT vk : {'H', 'E', 'L', 'L', 'O', 'X'})
        InjectKeyPress(vk);
    Pump();
    // Russian letters through the Russian layout, as CP1251 bytes.
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    // Kept so that the layout can be put back for the keys that follow.
    HKL english = GetKeyboardLayout(0);
    ActivateKeyboardLayout(LoadKeyboardLayoutA("00000419", KLF_ACTIVATE), 0);
    InjectKeyPress(VK_OEM_COMMA);  // 'б'
    InjectKeyPress('F');           // 'а'
    // Pumped before the old layout returns, so both letters are handled while the Russian one is
    // active.
    Pump();
    ActivateKeyboardLayout(english, 0);
    char buf[32];
    GetWindowTextA(edit, buf, sizeof buf);
    EXPECT_STREQ(buf, "helloба");
    const auto codes = Notifications();
    // Searched for rather than compared as a whole list, because typing sends other notifications
    // too.
    EXPECT_NE(std::find(codes.begin(), codes.end(), EN_MAXTEXT), codes.end());
    EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), TRUE);
    // Backspace, then undo puts the letter back.
    InjectKeyPress(VK_BACK);
    Pump();
    GetWindowTextA(edit, buf, sizeof buf);
    EXPECT_STREQ(buf, "helloб");
    EXPECT_TRUE(SendMessageA(edit, EM_UNDO, 0, 0));
    GetWindowTextA(edit, buf, sizeof buf);
    EXPECT_STREQ(buf, "helloба");
    // Undo selects what it put back; End leaves the caret at the end, and
    // Shift+Home selects everything before it.
    DWORD a = 9, b = 9;
    // Both start at 9, so a call that filled in nothing would fail the checks. The restored letter
    // is the seventh, hence the selection from 6 to 7.
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 6u);
    EXPECT_EQ(b, 7u);
    InjectKeyPress(VK_END);
    InjectKey(VK_SHIFT, true);
    InjectKeyPress(VK_HOME);
    InjectKey(VK_SHIFT, false);
    Pump();
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 7u);

    HWND multi = Control("EDIT", ES_MULTILINE | ES_WANTRETURN, "one\r\ntwo\r\nthree", 8);
    EXPECT_EQ(SendMessageA(multi, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(multi, EM_LINEINDEX, 2, 0), 10);
    EXPECT_EQ(SendMessageA(multi, EM_LINEFROMCHAR, 6, 0), 1);
    // EM_LINELENGTH takes a character index, not a line number: 10 is the start of "three".
    EXPECT_EQ(SendMessageA(multi, EM_LINELENGTH, 10, 0), 5);
    EXPECT_EQ(SendMessageA(multi, EM_LINEINDEX, 3, 0), -1);
    SetFocus(multi);
    // The caret stands after "one", so Return inserts a break at 3 and 4 and leaves the caret at
    // 5. One step left then has to land on 3, not between the two bytes.
    SendMessageA(multi, EM_SETSEL, 3, 3);
    InjectKeyPress(VK_RETURN);
    Pump();
    EXPECT_EQ(SendMessageA(multi, EM_GETLINECOUNT, 0, 0), 4);
    // The caret steps over a line break as one character.
    InjectKeyPress(VK_LEFT);
    Pump();
    SendMessageA(multi, EM_GETSEL, reinterpret_cast<WPARAM>(&a), 0);
    EXPECT_EQ(a, 3u);
}

TEST_F(StdCtrlsTest, ListBoxKeepsOrderAndIgnoresIndexesOutOfRange)
{
    HWND list = Control("LISTBOX", LBS_NOTIFY | LBS_SORT | WS_VSCROLL);
    for (const char* t : {"груша", "Apple", "яблоко", "banana"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    char buf[32];
    const WORD size = sizeof buf;
    std::memcpy(buf, &size, sizeof size);
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Apple");
    std::memcpy(buf, &size, sizeof size);
    SendMessageA(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "яблоко");
    // Starting at -1 searches from the top. The sorted order is Apple, banana, груша, яблоко, and
    // the prefix matches without regard to case, giving 2.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ГР")), 2);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // With four items, 4 is the first index out of range.
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 4, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 7, 1), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 4);
    // The keys move the selection and notify.
    SetFocus(list);
    InjectKeyPress(VK_DOWN);
    InjectKeyPress(VK_END);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
    // The exact list also shows that the refused messages above notified nobody.
    EXPECT_EQ(Notifications(), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE}));
}

TEST_F(StdCtrlsTest, ButtonsClickCheckAndKeepRadioGroups)
{
    // Set by hand because the buttons are made through Child, and Notifications filters by this
    // window.
    parent = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // WS_GROUP starts a group that runs in creation order up to the next control with that style,
    // here the check box.
    HWND r1 = Child(parent, 11, RECT{0, 0, 80, 20}, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, "BUTTON");
    HWND r2 = Child(parent, 12, RECT{0, 20, 80, 40}, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, "BUTTON");
    HWND r3 = Child(parent, 13, RECT{0, 40, 80, 60}, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, "BUTTON");
    HWND box = Child(parent, 14, RECT{0, 60, 80, 80}, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTOCHECKBOX, "BUTTON");
    SendMessageA(r1, BM_CLICK, 0, 0);
    SendMessageA(r3, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(r3, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // another group
    // A press and release inside clicks; a release outside does not.
    POINT p{5, 65};
    // Mouse input is injected in screen coordinates; the point lies in the check box's rows 60 to
    // 80.
    ClientToScreen(parent, &p);
    InjectMouse(WM_LBUTTONDOWN, p);
    InjectMouse(WM_LBUTTONUP, p);
    Pump();
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    InjectMouse(WM_LBUTTONDOWN, p);
    // 300 pixels to the right is well outside the 80-pixel-wide box, so the button is let go
    // elsewhere.
    InjectMouse(WM_MOUSEMOVE, POINT{p.x + 300, p.y});
    InjectMouse(WM_LBUTTONUP, POINT{p.x + 300, p.y});
    Pump();
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Notifications(14), std::vector<int>{BN_CLICKED});
    // A two-state box takes no third state.
    SendMessageA(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    // 5 is none of the three check states, and it clears the mark instead of being ignored.
    SendMessageA(box, BM_SETCHECK, 5, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// A disabled radio button or check box keeps its mark, greyed; an empty
// one shows none.
TEST_F(StdCtrlsTest, DisabledBoxesShowTheirMarkGreyed)
{
    parent = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The mark's place inside the 13-pixel box, centred in a 20-pixel row.
    struct {
        DWORD style;
        // In the button's client coordinates. The box's top is at (20 - 13) / 2 = 3, so both areas
        // lie inside rows 3 to 15.
        RECT mark;
    } const cases[] = {{BS_AUTORADIOBUTTON, {5, 8, 9, 12}}, {BS_AUTOCHECKBOX, {3, 6, 10, 14}}};
    // Brightness as the sum of the three channels, from 0 for black to 765 for white.
    auto level = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
    const int grey = level(GetSysColor(COLOR_GRAYTEXT));
    int id = 20;
    for (const auto& c : cases) {
        HWND h = Child(parent, id++, RECT{0, 0, 80, 20}, WS_CHILD | WS_VISIBLE | c.style, "BUTTON");
        // The darkest pixel of the mark's place.
        auto darkest = [&](UINT check, BOOL enabled) {
            EnableWindow(h, enabled);
            SendMessageA(h, BM_SETCHECK, check, 0);
            // Paints at once, so that GetPixel reads the new state and not the one before.
            UpdateWindow(h);
            HDC dc = GetDC(h);
            int least = 3 * 255;
            for (int y = c.mark.top; y < c.mark.bottom; ++y)
                for (int x = c.mark.left; x < c.mark.right; ++x)
                    least = std::min(least, level(GetPixel(dc, x, y)));
            ReleaseDC(h, dc);
            return least;
        };
        // A live mark is nearly black, a disabled one close to the system's grey, and an empty box
        // much lighter than that grey. The style in the message tells which case failed.
        EXPECT_LT(darkest(BST_CHECKED, TRUE), 60) << c.style;
        EXPECT_NEAR(darkest(BST_CHECKED, FALSE), grey, 40) << c.style;
        EXPECT_GT(darkest(BST_UNCHECKED, FALSE), grey + 150) << c.style;
        // Both cases use the same place in the parent, so the first button has to go before the
        // second is drawn.
        DestroyWindow(h);
    }
}

TEST_F(StdCtrlsTest, DropDownListChoosesWithKeysAndReportsItsText)
{
    HWND combo = Control("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL);
    for (const char* t : {"один", "два", "три"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SetFocus(combo);
    // With nothing chosen yet, the first Down picks item 0 and the second item 1, "два".
    InjectKeyPress(VK_DOWN);
    InjectKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    char buf[8];
    EXPECT_EQ(SendMessageA(combo, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buf)), 2);
    EXPECT_STREQ(buf, "дв");
    // Alt+Down opens the list; Esc closes it and keeps the old choice.
    InjectKey(VK_MENU, true);
    InjectKeyPress(VK_DOWN);
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // Down moves the choice inside the open list; Esc has to drop that move, so the index is 1
    // again.
    InjectKeyPress(VK_DOWN);
    InjectKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    // The search starts from the top and ignores case, so "ТР" selects "три" at index 2.
    EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ТР")), 2);
}
