// reportview: a computed report window in a frame on the X display. The
// template of a report code is read from the database and the report is
// computed on the window's own generation thread; meanwhile the window
// shows its progress screen. Without a connection the program makes a
// demo SQLite database (a sales table and the template "DEMO") first.
//
//   reportview [--connect ODBC-CONNECT-STRING] [--code CODE]
//              [--demo-db FILE]      the demo database (default
//                                    reportview-demo.db in the temp folder)
//              [--rows N]            sales rows of the demo (default 60)
//              [--hold MS]           wait before the run starts (the
//                                    progress screen stays up meanwhile)
//              [--formats]           opens "Форматы вывода данных" (the
//                                    designer's command 40080) once the
//                                    report is shown
//              [--editable]          the report can be edited: the colour
//                                    palette and the insertion tools are
//                                    shown
//              [--seconds N] [--png FILE]
//
// A line "ready" on the standard output tells that the report is shown
// (followed by why the run failed or stopped, when it did). Esc during the
// run asks whether to stop it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/odbc/database.h"
#include "examples/example_main.h"
#include "examples/reportview/demo_database.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/timeapi.h"
#include "platform/window/msgboxwnd.h"
#include "report/reportview.h"
#include "report/templateview.h"
#include "report/view_commands.h"
#include "ui/controls/button/button.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"
#include "ui/framework/wndclass.h"

namespace {

// The palette (bar 3) and the insertion tools of an editable report,
// docked at the top: toggle buttons choose what a colour changes and which
// tool draws.
void AddToolBars(CGFrame* frame)
{
    frame->LayoutDockBars();
    struct Button {
        UINT id;
        const char* caption;
        const char* tip;
        bool toggle;
    };
    auto makeBar = [frame](const char* title, UINT barId, std::initializer_list<Button> buttons) {
        auto* bar = new CToolBar;
        bar->Create(title, frame, barId);
        bar->SetOwner(frame);
        for (const Button& b : buttons) {
            bar->InsertControl(CToolBar::kButton, static_cast<int>(b.id), 70, 24, 0, 1);
            auto* button = static_cast<CCButton*>(bar->GetItemControl(static_cast<int>(b.id)));
            button->InitPushButton(b.caption, b.tip, -1);
            if (b.toggle)
                button->SetCheckBox(true);
        }
        frame->DockControlBar(bar, frame->GetDockBar(0));
        return bar;
    };
    makeBar("Цветовая палитра", kColorPaletteBar,
            {{kTextColorButton, "Шрифт", "Изменять цвет шрифта", true},
             {kBackColorButton, "Фон", "Изменять цвет фона", true},
             {40049, "Красный", "Красный", false},
             {40057, "Синий", "Синий", false},
             {kNoColorCommand, "Нет", "Прозрачный цвет", false}});
    makeBar("Объекты", 2,
            {{40066, "Выбор", "Выбор объектов", true},
             {40067, "Текст", "Вычисляемый текст", true},
             {40092, "Надпись", "Текст без вычисления", true},
             {40070, "Разрыв", "Разрыв страницы", true},
             {40073, "Держать", "Не сбрасывать инструмент", true}});
}

// Runs the window's messages (and those the generation thread sends)
// until `done` answers true; a timer looks at it every 50 ms.
template <class Done>
void PumpUntil(Done done)
{
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
    MSG m;
    while (!done()) {
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    KillTimer(nullptr, timer);
}

}  // namespace

int main(int argc, char** argv)
{
    // Options stand alone or with a value, in any order.
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (!OpenExampleDisplay("reportview", options, false))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    if (!options.png)
        UseWindowMessageBoxes();
    CGWinApp app;

    std::string connect;
    const char* code = ExampleOptionValue(argc, argv, "--code");
    if (const char* given = ExampleOptionValue(argc, argv, "--connect")) {
        connect = given;
    } else {
        const char* file = ExampleOptionValue(argc, argv, "--demo-db");
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = file ? file : std::string(tmp ? tmp : "/tmp") + "/reportview-demo.db";
        connect = "DRIVER={SQLite3};Database=" + path;
    }
    if (!code) {
        const char* rows = ExampleOptionValue(argc, argv, "--rows");
        if (!MakeDemoDatabase(connect, rows ? std::atoi(rows) : 60)) {
            std::fprintf(stderr, "reportview: the demo database could not be made (%s)\n", connect.c_str());
            return 1;
        }
        code = "DEMO";
    }

    auto* frame = new CGFrame;
    if (!frame->CreateFrame(nullptr, "reportview", WS_OVERLAPPEDWINDOW, RECT{40, 40, 840, 640}, nullptr, nullptr, 0,
                            nullptr)) {
        std::fprintf(stderr, "reportview: the frame was not created\n");
        return 1;
    }
    app.m_pMainWnd = frame;
    const bool editable = HasExampleOption(argc, argv, "--editable");
    if (editable)
        AddToolBars(frame);
    auto* view = new CBlankovarView(connect.c_str());
    view->m_deleteWithWindow = true;
    view->SetReadOnly(!editable);
    if (!view->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 0, 0, frame, CG_ID_CLIENT)) {
        std::fprintf(stderr, "reportview: the report window was not created\n");
        return 1;
    }
    frame->SetActiveView(view);
    frame->RecalcLayout();
    ShowWindow(frame->m_hWnd, SW_SHOW);
    UpdateWindow(frame->m_hWnd);
    ::SetFocus(view->m_hWnd);

    if (const char* hold = ExampleOptionValue(argc, argv, "--hold")) {
        // The progress screen stays up until the run starts.
        const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(hold));
        PumpUntil([until] { return GetTickCount() >= until; });
    }
    // Esc answered with Yes while held leaves nothing to run.
    if (!view->IsReady()) {
        if (!StartReportGeneration(view, code, nullptr)) {
            std::fprintf(stderr, "reportview: the report could not be started\n");
            return 1;
        }
    }
    // The report is shown once its run ended.
    PumpUntil([view] { return view->IsReady(); });
    view->InvalidateClientRect(nullptr, true);
    UpdateWindow(frame->m_hWnd);
    if (options.png) {
        const BOOL written = WriteExampleFrame(frame->m_hWnd, options.png);
        frame->DestroyWindow();
        return written ? 0 : 1;
    }
    std::printf("ready %s\n", Cp1251ToUtf8(view->Report().m_lastError.GetText()).c_str());
    std::fflush(stdout);
    // A report that could not be made says why.
    if (view->Report().m_failed && !view->Report().m_lastError.IsEmpty())
        MessageBoxA(frame->m_hWnd, view->Report().m_lastError.GetText(), "Отчет не сформирован", MB_OK | MB_ICONERROR);
    else if (HasExampleOption(argc, argv, "--formats"))
        PostMessageA(view->m_hWnd, WM_COMMAND, 40080, 0);

    RunExampleLoop(options);
    // A frame closed by the user deleted itself and is no longer the main
    // window; one still open (the time ran out) goes here.
    if (app.m_pMainWnd == frame)
        frame->DestroyWindow();
    CloseX11Display();
    return 0;
}
