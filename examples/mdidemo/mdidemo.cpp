// mdidemo: an MDI frame with a menu bar ("Файл", "Вид", "Окно"), a status
// bar whose CAP, NUM and SCRL panes follow the lock keys, and two child
// windows of two hundred numbered lines that scroll with their scroll bars
// and the wheel. "Окно" cascades and tiles the children and lists them;
// Ctrl+F6 moves to the next one, Ctrl+F4 closes one, "Файл/Выход" ends.
// A tool bar docked at the top holds the window commands: dragged away
// it floats in a mini frame, dragged to a frame edge or double-clicked it
// docks again.
//
//   mdidemo                  on $DISPLAY when it is set, until closed
//   mdidemo --seconds N      closes itself after N seconds
//   mdidemo --png FILE       headless: writes the frame to FILE
#include <algorithm>
#include <cstdio>
#include <string>

#include "examples/example_main.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/strtable.h"
#include "platform/window/display.h"
#include "platform/window/mdi.h"
#include "platform/window/menures.h"
#include "platform/window/scrollinfo.h"
#include "ui/controls/button/button.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/dockbar.h"
#include "ui/framework/mdiframe.h"
#include "ui/framework/scrollview.h"
#include "ui/framework/statusbar.h"
#include "ui/framework/wndclass.h"
#include "ui/framework/wndutil.h"

namespace {

constexpr UINT kMainId = 128;
constexpr int kLines = 200;
constexpr int kLineHeight = 18;
constexpr UINT kIdleTimer = 1;

const StringResource kStrings[] = {
    {kMainId, "Документы"},
    {CG_IDLE_PROMPT, "Готово"},
    {CG_ID_INDICATOR_CAPS, "CAP"},
    {CG_ID_INDICATOR_NUM, "NUM"},
    {CG_ID_INDICATOR_SCRL, "SCRL"},
    {CG_ID_WINDOW_CASCADE, "Расположить окна каскадом\nКаскадом"},
    {CG_ID_WINDOW_TILE_VERT, "Расположить окна рядом\nРядом"},
    {CG_ID_WINDOW_TILE_HORZ, "Расположить окна друг под другом\nДруг под другом"},
    {CG_ID_VIEW_STATUS_BAR, "Показать или скрыть строку состояния\nСтрока состояния"},
    {CG_ID_VIEW_TOOLBAR, "Показать или скрыть панель инструментов\nПанель инструментов"},
    {CG_ID_CLOSE_MAIN, "Закрыть программу\nВыход"},
};

// Lines of a scroll view: the view keeps the scroll bars and the DC's
// origin; it only draws the lines the update touches.
class LinesView : public CGScrollView {
public:
    explicit LinesView(const char* name) : m_name(name) {}

protected:
    void OnDraw(HDC h) override
    {
        RECT update{};
        GetClipBox(h, &update);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(h, &update, white);
        DeleteObject(white);
        SetBkMode(h, TRANSPARENT);
        const int first = std::max(0, static_cast<int>(update.top) / kLineHeight);
        for (int i = first; i < kLines && i * kLineHeight < update.bottom; ++i) {
            const std::string text = m_name + ": строка " + std::to_string(i + 1) + " из " + std::to_string(kLines);
            TextOutA(h, 6, i * kLineHeight + 1, text.c_str(), static_cast<int>(text.size()));
        }
    }

private:
    std::string m_name;
};

// The frame refreshes its commands' states while the program idles.
class DemoFrame : public CGMDIFrame {
protected:
    void OnTimer(WPARAM id, LPARAM l) override
    {
        if (id != kIdleTimer) {
            CGMDIFrame::OnTimer(id, l);
            return;
        }
        SendMessageA(m_hWnd, CGM_UPDATEUI, 1, 0);
        SendMessageToDescendants(m_hWnd, CGM_UPDATEUI, 1, 0, true);
    }
};

HMENU BuildMenu()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, CG_ID_CLOSE_MAIN, "&Выход");
    HMENU view = CreatePopupMenu();
    AppendMenuA(view, MF_STRING, CG_ID_VIEW_TOOLBAR, "&Панель инструментов");
    AppendMenuA(view, MF_STRING, CG_ID_VIEW_STATUS_BAR, "&Строка состояния");
    HMENU window = CreatePopupMenu();
    AppendMenuA(window, MF_STRING, CG_ID_WINDOW_CASCADE, "&Каскадом");
    AppendMenuA(window, MF_STRING, CG_ID_WINDOW_TILE_VERT, "&Рядом");
    AppendMenuA(window, MF_STRING, CG_ID_WINDOW_TILE_HORZ, "&Друг под другом");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Файл");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&Вид");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Окно");
    return bar;
}

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (!OpenExampleDisplay("mdidemo", options, false))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    // The application's main window is the frame: Exit closes it, and the
    // program ends when it goes.
    CGWinApp app;
    RegisterStringResources(kStrings, static_cast<int>(sizeof kStrings / sizeof kStrings[0]));
    HMENU menu = BuildMenu();
    RegisterMenuResource(MAKEINTRESOURCEA(kMainId), menu);
    DestroyMenu(menu);

    auto* frame = new DemoFrame;
    if (!frame->LoadFrame(kMainId, WS_OVERLAPPEDWINDOW | 0x8000u)) {
        std::fprintf(stderr, "mdidemo: the frame was not created\n");
        return 1;
    }
    app.m_pMainWnd = frame;
    auto* status = new CGStatusBar;
    status->Create(nullptr, frame, CG_ID_VIEW_STATUS_BAR);
    for (UINT id : {CG_ID_INDICATOR_CAPS, CG_ID_INDICATOR_NUM, CG_ID_INDICATOR_SCRL}) {
        char text[16] = {};
        LoadStringA(nullptr, id, text, sizeof text);
        status->AddPane(CGStatusPaneInfo{id, text, 0, -1, CGSBPS_SUNKEN});
    }
    // The tool bar docks at the top; drag it away to float it, double-click
    // it to dock it again.
    frame->LayoutDockBars();
    auto* tools = new CToolBar;
    tools->Create("Панель инструментов", frame, CG_ID_VIEW_TOOLBAR);
    tools->SetOwner(frame);
    const struct {
        UINT id;
        const char* caption;
    } buttons[] = {{CG_ID_WINDOW_CASCADE, "Каскадом"},
                   {CG_ID_WINDOW_TILE_VERT, "Рядом"},
                   {0, nullptr},
                   {CG_ID_WINDOW_TILE_HORZ, "Друг под другом"}};
    for (const auto& b : buttons) {
        if (!b.caption) {
            tools->InsertControl(CToolBar::kSeparator, 0, 5, 24, 0, 1);
            continue;
        }
        const int width = b.id == CG_ID_WINDOW_TILE_HORZ ? 150 : 90;
        tools->InsertControl(CToolBar::kButton, static_cast<int>(b.id), width, 24, 0, 1);
        CString tip;
        frame->GetMessageString(b.id, tip);
        static_cast<CCButton*>(tools->GetItemControl(static_cast<int>(b.id)))->InitPushButton(b.caption, tip, -1);
    }
    frame->DockControlBar(tools, frame->GetDockBar(0));
    MoveWindow(frame->m_hWnd, 30, 30, 720, 480, TRUE);
    ShowWindow(frame->m_hWnd, SW_SHOW);
    for (const char* name : {"Приход", "Расход"}) {
        auto* child = new CGMDIChild;
        if (!child->Create(nullptr, name, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                           RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0}, frame, nullptr))
            return 1;
        auto* view = new LinesView(name);
        view->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, child, CG_ID_CLIENT);
        view->SetScrollSizes(MM_TEXT, SIZE{500, kLines * kLineHeight}, SIZE{0, 0}, SIZE{10, kLineHeight});
        child->SetActiveView(view);
        child->RecalcLayout();
    }
    SendMessageA(frame->m_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    SetTimer(frame->m_hWnd, kIdleTimer, 200, nullptr);
    SendMessageA(frame->m_hWnd, WM_TIMER, kIdleTimer, 0);
    UpdateWindow(frame->m_hWnd);
    if (options.png) {
        const BOOL written = WriteExampleFrame(frame->m_hWnd, options.png);
        frame->DestroyWindow();
        return written ? 0 : 1;
    }
    StartExampleTimer(options);
    // The application's loop: the windows' own keys (accelerators, the MDI
    // window keys) before dispatch.
    app.Run();
    // A frame closed by the user deleted itself and is no longer the main
    // window; one still open (the time ran out) goes here.
    if (app.m_pMainWnd == frame)
        frame->DestroyWindow();
    CloseX11Display();
    return 0;
}
