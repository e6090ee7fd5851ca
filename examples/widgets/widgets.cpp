// widgets: the framework's widgets at work. A window shows the image
// list's four check marks, each scaled up, and the please-wait box hangs
// below its top-right corner for three seconds; a click shows the box
// again, W shows it modally (until a click, a key or five seconds), Esc
// closes the program. Popup menus, scroll bars and tooltips are not built
// yet.
//
//   widgets                  on $DISPLAY when it is set, until closed
//   widgets --seconds N      closes itself after N seconds
//   widgets --png FILE       headless: writes the window to FILE and the
//                            wait box to FILE.wait.png
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "examples/example_main.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11display.h"
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/framework/app.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace {

const char kWaitText[] = "Пожалуйста, подождите. Производится подключение к серверу баз данных.";
constexpr int32_t kChecks = 1;

class WidgetsFrame : public CGWnd {
public:
    bool Open()
    {
        if (!m_images.AddCheckMarkStrip(RGB(255, 255, 255), RGB(30, 60, 120), RGB(240, 180, 40), kChecks, false,
                                        nullptr))
            return false;
        return CreateEx(0, "Виджеты", WS_OVERLAPPEDWINDOW, 120, 120, 560, 260, nullptr, 0) != FALSE;
    }
    void ShowWait(bool modal)
    {
        m_wait.reset();
        m_wait = std::make_unique<CWaitWindow>(kWaitText, this, modal ? 5000 : 3000, modal);
    }
    CWaitWindow* Wait() { return m_wait.get(); }

protected:
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RECT r;
        ::GetClientRect(m_hWnd, &r);
        HBRUSH back = CreateSolidBrush(RGB(244, 244, 240));
        FillRect(dc, &r, back);
        DeleteObject(back);
        SetBkMode(dc, TRANSPARENT);
        const char* line = "Щелчок: окно ожидания; W: модальное окно; Esc: выход.";
        TextOutA(dc, 20, 20, line, static_cast<int>(std::strlen(line)));
        // The four 5 x 5 check marks, each stretched to 60 x 60.
        for (int i = 0; i < 4; ++i) {
            const RECT cell{20 + i * 80, 70, 80 + i * 80, 130};
            m_images.DrawImageInRect(i, dc, &cell, 2, nullptr, kChecks);
        }
        EndPaint(m_hWnd, &ps);
    }
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnLButtonDown(UINT, int, int) override { ShowWait(false); }
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override
    {
        if (wParam == VK_ESCAPE) {
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            return 0;
        }
        if (wParam == 'W') {
            ShowWait(true);
            return 0;
        }
        return CGWnd::OnKeyDown(wParam, lParam);
    }
    void OnDestroy() override
    {
        m_wait.reset();
        PostQuitMessage(0);
        CGWnd::OnDestroy();
    }

private:
    CGImageList m_images;
    std::unique_ptr<CWaitWindow> m_wait;
};

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    const char* png = options.png;
    if (!OpenExampleDisplay("widgets", options, false))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    WidgetsFrame frame;
    if (!frame.Open()) {
        std::fprintf(stderr, "widgets: the window was not created\n");
        return 1;
    }
    ShowWindow(frame.m_hWnd, SW_SHOW);
    UpdateWindow(frame.m_hWnd);
    frame.ShowWait(false);
    if (png) {
        const std::string wait = std::string(png) + ".wait.png";
        const BOOL written = WriteWindowToPng(frame.m_hWnd, png) && frame.Wait()->m_hWnd &&
                             WriteWindowToPng(frame.Wait()->m_hWnd, wait.c_str());
        frame.DestroyWindow();
        return written ? 0 : 1;
    }
    RunExampleLoop(options);
    if (IsWindow(frame.m_hWnd))
        frame.DestroyWindow();
    CloseX11Display();
    return 0;
}
