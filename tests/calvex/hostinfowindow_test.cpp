// The information window through a host that loads the library: its size
// from the text, its place kept on the screen, its lines, copying without
// closing, and closing by Esc, Enter and a click (the object then deletes
// itself with its window).
#include <string>

#include "calvex_host.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"

namespace {

using calvextest::Library;

class CalvexInfoWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError(); }
    // Shows the window and answers its handle (the window holds the mouse
    // capture while it is shown).
    HWND Show(const char* text, int x, int y, int w = -1, int h = -1)
    {
        void* made = m_lib.Function<void*(const char*, int32_t, int32_t, int32_t, int32_t)>("kz_showInfoWindow")(
            text, x, y, w, h);
        EXPECT_NE(made, nullptr);
        return GetCapture();
    }
    static RECT Rect(HWND hwnd)
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
    static std::string Clipboard()
    {
        std::string text;
        if (OpenClipboard(nullptr)) {
            if (HANDLE block = GetClipboardData(CF_TEXT))
                text = static_cast<const char*>(GlobalLock(block));
            CloseClipboard();
        }
        return text;
    }

    Library m_lib;
};

}  // namespace

TEST_F(CalvexInfoWindow, SizedToItsTextAndPlacedOnTheScreen)
{
    HWND one = Show("Остаток 12 шт.", 100, 80);
    ASSERT_NE(one, nullptr);
    char className[32] = {};
    GetClassNameA(one, className, sizeof className);
    EXPECT_STREQ(className, "CGCONTROLBARWINDOW");
    EXPECT_TRUE(IsWindowVisible(one));
    EXPECT_EQ(GetWindowLongA(one, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    const RECT r1 = Rect(one);
    EXPECT_EQ(r1.left, 100);
    EXPECT_EQ(r1.top, 80);
    SendMessageA(one, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(one));

    // '#' starts a second line: as wide, taller.
    HWND two = Show("Остаток 12 шт.#Склад 3", 100, 80);
    ASSERT_NE(two, nullptr);
    const RECT r2 = Rect(two);
    EXPECT_EQ(r2.right - r2.left, r1.right - r1.left);
    EXPECT_GT(r2.bottom - r2.top, r1.bottom - r1.top);
    SendMessageA(two, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(IsWindow(two));

    // A given size gets the 16 and 12 pixels of the frame.
    HWND sized = Show("x", 10, 10, 100, 40);
    ASSERT_NE(sized, nullptr);
    const RECT r3 = Rect(sized);
    EXPECT_EQ(r3.right - r3.left, 116);
    EXPECT_EQ(r3.bottom - r3.top, 52);
    SendMessageA(sized, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_FALSE(IsWindow(sized));

    // Near the bottom-right corner it moves back onto the screen.
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    HWND corner = Show("Остаток", cx - 5, cy - 5);
    ASSERT_NE(corner, nullptr);
    const RECT r4 = Rect(corner);
    EXPECT_EQ(r4.right, cx);
    EXPECT_EQ(r4.bottom, cy);
    ReleaseCapture();  // losing the capture closes it
    EXPECT_FALSE(IsWindow(corner));
}

TEST_F(CalvexInfoWindow, CtrlCCopiesTheLinesWithoutClosing)
{
    // A host window with the focus hears the Ctrl key go down.
    HWND host =
        CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    SetFocus(host);
    HWND info = Show("первая#вторая", 50, 50);
    ASSERT_NE(info, nullptr);
    InjectKey(VK_CONTROL, true);
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageA(&m);
    SendMessageA(info, WM_KEYDOWN, 'C', 0);
    InjectKey(VK_CONTROL, false);
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageA(&m);
    EXPECT_TRUE(IsWindow(info));
    EXPECT_EQ(Clipboard(), "первая\rвторая");
    // Ctrl+Insert too; Insert alone copies nothing.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    SendMessageA(info, WM_KEYDOWN, VK_INSERT, 0);
    EXPECT_EQ(Clipboard(), "");
    InjectKey(VK_CONTROL, true);
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageA(&m);
    SendMessageA(info, WM_KEYDOWN, VK_INSERT, 0);
    InjectKey(VK_CONTROL, false);
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageA(&m);
    EXPECT_EQ(Clipboard(), "первая\rвторая");
    EXPECT_TRUE(IsWindow(info));
    SendMessageA(info, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(info));
    DestroyWindow(host);
}

TEST_F(CalvexInfoWindow, ABlankTextShowsNothing)
{
    HWND before = GetCapture();
    void* made = m_lib.Function<void*(const char*, int32_t, int32_t, int32_t, int32_t)>("kz_showInfoWindow")(
        "   ", 10, 10, -1, -1);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(GetCapture(), before);
}
