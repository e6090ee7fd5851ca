// The edit box check dialog: its sample text and layout, and the dialog
// itself run modally: the sample selected from line 2 to line 5, the
// buttons kept at the bottom right while it is resized, OK ending it.
#include "ui/controls/checkedit/checkeditbox.h"

#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"
#include "ui/controls/button/button.h"

#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"

#include <functional>
#include <string>

// Checks the dialog from the inside out. The first test needs no window: it counts the sample's
// lines and checks the rectangles computed for a given client size. The second runs the dialog
// modally; its step callback reads the live children, resizes the dialog and then sends the OK
// command that lets DoModal return.
TEST(CheckEditBoxTest, SampleAndLayout)
{
    const std::string text = CheckEditSampleText().GetText();
    EXPECT_EQ(text.rfind("1. Hello World!!!\r\n2. ", 0), 0u);
    EXPECT_NE(text.find("\r\n28. Hello World!!!"), std::string::npos);
    // Starts at 1 because breaks stand between lines: 27 of them make 28 lines.
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 28u);
    EXPECT_NE(text.find("8. Hello World!!! Hello World!!!"), std::string::npos);

    // In a client area of 500 x 300, Cancel ends at 500 - 10 = 490 and 300 - 5 = 295. The edit's
    // height is 300 - 26 - 20 = 254.
    const CheckEditLayout l = LayOutCheckEdit(500, 300, SIZE{80, 24}, SIZE{90, 26});
    EXPECT_EQ(l.cancel.right, 490);
    EXPECT_EQ(l.cancel.bottom, 295);
    EXPECT_EQ(l.ok.right, l.cancel.left - 5);
    EXPECT_EQ(l.ok.bottom, 295);
    EXPECT_EQ(l.edit.left, 4);
    EXPECT_EQ(l.edit.right, 496);
    EXPECT_EQ(l.edit.bottom - l.edit.top, 300 - 26 - 20);
}

namespace {

using ScriptedCheckEdit = ScriptedDialog<CCheckEditBox>;

RECT ChildRect(HWND parent, HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    // GetWindowRect answers in screen coordinates. A null source window means the screen, and the
    // count of 2 converts the RECT as its two corner points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void ExpectLayout(HWND dialog, HWND ok, HWND cancel, HWND edit)
{
    RECT client{};
    GetClientRect(dialog, &client);
    const RECT c = ChildRect(dialog, cancel), o = ChildRect(dialog, ok), e = ChildRect(dialog, edit);
    EXPECT_EQ(c.right, client.right - 10);
    EXPECT_EQ(c.bottom, client.bottom - 5);
    EXPECT_EQ(o.right, c.left - 5);
    EXPECT_EQ(o.bottom, client.bottom - 5);
    EXPECT_EQ(e.left, 4);
    EXPECT_EQ(e.top, 4);
    EXPECT_EQ(e.right, client.right - 4);
    // The bottom edge is the top margin plus the height, so 300 with a Cancel of 26 gives 4 + 254
    // = 258.
    EXPECT_EQ(e.bottom, 4 + client.bottom - (c.bottom - c.top) - 20);
}

}  // namespace

class CheckEditDialogTest : public FrameworkWindowTest {};

TEST_F(CheckEditDialogTest, RunsWithTheSampleAndKeepsItsLayout)
{
    CGWnd owner;
    ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    ScriptedCheckEdit dialog(&owner);
    // Shows after DoModal that the step really ran; otherwise its checks could be skipped
    // unnoticed.
    bool ran = false;
    dialog.step = [&](ScriptedCheckEdit& d) {
        ran = true;
        char caption[64] = {};
        GetWindowTextA(d.m_hWnd, caption, sizeof caption);
        EXPECT_STREQ(caption, "Ввод текста");
        HWND edit = GetDlgItem(d.m_hWnd, CCheckEditBox::kEditId);
        // A failed ASSERT here leaves only the lambda, before OK is sent.
        ASSERT_EQ(edit, d.GetEdit());
        char text[2048] = {};
        GetWindowTextA(edit, text, sizeof text);
        EXPECT_STREQ(text, CheckEditSampleText().GetText());
        DWORD from = 0, to = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        // EM_LINEINDEX counts lines from 0, so 1 is the second line; the 3 skips its "2. " prefix.
        EXPECT_EQ(from, static_cast<DWORD>(SendMessageA(edit, EM_LINEINDEX, 1, 0) + 3));
        EXPECT_EQ(to, static_cast<DWORD>(SendMessageA(edit, EM_LINEINDEX, 4, 0) + 6));
        EXPECT_EQ(d.GetOkButton()->GetCaption(), "Ввести");
        EXPECT_EQ(d.GetCancelButton()->GetCaption(), "Отмена");
        ExpectLayout(d.m_hWnd, d.GetOkButton()->m_hWnd, d.GetCancelButton()->m_hWnd, edit);
        // 620 x 380 is the outer size, so ExpectLayout reads the client area afresh.
        SetWindowPos(d.m_hWnd, nullptr, 0, 0, 620, 380, SWP_NOMOVE | SWP_NOZORDER);
        ExpectLayout(d.m_hWnd, d.GetOkButton()->m_hWnd, d.GetCancelButton()->m_hWnd, edit);
        SendMessageA(d.m_hWnd, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(d.GetOkButton()->m_hWnd));
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    owner.DestroyWindow();
}
