// widgets: the framework's widgets at work. A window shows the image
// list's four check marks, each scaled up, and a list of a hundred lines
// with its own scroll bar; the please-wait box hangs below its top-right
// corner for three seconds. A right click opens the owner-drawn popup menu
// (copy, paste, a format sub-menu with a checked item, the wait box); the
// mouse resting on the blue button shows its tooltip; a left click shows
// the wait box again, W shows it modally (until a click, a key or five
// seconds), Esc closes the program.
//
//   widgets                  on $DISPLAY when it is set, until closed
//   widgets --seconds N      closes itself after N seconds
//   widgets --png FILE       headless: writes the window to FILE and the
//                            wait box to FILE.wait.png
#include <algorithm>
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
#include "ui/framework/control.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/scrollbar/scrollctrl.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace {

const char kWaitText[] = "Пожалуйста, подождите. Производится подключение к серверу баз данных.";
constexpr int32_t kChecks = 1;
constexpr int kLines = 100;
constexpr int kLineHeight = 18;
constexpr int kListTop = 140;
enum Command { kCopy = 1, kPaste, kFormat, kBold, kItalic, kWait };

// A flat button that shows the window's tooltip while the mouse rests on
// it.
class TipButton : public CGControl {
protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT&) override
    {
        DrawGradientBox(dc->m_hDC, &client, RGB(120, 160, 230), RGB(40, 70, 140), GBOX_ALLCORNERS, true, 40, 20, true,
                        false);
        SetBkMode(dc->m_hDC, TRANSPARENT);
        RECT text = client;
        DrawTextA(dc->m_hDC, "Подсказка", -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
};

class WidgetsFrame : public CGWnd {
public:
    bool Open()
    {
        if (!m_images.AddCheckMarkStrip(RGB(255, 255, 255), RGB(30, 60, 120), RGB(240, 180, 40), kChecks, false,
                                        nullptr))
            return false;
        if (!CreateEx(0, "Виджеты", WS_OVERLAPPEDWINDOW, 120, 120, 560, 420, nullptr, 0))
            return false;
        m_button.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 360, 80, 140, 36, this, 100);
        m_button.EnableToolTips(TRUE);
        m_button.SetTipText("Правая кнопка мыши#открывает меню");
        AddEmbeddedScrollBar(SB_VERT, FALSE);
        UpdateScrollBar();
        CGMenuItems& menu = MenuItems();
        menu.AddItem(Item("&Копировать", kCopy));
        menu.AddItem(Item("&Вставить", kPaste));
        CGMenuItemSpec line;
        line.id = 0;
        line.separator = true;
        menu.AddItem(line);
        menu.AddItem(Item("&Формат", kFormat));
        menu.AddItem(Item("&Жирный", kBold, kFormat));
        CGMenuItemSpec italic = Item("&Курсив", kItalic, kFormat);
        italic.checkMark = true;
        menu.AddItem(italic);
        menu.AddItem(Item("&Окно ожидания", kWait));
        return true;
    }
    void ShowWait(bool modal)
    {
        m_wait.reset();
        m_wait = std::make_unique<CWaitWindow>(kWaitText, this, modal ? 5000 : 3000, modal);
    }
    CWaitWindow* Wait() { return m_wait.get(); }

protected:
    static CGMenuItemSpec Item(const char* text, int id, int parent = 0)
    {
        CGMenuItemSpec s;
        s.text = text;
        s.id = id;
        s.parentId = parent;
        return s;
    }
    // The list shows lines from m_top; the bar's page is what fits.
    int VisibleLines() const { return std::max(1, (static_cast<int>(m_clientSize.cy) - kListTop) / kLineHeight); }
    void UpdateScrollBar()
    {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, kLines - 1, static_cast<UINT>(VisibleLines()), m_top, 0};
        SetScrollInfo(SB_VERT, &si, TRUE);
    }
    void OnSize(UINT type, int cx, int cy) override
    {
        CGWnd::OnSize(type, cx, cy);
        if (m_vScrollBar)
            UpdateScrollBar();
    }
    void OnVScroll(UINT request, int pos, HWND) override
    {
        const int page = VisibleLines();
        int top = m_top;
        switch (request) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = pos; break;
        default: return;
        }
        m_top = std::clamp(top, 0, std::max(0, kLines - page));
        SetScrollPos(SB_VERT, m_top);
        Invalidate(FALSE);
    }
    // The wheel scrolls the list three lines a notch, as its scroll bar would.
    void OnMouseWheel(WPARAM wParam, LPARAM) override
    {
        const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
        for (int i = 0; i < 3 * std::abs(notches); ++i)
            OnVScroll(notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
    }
    void OnRButtonUp(UINT, int, int) override
    {
        SetMenuPosition(-1, -1);
        TrackPopupMenu();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (lParam)
            return CGWnd::OnCommand(wParam, lParam);
        switch (LOWORD(wParam)) {
        case kWait: ShowWait(false); break;
        case kItalic:
            if (CGMenuItem* item = MenuItems().GetItem(5))
                item->m_checkMark = !item->m_checkMark;
            break;
        default: m_chosen = LOWORD(wParam); break;
        }
        Invalidate(FALSE);
        return TRUE;
    }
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
        // The help in two lines, each short enough for the window.
        const char* lines[] = {"Щелчок: окно ожидания; правая кнопка: меню;", "W: модальное окно; Esc: выход."};
        for (int i = 0; i < 2; ++i)
            TextOutA(dc, 20, 8 + i * 22, lines[i], static_cast<int>(std::strlen(lines[i])));
        // The four 5 x 5 check marks, each stretched to 60 x 60.
        for (int i = 0; i < 4; ++i) {
            const RECT cell{20 + i * 80, 70, 80 + i * 80, 130};
            m_images.DrawImageInRect(i, dc, &cell, 2, nullptr, kChecks);
        }
        RECT usable{};
        GetClientRect(&usable);
        const RECT list{20, kListTop, usable.right - 10, usable.bottom};
        Draw3dRect(dc, &list, RGB(160, 160, 160), RGB(255, 255, 255));
        for (int i = 0; i < VisibleLines() && m_top + i < kLines; ++i) {
            char text[64];
            std::snprintf(text, sizeof text, "Строка %d", m_top + i + 1);
            TextOutA(dc, 30, kListTop + 2 + i * kLineHeight, text, static_cast<int>(std::strlen(text)));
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
    TipButton m_button;
    int m_top = 0;
    int m_chosen = 0;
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
    // The application's loop: a tooltip goes as soon as the mouse or a key
    // does something else.
    CGWinApp app;
    app.m_pMainWnd = &frame;
    StartExampleTimer(options);
    app.Run();
    app.m_pMainWnd = nullptr;
    if (IsWindow(frame.m_hWnd))
        frame.DestroyWindow();
    CloseX11Display();
    return 0;
}
