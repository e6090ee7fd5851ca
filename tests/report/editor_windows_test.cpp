// The text and expression editor windows without a display: closing with
// and without changes, the remembered placement of each kind, find next
// with wrap-around, find-and-replace without it, replace all, the
// not-found message and the find texts shared by every window.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialog_answers.h"
#include "report/expression_entry.h"
#include "report/find_replace.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/editor/editorsetup.h"

namespace {

// An editor window whose find dialog answers from the test.
template <class Base>
struct PlayedEditor : Played<PlayedEditor<Base>, Base> {
    using Played<PlayedEditor<Base>, Base>::Played;
    std::function<INT_PTR(CR_FindReplace&)> findAnswer;
    int findDialogs = 0;
    INT_PTR RunFindDialog(CR_FindReplace& dialog) override
    {
        ++findDialogs;
        return findAnswer ? findAnswer(dialog) : IDCANCEL;
    }
};
using TextWindow = PlayedEditor<CR_EnterText>;
using ExpressionWindow = PlayedEditor<CR_EnterExpression>;

std::string Text(HWND editor)
{
    std::vector<char> buffer(static_cast<size_t>(EditorGetText(editor, nullptr, 0)) + 1, '\0');
    EditorGetText(editor, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

int Sel(HWND editor, UINT which)
{
    return static_cast<int>(SendMessageA(editor, which, 0, 0));
}

void Select(HWND editor, int anchor, int caret)
{
    SendMessageA(editor, SCI_SETSEL, static_cast<WPARAM>(anchor), caret);
}

class EditorWindows : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        CR_EnterText::LastFindText().Empty();
        CR_EnterText::LastReplaceText().Empty();
        ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        owner.MoveWindow(100, 80, 900, 700);
        profile.main = owner.m_hWnd;
    }
    void TearDown() override
    {
        owner.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    ScratchProfile profile;
    PresetMessageBoxes boxes;
    CGWnd owner;
};

TEST_F(EditorWindows, EscClosesAtOnceUntilSomethingIsTyped)
{
    {
        TextWindow w(&owner);
        w.m_text = "abc";
        w.step = [](TextWindow& d) { PressKey(d, d.GetEditor(), VK_ESCAPE); };
        EXPECT_EQ(w.DoModal(), IDCANCEL);
        EXPECT_TRUE(boxes.shown.empty());
    }
    // One typed character: the question, titled "Ввод текста" in both
    // windows; Cancel keeps the window, No closes without the text.
    {
        ExpressionWindow w(&owner);
        w.m_text = "abc";
        bool stayed = false;
        w.step = [&](ExpressionWindow& d) {
            char caption[64] = {};
            GetWindowTextA(d.m_hWnd, caption, sizeof caption);
            EXPECT_STREQ(caption, "Ввод выражения.");
            SendMessageA(d.GetEditor(), WM_CHAR, 'x', 0);
            boxes.answers = {IDCANCEL, IDNO};
            PressKey(d, d.GetEditor(), VK_ESCAPE);
            stayed = IsWindow(d.m_hWnd) && IsWindowVisible(d.m_hWnd);
            PressKey(d, d.GetEditor(), VK_ESCAPE);
        };
        EXPECT_EQ(w.DoModal(), IDCANCEL);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text, "Сохранить внесенные изменения?");
        EXPECT_EQ(boxes.shown[0].caption, "Ввод текста");
        EXPECT_EQ(boxes.shown[0].type & 0xF, static_cast<UINT>(MB_YESNOCANCEL));
        EXPECT_EQ(boxes.shown[0].owner, nullptr);
        EXPECT_EQ(w.m_text, CString("abc"));
    }
    // Yes keeps the edit, as does Ctrl+Enter.
    {
        TextWindow w(&owner);
        w.step = [&](TextWindow& d) {
            SendMessageA(d.GetEditor(), WM_CHAR, 'y', 0);
            boxes.answers = {IDYES};
            PressKey(d, d.GetEditor(), VK_ESCAPE);
        };
        EXPECT_EQ(w.DoModal(), IDOK);
        EXPECT_EQ(w.m_text, CString("y"));
        TextWindow confirmed(&owner);
        confirmed.m_text = "line";
        confirmed.step = [](TextWindow& d) { PressKey(d, d.GetEditor(), VK_RETURN, true); };
        EXPECT_EQ(confirmed.DoModal(), IDOK);
        EXPECT_EQ(confirmed.m_text, CString("line"));
    }
}

TEST_F(EditorWindows, EachKindRemembersItsOwnPlacement)
{
    // Nothing stored: the default sizes, centred over the main window.
    RECT first{};
    {
        TextWindow w(&owner);
        EXPECT_EQ(w.DefaultSize().cx, 620);
        w.step = [&](TextWindow& d) {
            GetWindowRect(d.m_hWnd, &first);
            ShowWindow(d.m_hWnd, SW_SHOWMAXIMIZED);
            PressKey(d, d.GetEditor(), VK_ESCAPE);
        };
        w.DoModal();
    }
    EXPECT_EQ(first.right - first.left, 620);
    EXPECT_EQ(first.bottom - first.top, 440);
    RECT main{};
    GetWindowRect(owner.m_hWnd, &main);
    EXPECT_NEAR((first.left + first.right) / 2, (main.left + main.right) / 2, 1);

    // The text window comes back maximised; the expression window keeps
    // its own default.
    {
        TextWindow w(&owner);
        EXPECT_EQ(w.DefaultSize().cx, 0);
        bool zoomed = false;
        w.step = [&](TextWindow& d) {
            zoomed = IsZoomed(d.m_hWnd);
            PressKey(d, d.GetEditor(), VK_ESCAPE);
        };
        w.DoModal();
        EXPECT_TRUE(zoomed);
        ExpressionWindow e(&owner);
        EXPECT_EQ(e.DefaultSize().cx, 500);
        RECT r{};
        e.step = [&](ExpressionWindow& d) {
            zoomed = IsZoomed(d.m_hWnd);
            GetWindowRect(d.m_hWnd, &r);
            PressKey(d, d.GetEditor(), VK_ESCAPE);
        };
        e.DoModal();
        EXPECT_FALSE(zoomed);
        EXPECT_EQ(r.right - r.left, 500);
        EXPECT_EQ(r.bottom - r.top, 300);
    }
    HKEY key = profile.OpenProfileKey();
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "EnterText_WINDOWPLACEMENT", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 44u);

    // A placement that is short, of another type or off every screen
    // gives the default size again.
    WINDOWPLACEMENT off{};
    off.length = sizeof off;
    off.showCmd = SW_SHOWNORMAL;
    off.rcNormalPosition = RECT{30000, 30000, 30400, 30300};
    const DWORD number = 7;
    const struct {
        DWORD type;
        const void* data;
        DWORD size;
    } bad[] = {
        {REG_BINARY, &off, 40},
        {REG_DWORD, &number, sizeof number},
        {REG_BINARY, &off, sizeof off},
    };
    for (const auto& b : bad) {
        RegSetValueExA(key, "EnterText_WINDOWPLACEMENT", 0, b.type, static_cast<const BYTE*>(b.data), b.size);
        TextWindow w(&owner);
        EXPECT_EQ(w.DefaultSize().cx, 620) << b.type << " " << b.size;
    }
    RegCloseKey(key);
}

TEST_F(EditorWindows, FindNextWrapsAndFindAndReplaceDoesNot)
{
    TextWindow w(&owner);
    w.m_text = "abc xyz ABC";
    w.step = [&](TextWindow& d) {
        HWND e = d.GetEditor();
        // F3 without a find text opens the find dialog in find mode.
        d.findAnswer = [](CR_FindReplace& f) {
            EXPECT_FALSE(f.m_replaceMode);
            EXPECT_FALSE(f.m_showOption);
            f.m_findText = "abc";
            return IDOK;
        };
        PressKey(d, e, VK_F3);
        EXPECT_EQ(d.findDialogs, 1);
        EXPECT_EQ(Sel(e, SCI_GETSELECTIONSTART), 0);
        EXPECT_EQ(Sel(e, SCI_GETSELECTIONEND), 3);
        // Ctrl+G goes on (without case), then wraps to the top.
        PressKey(d, e, 'G', true);
        EXPECT_EQ(Sel(e, SCI_GETSELECTIONSTART), 8);
        PressKey(d, e, VK_F3);
        EXPECT_EQ(Sel(e, SCI_GETSELECTIONSTART), 0);
        EXPECT_EQ(d.findDialogs, 1);
        EXPECT_TRUE(boxes.shown.empty());

        // Find in the find-and-replace dialog from the end: no wrap.
        Select(e, 11, 11);
        d.findAnswer = [](CR_FindReplace& f) {
            EXPECT_TRUE(f.m_replaceMode);
            EXPECT_EQ(f.m_findText, CString("abc"));
            return IDOK;  // Find: neither replace flag
        };
        PressKey(d, e, 'H', true);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Не удалось найти 'abc'");
        EXPECT_EQ(boxes.shown[0].caption, "Поиск");
        EXPECT_EQ(boxes.shown[0].type & 0xF0, static_cast<UINT>(MB_ICONINFORMATION));
        Select(e, 0, 0);
        PressKey(d, e, 'H', true);
        EXPECT_EQ(Sel(e, SCI_GETSELECTIONSTART), 0);
        EXPECT_EQ(Sel(e, SCI_GETSELECTIONEND), 3);
        EXPECT_EQ(boxes.shown.size(), 1u);
        d.EndDialog(IDCANCEL);
    };
    w.DoModal();
    // The find text is the process's: a new window starts with it.
    EXPECT_EQ(CR_EnterText::LastFindText(), CString("abc"));
    CR_EnterExpression other(&owner);
    EXPECT_EQ(other.m_findText, CString("abc"));
    EXPECT_TRUE(other.m_replaceText.IsEmpty());
}

TEST_F(EditorWindows, ReplaceOnceAllAndNext)
{
    TextWindow w(&owner);
    w.m_text = "a-b-a-A";
    w.step = [&](TextWindow& d) {
        HWND e = d.GetEditor();
        // Ctrl+L with no replacement text opens the dialog instead.
        bool all = false;
        d.findAnswer = [&](CR_FindReplace& f) {
            f.m_findText = "a";
            f.m_replaceText = "aa";
            f.m_replace = 1;
            f.m_replaceAll = all ? 1 : 0;
            return IDOK;
        };
        PressKey(d, e, 'L', true);
        EXPECT_EQ(d.findDialogs, 1);
        EXPECT_EQ(Text(e), "aa-b-a-A");
        // Replace all of "a" by "aa" ends: each search goes on after what
        // it put in.
        all = true;
        Select(e, 0, 0);
        PressKey(d, e, 'H', true);
        EXPECT_EQ(Text(e), "aaaa-b-aa-aa");
        EXPECT_EQ(CR_EnterText::LastReplaceText(), CString("aa"));
        // Ctrl+L with both texts replaces the next match at once.
        SendMessageA(e, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("x a"));
        PressKey(d, e, 'L', true);
        EXPECT_EQ(d.findDialogs, 2);
        EXPECT_EQ(Text(e), "x aa");
        // Nothing to replace: the message, the text unchanged.
        SendMessageA(e, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("xyz"));
        PressKey(d, e, 'L', true);
        EXPECT_EQ(Text(e), "xyz");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Не удалось найти 'a'");
        d.EndDialog(IDCANCEL);
    };
    w.DoModal();
}

TEST_F(EditorWindows, ReplaceAllWorksInsideALongerSelection)
{
    TextWindow w(&owner);
    w.m_text = "a a a a";
    w.step = [&](TextWindow& d) {
        HWND e = d.GetEditor();
        // The first search keeps to the selection; the rest go on to the end.
        Select(e, 2, 7);
        EXPECT_EQ(EditorReplace(e, "a", "b", false), 1);
        EXPECT_EQ(Text(e), "a b a a");
        EXPECT_EQ(EditorReplace(e, "", "b", true), 0);
        EXPECT_EQ(EditorReplace(e, "zz", "b", true), 0);
        Select(e, 0, 0);
        EXPECT_EQ(EditorReplace(e, "A", "", true), 3);
        EXPECT_EQ(Text(e), " b  ");
        d.EndDialog(IDCANCEL);
    };
    w.DoModal();
}

TEST(EditorNotFound, LongFindTextsAreCut)
{
    const struct {
        std::string find, shown;
    } cases[] = {
        {"abc", "Не удалось найти 'abc'"},
        {std::string(25, 'x'), "Не удалось найти '" + std::string(25, 'x') + "'"},
        {std::string(26, 'y'), "Не удалось найти '" + std::string(20, 'y') + "...'"},
        {"abcdefghijklmnopqrstuvwxyz0123", "Не удалось найти 'abcdefghijklmnopqrst...'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(NotFoundText(c.find.c_str()).GetText()), c.shown) << c.find;
}

}  // namespace
