// templateview: a stored report template in the designer's template view,
// inside a plain MDI frame with the objects tool bar ("Объекты отчета":
// selection, label, cell, barcode, chart, page break and the keep button),
// a save button and a status bar that shows the coordinates the view
// reports; its cursors and pictures are the designer's. Without a
// connection the demo SQLite database of the report examples is made
// first and its template "DEMO" opened.
//
//   templateview [--connect ODBC-CONNECT-STRING] [--code CODE]
//                [--demo-db FILE]    the demo database (default
//                                    reportview-demo.db in the temp folder)
//                [--seconds N] [--png FILE]
//
// "ready CODE" on the standard output tells that the template is shown;
// "saved CODE" (or "save failed") follows each press of "Сохранить".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/odbc/database.h"
#include "designer/resources.h"
#include "examples/example_main.h"
#include "examples/reportview/demo_database.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/strtable.h"
#include "platform/window/mdi.h"
#include "platform/window/menures.h"
#include "platform/window/msgboxwnd.h"
#include "report/templateview.h"
#include "ui/controls/button/button.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/app.h"
#include "ui/framework/mdiframe.h"
#include "ui/framework/statusbar.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr UINT kSaveCommand = 57603;
constexpr UINT kMainId = 128;

const StringResource kStrings[] = {
    {kMainId, "templateview"},
    {CG_IDLE_PROMPT, "Готово"},
    {kSaveCommand, "Сохранить шаблон в базе данных\nСохранить"},
    {CG_ID_CLOSE_MAIN, "Закрыть программу\nВыход"},
};

HMENU BuildMenu()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, kSaveCommand, "&Сохранить");
    AppendMenuA(file, MF_STRING, CG_ID_CLOSE_MAIN, "&Выход");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Файл");
    return bar;
}

// The frame saves the template of its view on "Сохранить".
class DesignerFrame : public CGMDIFrame {
public:
    CBlankovarTemplateView* view = nullptr;
    std::string code;
    BOOL OnCmdMsg(UINT id, int codeNotify, void* extra, CGHandlerInfo* handlerInfo) override
    {
        if (id == kSaveCommand && codeNotify == 0 && !handlerInfo && view) {
            const CString name = view->TemplateDoc().m_templateName;
            const CString saved = view->SaveTemplate(name.IsEmpty() ? "Шаблон" : name.GetText(), code.c_str());
            if (!saved.IsBlank() && !view->IsModified()) {
                code = saved.GetText();
                std::printf("saved %s\n", code.c_str());
            } else {
                std::printf("save failed\n");
            }
            std::fflush(stdout);
            return TRUE;
        }
        if (id == kSaveCommand && handlerInfo)
            return TRUE;
        return CGMDIFrame::OnCmdMsg(id, codeNotify, extra, handlerInfo);
    }
};

// The objects tool bar as the designer's main window has it (check buttons
// of the object tools), and the save button.
void AddToolBar(CGFrame* frame)
{
    frame->LayoutDockBars();
    struct Button {
        UINT id;
        const char* caption;
        const char* tip;
        bool toggle;
    };
    const Button buttons[] = {
        {40066, "Выбор", "Режим выбора объекта(ов)", true},
        {40092, "Метка", "Вставка метки", true},
        {40067, "Ячейка", "Вставка ячейки", true},
        {40068, "Штрих-код", "Вставка штрих-кода EAN13/EAN8", true},
        {40069, "График", "Вставка графика/диаграммы", true},
        {40070, "Разрыв", "Вставка разрыва страницы", true},
        {40073, "Держать", "Зафиксировать выбранный режим", true},
        {kSaveCommand, "Сохранить", "Сохранить шаблон", false},
    };
    auto* bar = new CToolBar;
    bar->Create("Объекты отчета", frame, 2);
    bar->SetOwner(frame);
    for (const Button& b : buttons) {
        bar->InsertControl(CToolBar::kButton, static_cast<int>(b.id), 80, 24, 0, 1);
        auto* button = static_cast<CCButton*>(bar->GetItemControl(static_cast<int>(b.id)));
        button->InitPushButton(b.caption, b.tip, -1);
        if (b.toggle)
            button->SetCheckBox(true);
    }
    frame->DockControlBar(bar, frame->GetDockBar(0));
    SendMessageA(bar->GetItemControl(40066)->m_hWnd, 1134, 1, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (!OpenExampleDisplay("templateview", options, false))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    if (!options.png)
        UseWindowMessageBoxes();
    CGWinApp app;
    // The designer's cursors and the chart cells' placeholder picture.
    RegisterDesignerResources();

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
        if (!MakeDemoDatabase(connect, 60)) {
            std::fprintf(stderr, "templateview: the demo database could not be made (%s)\n", connect.c_str());
            return 1;
        }
        code = "DEMO";
    }
    CDatabase db;
    if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog)) {
        std::fprintf(stderr, "templateview: the database could not be opened (%s)\n", connect.c_str());
        return 1;
    }

    RegisterStringResources(kStrings, static_cast<int>(sizeof kStrings / sizeof kStrings[0]));
    HMENU menu = BuildMenu();
    RegisterMenuResource(MAKEINTRESOURCEA(kMainId), menu);
    DestroyMenu(menu);
    auto* frame = new DesignerFrame;
    frame->code = code;
    if (!frame->LoadFrame(kMainId, WS_OVERLAPPEDWINDOW | 0x8000u)) {
        std::fprintf(stderr, "templateview: the frame was not created\n");
        return 1;
    }
    app.m_pMainWnd = frame;
    auto* status = new CGStatusBar;
    status->Create(nullptr, frame, CG_ID_VIEW_STATUS_BAR);
    AddToolBar(frame);
    MoveWindow(frame->m_hWnd, 40, 40, 900, 660, TRUE);
    ShowWindow(frame->m_hWnd, SW_SHOW);

    auto* child = new CGMDIChild;
    if (!child->Create(nullptr, "Шаблон", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, RECT{0, 0, 600, 400}, frame,
                       nullptr)) {
        std::fprintf(stderr, "templateview: the child window was not created\n");
        return 1;
    }
    auto* view = new CBlankovarTemplateView(&db);
    frame->view = view;
    if (!view->LoadTemplate(code)) {
        std::fprintf(stderr, "templateview: the template %s could not be read\n", code);
        return 1;
    }
    if (!view->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 0, 0, child, CG_ID_CLIENT)) {
        std::fprintf(stderr, "templateview: the template view was not created\n");
        return 1;
    }
    child->SetActiveView(view);
    child->RecalcLayout();
    SetWindowTextA(child->m_hWnd, view->TemplateDoc().m_templateName.GetText());
    frame->RecalcLayout();
    RECT area{};
    GetClientRect(frame->GetClientHandle(), &area);
    MoveWindow(child->m_hWnd, 0, 0, area.right, area.bottom, TRUE);
    view->UpdateScrollBars();
    view->InvalidateClientRect(nullptr, true);
    UpdateWindow(frame->m_hWnd);
    ::SetFocus(view->m_hWnd);
    if (options.png) {
        const BOOL written = WriteExampleFrame(frame->m_hWnd, options.png);
        frame->DestroyWindow();
        return written ? 0 : 1;
    }
    std::printf("ready %s\n", code);
    std::fflush(stdout);

    RunExampleLoop(options);
    // A frame closed by the user deleted itself and is no longer the main
    // window; one still open (the time ran out) goes here.
    if (app.m_pMainWnd == frame)
        frame->DestroyWindow();
    CloseX11Display();
    return 0;
}
