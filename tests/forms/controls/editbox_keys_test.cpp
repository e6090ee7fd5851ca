// The edit box's keys through the shared harness, and the settings they
// send to the editing window when it is made and after a later description.
#include "forms/controls/control_keys.h"
#include "forms/controls/editboxform.h"
#include "forms/vocabulary.h"
#include "platform/window/editmsg.h"
#include "ui/editor/scimsg.h"
#include "ui/framework/wndclass.h"

namespace {

// Each row gets a fresh control, so a field shows the effect of that row's description alone.
// HideCueBannerOnFocus is stored inverted: "0" turns m_showCueWhileFocused on and "Да" turns it
// off. Text adds to what is there, so abc followed by def gives abcdef.
const KeyCase kEditRows[] = {
    {kControlEditBox, "MaxUndo", "20", FIELD(CEdit, w->m_undoLimit == 20)},
    {kControlEditBox, "MaxText", "100", FIELD(CEdit, w->m_maxLength == 100)},
    {kControlEditBox, "HideCueBannerOnFocus", "0", FIELD(CEdit, w->m_showCueWhileFocused)},
    {kControlEditBox, "HideCueBannerOnFocus", "Да", FIELD(CEdit, !w->m_showCueWhileFocused)},
    {kControlEditBox, "CueBanner", "Комментарий", FIELD(CEdit, w->m_cueBanner == "Комментарий")},
    {kControlEditBox, "TabToSpace", "8", FIELD(CEdit, w->m_tabWidth == 8)},
    {kControlEditBox, "LeftMargin", "5", FIELD(CEdit, w->m_leftMargin == 5)},
    {kControlEditBox, "RightMargin", "7", FIELD(CEdit, w->m_rightMargin == 7)},
    {kControlEditBox, "ReadOnly", "1", FIELD(CEdit, w->m_readOnly)},
    {kControlEditBox, "HideSelection", "0", FIELD(CEdit, !w->m_hideSelection)},
    {kControlEditBox, "Text", "def", FIELD(CEdit, w->m_text == "abcdef"), "<Text>abc</Text>"},
    {kControlEditBox, "Left", "12", FIELD(CEdit, w->m_left == 12)},
    {kControlEditBox, "WindowStyle", "1342177280", FIELD(CEdit, w->m_windowStyle == 1342177280u)},
};

INSTANTIATE_TEST_SUITE_P(EditBox, ControlKeys, ::testing::ValuesIn(kEditRows));

// The first description is applied before any window exists, so its settings must wait in the
// control until CreateEditWindow sends them. The second arrives while the window is open and must
// reach it directly.
TEST(EditBoxKeys, SettingsReachTheWindowAtCreationAndAfterADescription)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    FormControlUnderTest control(kControlEditBox);
    auto* box = dynamic_cast<CEdit*>(control.get());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(control.Apply(FormControlUnderTest::Describe("Text", "Заказ 12",
                                                             "<LeftMargin>5</LeftMargin><RightMargin>7</RightMargin>"
                                                             "<ReadOnly>1</ReadOnly>")
                                  .GetText()));
    CGWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    ASSERT_TRUE(box->CreateEditWindow(&parent, 0, 10));
    HWND hwnd = box->GetSafeHwnd();
    char text[32] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "Заказ 12");
    // Loading the stored text must not count as an edit by the user.
    EXPECT_EQ(SendMessageA(hwnd, EM_GETMODIFY, 0, 0), 0);
    // No TabToSpace was given, so this is the default width.
    EXPECT_EQ(SendMessageA(hwnd, SCI_GETTABWIDTH, 0, 0), 4);
    // EM_GETMARGINS answers with the left margin in the low word and the right one in the high
    // word.
    EXPECT_EQ(SendMessageA(hwnd, EM_GETMARGINS, 0, 0), MAKELONG(5, 7));
    SendMessageA(hwnd, WM_CHAR, 'x', 0);
    GetWindowTextA(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "Заказ 12");  // read-only
    // A later description: its end sends the new settings and reads the
    // window's text back.
    ASSERT_TRUE(control.Apply("<d><TabToSpace>8</TabToSpace><ReadOnly>0</ReadOnly></d>"));
    EXPECT_EQ(SendMessageA(hwnd, SCI_GETTABWIDTH, 0, 0), 8);
    // The same character was refused above while the box was read-only; now it changes the window,
    // and the modify flag shows it.
    SendMessageA(hwnd, WM_CHAR, 'x', 0);
    EXPECT_EQ(SendMessageA(hwnd, EM_GETMODIFY, 0, 0), 1);
    // The field holds the text read back when the description ended, before the x was typed, so
    // typing alone does not update it.
    EXPECT_EQ(box->m_text, "Заказ 12");
    parent.DestroyWindow();
}

}  // namespace
