// The message box of the window layer: a caption longer than the box its
// text and buttons need widens the box, so that the whole caption stands
// left of the close box.
#include "platform/gdi/wingdi.h"
#include "platform/window/msgboxwnd.h"
#include "platform/window/ncpaint.h"
#include "window_test_support.h"

#include <string>

namespace {

using MessageBoxWindow = WindowTest;

TEST_F(MessageBoxWindow, ALongCaptionWidensTheBoxSoThatItIsNotCutByTheCloseBox)
{
    struct Case {
        const char* caption;
        const char* text;
    } cases[] = {
        {"Запуск Excel/Internet explorer: экспорт отчета во временный файл", "Нет активного отчета"},
        {"Сохранение", "Шаблон с указанным именем уже существует.\nПерезаписать?"},
    };
    for (const Case& c : cases) {
        HWND presser = Top(WS_POPUP);
        RECT shown{}, text{};
        answer = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h != presser || m != WM_APP)
                return std::nullopt;
            if (HWND box = FindWindowA(nullptr, c.caption)) {
                GetWindowRect(box, &shown);
                GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
                SendMessageA(box, WM_COMMAND, IDOK, 0);
            }
            return 0;
        };
        PostMessageA(presser, WM_APP, 0, 0);
        EXPECT_EQ(ShowMessageBoxWindow(nullptr, c.text, c.caption, MB_OK), IDOK) << c.caption;
        answer = nullptr;
        HDC dc = CreateScreenDC();
        HGDIOBJ old = SelectObject(dc, winsys::WindowCaptionFont(false));
        SIZE extent{0, 0};
        GetTextExtentPoint32A(dc, c.caption, static_cast<int>(std::string(c.caption).size()), &extent);
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_GE(shown.right - shown.left, extent.cx + GetSystemMetrics(SM_CXSIZE)) << c.caption;
        // The text stays inside the box.
        EXPECT_GE(text.left, shown.left) << c.caption;
        EXPECT_LE(text.right, shown.right) << c.caption;
        DestroyWindow(presser);
    }
}

}  // namespace
