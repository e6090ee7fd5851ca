// Window utilities: style bits, texts set only when they change, the
// clipboard text, centring inside the work area and visiting children.
#include <cstring>
#include <string>

#include "platform/kernel/globalmem.h"
#include "platform/window/sysparams.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/wndutil.h"

namespace {

// Tests the small window utilities by applying them to live windows and reading back styles,
// texts, clipboard data and rectangles. Text changes are counted by a window procedure put in
// front of the window's own; the counter and the former procedure are globals because a plain
// window procedure has no place for test state. In the centring test each step starts from the
// positions left by the one before.
int g_setTexts = 0;
WNDPROC g_previous = nullptr;

// Counts the message before passing it on, and passes everything on, so the window still stores
// its text. The former procedure has to be in g_previous by the time a message arrives.
LRESULT CALLBACK CountSetText(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_SETTEXT)
        ++g_setTexts;
    return CallWindowProcA(g_previous, h, m, w, l);
}

class WndUtilTest : public FrameworkWindowTest {};

}  // namespace

TEST_F(WndUtilTest, StylesAndTexts)
{
    CGWnd wnd;
    ASSERT_TRUE(CreateTop(wnd));
    const HWND h = wnd.m_hWnd;
    // The second argument holds the bits to remove and the third those to add; the answer tells
    // whether the style changed.
    EXPECT_TRUE(ModifyStyle(h, 0, WS_BORDER));
    EXPECT_FALSE(ModifyStyle(h, 0, WS_BORDER));  // no change
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_BORDER);
    EXPECT_TRUE(ModifyStyleEx(h, 0, WS_EX_TOOLWINDOW, SWP_FRAMECHANGED));
    EXPECT_TRUE(ModifyStyle(h, WS_BORDER, 0));
    EXPECT_FALSE(ModifyStyle(nullptr, 0, WS_BORDER));

    g_previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountSetText)));
    g_setTexts = 0;
    SetWindowTextIfChanged(h, "Касса");
    SetWindowTextIfChanged(h, "Касса");
    EXPECT_EQ(g_setTexts, 1);
    // 255 characters: the window's text is read up to 255, and is the same.
    const std::string longText(255, 'x');
    SetWindowTextIfChanged(h, longText.c_str());
    SetWindowTextIfChanged(h, longText.c_str());
    EXPECT_EQ(g_setTexts, 2);
    const std::string longer(300, 'y');
    SetWindowTextIfChanged(h, longer.c_str());
    SetWindowTextIfChanged(h, longer.c_str());
    // The text read back stops at 255 characters and never equals the 300 given, so both calls set
    // it: 2 + 2 = 4.
    EXPECT_EQ(g_setTexts, 4);
    // Takes the counting procedure off again while the window still exists.
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    SetWindowTextIfChanged(nullptr, "x");
}

TEST_F(WndUtilTest, ClipboardText)
{
    CGWnd wnd;
    ASSERT_TRUE(CreateTop(wnd));
    CopyTextToClipboard(wnd.m_hWnd, "Итого 12,50");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "Итого 12,50");
    GlobalUnlock(text);
    // The system derives this format from CF_TEXT, so the first letter shows whether the Cyrillic
    // text was converted properly.
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(static_cast<const WCHAR*>(GlobalLock(wide))[0], 0x0418);  // И
    GlobalUnlock(wide);
    CloseClipboard();
}

TEST_F(WndUtilTest, CentringStaysInsideTheWorkArea)
{
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    CGWnd owner, popup;
    ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, work.left, 100, 100, 100, nullptr, 0));
    ASSERT_TRUE(popup.CreateEx(0, "popup", WS_POPUP, 0, 0, 300, 200, &owner, 0));
    CenterWindowOver(popup.m_hWnd, nullptr, -1, -1);
    RECT r{};
    GetWindowRect(popup.m_hWnd, &r);
    // The owner's centre is work.left + 50; half of 300 less would be work.left - 100, so the left
    // edge is held at the work area.
    EXPECT_EQ(r.left, work.left);  // would start left of the work area
    EXPECT_EQ(r.top, 150 - 100);
    EXPECT_EQ(r.right - r.left, 300);
    // With a size: the same centre, the new size.
    CenterWindowOver(popup.m_hWnd, nullptr, 100, 100);
    GetWindowRect(popup.m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 100);
    // The centre kept is the popup's own, not the owner's: it spans 300 from work.left, so its
    // centre is at 150, and half the new width of 100 leaves 100.
    EXPECT_EQ(r.left, work.left + 100);

    // A child on its parent's client area.
    CGWnd child;
    ASSERT_TRUE(child.CreateEx(0, "child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, &owner, 5));
    CenterWindowOver(child.m_hWnd, nullptr, -1, -1);
    RECT client{};
    GetClientRect(owner.m_hWnd, &client);
    GetWindowRect(child.m_hWnd, &r);
    POINT at{r.left, r.top};
    ScreenToClient(owner.m_hWnd, &at);
    EXPECT_EQ(at.x, client.right / 2 - 10);
    EXPECT_EQ(at.y, client.bottom / 2 - 5);

    // Children: visiting and the visible one under a point.
    CGWnd hidden, marker;
    ASSERT_TRUE(hidden.CreateEx(0, "", WS_CHILD, 0, 0, 50, 50, &owner, 6));
    ASSERT_TRUE(marker.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 60, 60, 10, 10, &owner, 0xFFFF));
    EXPECT_EQ(ChildWindowFromPointVisible(owner.m_hWnd, POINT{at.x + 1, at.y + 1}), child.m_hWnd);
    // The point lies inside the hidden child, which does not count.
    EXPECT_EQ(ChildWindowFromPointVisible(owner.m_hWnd, POINT{2, 2}), nullptr);
    // The marker is visible and covers this point, yet a child with id 0xFFFF is passed over.
    EXPECT_EQ(ChildWindowFromPointVisible(owner.m_hWnd, POINT{61, 61}), nullptr);
    SendMessageToDescendants(owner.m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("всем"), true);
    char text[16] = {};
    // Read from the hidden child, since the message must reach children whether visible or not.
    GetWindowTextA(hidden.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "всем");
    EXPECT_EQ(GetWheelScrollLines(), 3);
}
