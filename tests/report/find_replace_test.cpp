// The find/replace and one-line input dialogs without a display: their
// sizes and controls by mode, what Enter does in each, and the values and
// flags they hand back.
#include <gtest/gtest.h>

#include "dialog_answers.h"
#include "report/find_replace.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"

namespace {

using ScriptedFind = ScriptedDialog<CR_FindReplace>;
using ScriptedInput = ScriptedDialog<CR_GetString>;

// The size comes from the window rectangle, with frame and title bar, so the numbers the tests
// compare are outer sizes and not client sizes.
SIZE OuterSize(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Serves for top-level windows and child controls alike, as for the replace box below. The buffer
// is zeroed, so a failed call gives an empty string; a text longer than 127 characters comes back
// cut.
std::string Caption(HWND h)
{
    char text[128] = {};
    GetWindowTextA(h, text, sizeof text);
    return text;
}

using FindReplaceDialog = DesignerDialogTest;

TEST_F(FindReplaceDialog, SizeAndControlsFollowTheMode)
{
    // In replace mode a row for either check box adds 30, from 195 to 225; in find mode the option
    // leaves the height at 135. The last row keeps 225 although neither box is made.
    const struct {
        bool replace, option, selectionOnly;
        int height;
        const char* title;
        bool optionShown, selectionOnlyShown;
    } cases[] = {
        {false, true, false, 135, "Найти", true, false},
        {false, false, false, 135, "Найти", false, false},
        {true, false, false, 195, "Найти и заменить", false, false},
        {true, true, false, 225, "Найти и заменить", true, false},
        {true, false, true, 225, "Найти и заменить", false, true},
        // Both asked for: neither is shown.
        {true, true, true, 225, "Найти и заменить", false, false},
    };
    for (const auto& c : cases) {
        ScriptedFind d(&owner);
        d.m_replaceMode = c.replace;
        d.m_showOption = c.option;
        d.m_showSelectionOnly = c.selectionOnly;
        // The checks run within DoModal, while the window and its controls exist. The step has to
        // end with the cancel command, or the modal loop would go on waiting for input.
        d.step = [&](ScriptedFind& f) {
            EXPECT_EQ(OuterSize(f.m_hWnd).cx, 440);
            EXPECT_EQ(OuterSize(f.m_hWnd).cy, c.height);
            EXPECT_EQ(Caption(f.m_hWnd), c.title);
            // GetDlgItem gives null for an identifier that no child has, so these comparisons tell
            // whether a control was created at all, not whether it is visible.
            EXPECT_EQ(GetDlgItem(f.m_hWnd, CR_FindReplace::kOptionId) != nullptr, c.optionShown);
            EXPECT_EQ(GetDlgItem(f.m_hWnd, CR_FindReplace::kSelectionOnlyId) != nullptr, c.selectionOnlyShown);
            EXPECT_EQ(GetDlgItem(f.m_hWnd, CR_FindReplace::kReplaceTextId) != nullptr, c.replace);
            EXPECT_EQ(GetDlgItem(f.m_hWnd, CR_FindReplace::kReplaceAllId) != nullptr, c.replace);
            // The Find button is OK only in find mode.
            EXPECT_EQ(GetDlgItem(f.m_hWnd, IDOK) != nullptr, !c.replace);
            EXPECT_EQ(GetDlgItem(f.m_hWnd, CR_FindReplace::kFindButtonId) != nullptr, c.replace);
            SendMessageA(f.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        };
        EXPECT_EQ(d.DoModal(), IDCANCEL) << c.height;
    }
}

TEST_F(FindReplaceDialog, EnterFindsInFindModeAndTabsInReplaceMode)
{
    ScriptedFind find(&owner);
    find.m_findText = "касс";
    find.step = [](ScriptedFind& f) {
        HWND box = GetDlgItem(f.m_hWnd, CR_FindReplace::kFindTextId);
        SetWindowTextA(box, "сумма");
        // The option's click stores its state.
        SendMessageA(GetDlgItem(f.m_hWnd, CR_FindReplace::kOptionId), CGBM_SETVALUE, 1, 0);
        // A high word of 0 in WM_COMMAND is BN_CLICKED, what a real click would notify. It has to
        // follow the value, since the handler stores the state it finds, here 1.
        SendMessageA(f.m_hWnd, WM_COMMAND, CR_FindReplace::kOptionId, 0);
        PressKey(f, box, VK_RETURN);
    };
    EXPECT_EQ(find.DoModal(), IDOK);
    EXPECT_EQ(find.m_findText, CString("сумма"));
    EXPECT_EQ(find.m_option, 1);
    EXPECT_EQ(find.m_replace, 0);

    ScriptedFind replace(&owner);
    replace.m_replaceMode = 1;
    replace.m_replaceText = "old";
    bool stayed = false;
    replace.step = [&](ScriptedFind& f) {
        HWND box = GetDlgItem(f.m_hWnd, CR_FindReplace::kFindTextId);
        EXPECT_EQ(Caption(GetDlgItem(f.m_hWnd, CR_FindReplace::kReplaceTextId)), "old");
        // Puts the focus in the box first; otherwise the later check that the focus is elsewhere
        // could hold without Enter having moved it.
        SetFocus(box);
        PressKey(f, box, VK_RETURN);
        stayed = IsWindow(f.m_hWnd) && GetFocus() != box;
        SetWindowTextA(box, "x");
        SetWindowTextA(GetDlgItem(f.m_hWnd, CR_FindReplace::kReplaceTextId), "y");
        SendMessageA(f.m_hWnd, WM_COMMAND, CR_FindReplace::kReplaceAllId, 0);
    };
    EXPECT_EQ(replace.DoModal(), IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(replace.m_findText, CString("x"));
    EXPECT_EQ(replace.m_replaceText, CString("y"));
    // Replace all sets both flags, so m_replace alone does not tell a single replacement from a
    // full one.
    EXPECT_EQ(replace.m_replace, 1);
    EXPECT_EQ(replace.m_replaceAll, 1);

    // Replace sets one flag; Find returns 1 with neither.
    for (const int button : {CR_FindReplace::kReplaceId, CR_FindReplace::kFindButtonId}) {
        // A new dialog for each button, so that a flag set by the first press cannot carry over
        // into the second.
        ScriptedFind d(&owner);
        d.m_replaceMode = 1;
        d.step = [&](ScriptedFind& f) { SendMessageA(f.m_hWnd, WM_COMMAND, static_cast<WPARAM>(button), 0); };
        EXPECT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(d.m_replace, button == CR_FindReplace::kReplaceId ? 1 : 0);
        EXPECT_EQ(d.m_replaceAll, 0);
    }
}

TEST_F(FindReplaceDialog, InputWidthIsClampedAndTheValueComesBackOnOkOnly)
{
    // The asked width is held between 300 and 600: 100 becomes 300, 450 stays, 1000 becomes 600.
    const struct {
        int asked, width;
    } widths[] = {{100, 300}, {450, 450}, {1000, 600}};
    for (const auto& w : widths) {
        // With a null title the dialog uses its own caption, which is checked in the step.
        ScriptedInput d(&owner, nullptr, nullptr, w.asked);
        d.step = [&](ScriptedInput& f) {
            EXPECT_EQ(OuterSize(f.m_hWnd).cx, w.width);
            EXPECT_EQ(OuterSize(f.m_hWnd).cy, 135);
            EXPECT_EQ(Caption(f.m_hWnd), "Ввод данных");
            // Text is put in before cancelling, so an empty m_value afterwards means that it was
            // discarded, not that nothing was entered.
            SetWindowTextA(GetDlgItem(f.m_hWnd, CR_GetString::kValueId), "Папка");
            SendMessageA(f.m_hWnd, WM_COMMAND, IDCANCEL, 0);
        };
        EXPECT_EQ(d.DoModal(), IDCANCEL);
        EXPECT_TRUE(d.m_value.IsEmpty());
    }
    ScriptedInput d(&owner, "Новая папка", "Имя папки:", 400);
    d.step = [](ScriptedInput& f) {
        EXPECT_EQ(Caption(f.m_hWnd), "Новая папка");
        HWND box = GetDlgItem(f.m_hWnd, CR_GetString::kValueId);
        SetWindowTextA(box, "Отчеты");
        // Enter in the box presses "Ввод" (else Esc ends the dialog).
        SetFocus(box);
        PressKey(f, box, VK_RETURN);
        // Posted rather than sent, so it is handled after this step has returned. If Enter did
        // nothing, the test then fails on the IDCANCEL result and does not hang in the modal loop.
        PostMessageA(f.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_value, CString("Отчеты"));
}

}  // namespace
