// The forms entry points through the library as a host loads it: the
// forms engine set up over the host's connection, and a form run from its
// description answering its "MessageBoxResult".
#include <string>
#include <vector>

#include "calvex_host.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using calvextest::HostConnection;
using calvextest::Library;

using InitFn = bool(const char*, const char*, int32_t, const char*, const char*, const char*, const char*);

TEST(CalvexForms, AFormRunFromItsDescriptionAnswersItsResult)
{
    testsupport::UseTestOdbcIni();
    auto host = std::make_unique<HostConnection>(testsupport::PgConnect());
    ASSERT_TRUE(host->Ok());
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    ASSERT_TRUE(lib.Function<bool(void*)>("kz_sethdbc")(host->Handle()));
    // The connection arguments have no effect; a second call reuses the
    // repository.
    auto init = lib.Function<InitFn>("kz_initComApplication");
    ASSERT_TRUE(init("T01", "ignored", 1, "ignored", "nobody", "secret", "none"));
    ASSERT_TRUE(init("T01", nullptr, 0, nullptr, nullptr, nullptr, nullptr));
    auto doModal = lib.Function<int32_t(const char*)>("kz_comFormDoModal");
    EXPECT_EQ(doModal(nullptr), 0);
    // EVENT_INIT writes the result and refuses the window: the form never
    // waits for a person, and its property is read all the same.
    const char* description = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<Form><Width>200</Width><Height>100</Height>"
                              "<Property><Name>MessageBoxResult</Name><Value>0</Value></Property>"
                              "<Method><Name>EVENT_INIT</Name>"
                              "<Script>THISFORM.MessageBoxResult = 6 * 7; RETURN false</Script></Method></Form>";
    EXPECT_EQ(doModal(description), 42);
}

}  // namespace

namespace {

// The keys a person presses once the menu waits for input: the menu loop
// tells its owner, the library's hidden menu window, that it is idle, and
// the test's procedure in front of the window's own presses them then.
std::vector<UINT> g_keys;
WNDPROC g_menuWindowProc = nullptr;
// Pixels of the shown menu's picture column that are not the menu colour,
// counted before the first key (-1: no menu seen).
int g_picturePixels = -1;

int PicturePixels()
{
    HWND menu = FindWindowA("#32768", nullptr);
    if (!menu)
        return -1;
    UpdateWindow(menu);
    RECT client{};
    GetClientRect(menu, &client);
    HDC dc = GetDC(menu);
    const COLORREF background = GetSysColor(COLOR_MENU);
    // Inside the menu's border, across the picture column.
    int count = 0;
    for (int y = 4; y < client.bottom - 4; ++y)
        for (int x = 4; x < 22; ++x)
            count += GetPixel(dc, x, y) != background ? 1 : 0;
    ReleaseDC(menu, dc);
    return count;
}

LRESULT CALLBACK PressWhenIdle(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERIDLE && !g_keys.empty()) {
        g_picturePixels = PicturePixels();
        const std::vector<UINT> keys = std::move(g_keys);
        g_keys.clear();
        for (UINT key : keys)
            InjectKeyPress(key);
    }
    return CallWindowProcA(g_menuWindowProc, wnd, message, wParam, lParam);
}

using AddItemFn = int32_t(const char*, int32_t, const char*, bool, bool, bool, bool, bool, int32_t, int32_t, int32_t,
                          int32_t);

TEST(CalvexMenus, TheChosenItemAndItsParameter)
{
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    auto add = lib.Function<AddItemFn>("kz_menuAddItem");
    auto activate = lib.Function<int32_t()>("kz_menuActivate");
    auto parameter = lib.Function<const char*()>("kz_menuParameter");
    auto clear = lib.Function<int32_t()>("kz_menuClear");
    // No items: nothing shown, the parameter stays.
    EXPECT_EQ(activate(), 0);
    EXPECT_STREQ(parameter(), "");
    struct Case {
        std::vector<UINT> keys;
        int32_t chosen;
        const char* parameter;
    };
    const Case cases[] = {
        {{VK_DOWN, VK_RETURN}, 101, "первый"},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 102, "второй"},
        // Into the sub-menu of item 103 and its first item.
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, 201, "вложенный"},
        {{VK_ESCAPE, VK_ESCAPE}, 0, ""},
    };
    for (const Case& c : cases) {
        // A picture of the library's strip 131 (the only one of the menu).
        EXPECT_GE(add("Первый", 101, "первый", false, false, false, false, false, 131, 2, -1, 0), 0);
        EXPECT_GE(add("Второй", 102, "второй", false, false, false, false, false, 0, 5, 5, 0), 0);
        EXPECT_GE(add("Ещё", 103, "ещё", false, false, false, false, false, 0, 0, 0, 0), 0);
        EXPECT_GE(add("Вложенный", 201, "вложенный", false, false, false, false, false, 0, 0, 0, 103), 0);
        // The same id again: the first item's parameter counts.
        EXPECT_GE(add("Повтор", 101, "повтор", false, false, false, false, false, 0, 0, 0, 103), 0);
        HWND menuWindow = FindWindowA("CGWINDOW", nullptr);
        ASSERT_NE(menuWindow, nullptr);
        g_menuWindowProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(menuWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PressWhenIdle)));
        g_keys = c.keys;
        g_picturePixels = -1;
        EXPECT_EQ(activate(), c.chosen);
        EXPECT_TRUE(g_keys.empty());
        EXPECT_STREQ(parameter(), c.parameter);
        EXPECT_GT(g_picturePixels, 20) << "the first item's picture is drawn";
    }
    // A strip the library does not have: no picture, the item still shows.
    EXPECT_GE(add("Первый", 101, "первый", false, false, false, false, false, 132, 2, -1, 0), 0);
    HWND menuWindow = FindWindowA("CGWINDOW", nullptr);
    ASSERT_NE(menuWindow, nullptr);
    g_menuWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(menuWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PressWhenIdle)));
    g_keys = {VK_DOWN, VK_RETURN};
    g_picturePixels = -1;
    EXPECT_EQ(activate(), 101);
    EXPECT_EQ(g_picturePixels, 0);
    // Cleared before it was shown: nothing pending.
    EXPECT_GE(add("Первый", 101, "первый", false, false, false, false, false, 0, 0, 0, 0), 0);
    EXPECT_EQ(clear(), 1);
    EXPECT_EQ(activate(), 0);
}

}  // namespace
