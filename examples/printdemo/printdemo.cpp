// printdemo: a two-page document in a frame on the X display, printed as a
// person prints it. "Файл/Настройка печати..." (Ctrl+Shift+P) opens the
// print-setup window, where a printer is chosen and saved; "Файл/
// Предварительный просмотр" (Ctrl+F2) shows the pages in the print preview,
// whose tool bar pages through them and prints; "Файл/Печать..." (Ctrl+P)
// opens the print-setup window to print. A line on the standard output
// tells where each printed document went:
//
//   printed: FILE        (the PDF printer's file)
//   printed: QUEUE       (a CUPS queue)
//
//   printdemo                  on $DISPLAY, until closed
//   printdemo --seconds N      closes itself after N seconds
//   printdemo --png FILE       headless: writes the frame to FILE
//
// The PDF printer writes into TAVRO_PDF_FOLDER (else ~/PDF).
#include <cstdio>
#include <string>

#include "examples/example_main.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/strtable.h"
#include "platform/print/printdc.h"
#include "platform/window/accel.h"
#include "platform/window/menures.h"
#include "ui/controls/printsetup/printsetup.h"
#include "ui/controls/printsetup/printsetup_preview.h"
#include "ui/controls/toolbar/previewbar.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/frame.h"
#include "ui/framework/preview.h"
#include "ui/framework/printers.h"
#include "ui/framework/printinfo.h"
#include "ui/framework/printparams.h"
#include "ui/framework/view.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr UINT kMainId = 128;
constexpr UINT kPrintSetupCommand = 0xE106u;
constexpr int kPages = 2;
constexpr int kLinesPerPage = 12;

const StringResource kStrings[] = {
    {kMainId, "Печать документа"},
    {CG_IDLE_PROMPT, "Готово"},
    {kPrintSetupCommand, "Выбрать принтер и параметры печати\nНастройка печати"},
    {CG_ID_FILE_PRINT_PREVIEW, "Показать страницы, как они будут напечатаны\nПредварительный просмотр"},
    {CG_ID_FILE_PRINT, "Напечатать документ\nПечать"},
    {CG_ID_CLOSE_MAIN, "Закрыть программу\nВыход"},
};

const ACCEL kKeys[] = {
    {FVIRTKEY | FCONTROL | FSHIFT, 'P', static_cast<WORD>(kPrintSetupCommand)},
    {FVIRTKEY | FCONTROL, VK_F2, static_cast<WORD>(CG_ID_FILE_PRINT_PREVIEW)},
    {FVIRTKEY | FCONTROL, 'P', static_cast<WORD>(CG_ID_FILE_PRINT)},
};

// The document's text: a heading and numbered lines per page.
std::string Heading(int page)
{
    return "Акт сверки: страница " + std::to_string(page) + " из " + std::to_string(kPages);
}

std::string Line(int page, int line)
{
    return "Страница " + std::to_string(page) + ", строка " + std::to_string(line) + ": получено " +
           std::to_string(page * 1000 + line * 25) + " руб.";
}

void Out(HDC dc, int x, int y, const std::string& text)
{
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// On paper and in the preview through the DC object, whose preview form
// scales and breaks the text as the printer does.
void Out(CGDC* dc, int x, int y, const std::string& text)
{
    dc->TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
}

// The document: on the screen both pages one under the other; on paper
// (and in the preview) one page a sheet, an inch from the printable corner.
class DocumentView : public CGView {
    CG_DECLARE_MESSAGE_MAP()

public:
    DocumentView() { m_autoDelete = FALSE; }

    BOOL OnPreparePrinting(CGPrintInfo* info) override
    {
        // The kept parameters come from the setup command: printing asks
        // with the window's print mode (page ranges, print to file).
        if (info && info->m_params && !info->m_preview)
            info->m_params->flags &= ~PD_PRINTSETUP;
        return PrintSetupFromInfo(info);
    }
    // The setup command's window saves the choice ("Сохранить") and offers
    // no page ranges.
    BOOL OnPreparePrintSetup(PrintParams* params) override
    {
        params->flags |= PD_PRINTSETUP;
        return TRUE;
    }
    int32_t GetLastPage(CGPrintInfo*) override { return kPages; }
    // The print-setup window tells of every changed setting: its preview
    // opens again with the new printer settings (orientation, paper), so
    // that it shows the pages as they will now be printed.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        static const UINT setupChanged = RegisterWindowMessageA("PRINTSETUP_INFOMSG");
        if (message == setupChanged && lParam) {
            const auto& params = *reinterpret_cast<const PrintParams*>(lParam);
            if (auto* preview = dynamic_cast<CGPreviewView*>(params.preview); preview && preview->m_hWnd)
                preview->ReopenPreview(params.hDevMode, params.hDevNames);
            return 0;
        }
        return CGView::WindowProc(message, wParam, lParam);
    }
    void OnPrepareDC(CGDC* dc, CGPrintInfo* info) override
    {
        CGView::OnPrepareDC(dc, info);
        if (info)
            info->m_continuePrinting = info->m_currentPage <= kPages;
    }
    void OnPrint(CGDC* dc, CGPrintInfo* info) override
    {
        const int dpi = GetDeviceCaps(dc->m_hAttribDC, LOGPIXELSY);
        // 12 points; a line of 1.5 times that.
        const int height = dpi / 6, step = height * 3 / 2;
        HFONT font = CreateFontA(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, "Sans");
        HGDIOBJ old = dc->SelectObject(font);
        int y = dpi;
        Out(dc, dpi, y, Heading(info->m_currentPage));
        y += 2 * step;
        for (int i = 1; i <= kLinesPerPage; ++i, y += step)
            Out(dc, dpi, y, Line(info->m_currentPage, i));
        dc->SelectObject(old);
        DeleteObject(font);
    }

protected:
    void OnDraw(HDC dc) override
    {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &client, white);
        DeleteObject(white);
        SetBkMode(dc, TRANSPARENT);
        int y = 10;
        for (int page = 1; page <= kPages; ++page) {
            Out(dc, 10, y, Heading(page));
            y += 26;
            for (int i = 1; i <= kLinesPerPage && y < client.bottom; ++i, y += 18)
                Out(dc, 24, y, Line(page, i));
            y += 12;
        }
    }

    void OnPrintSetupCommand() { DoPrintSetup(); }
    void OnPreviewCommand() { DoFilePrintPreview(); }
    void OnPrintCommand()
    {
        if (DoFilePrint(FALSE)) {
            std::printf("printed: %s\n", LastPrintedFile().c_str());
            std::fflush(stdout);
        }
    }
};

CG_BEGIN_MESSAGE_MAP(DocumentView, CGView)
CG_ON_COMMAND(kPrintSetupCommand, OnPrintSetupCommand)
CG_ON_COMMAND(CG_ID_FILE_PRINT_PREVIEW, OnPreviewCommand)
CG_ON_COMMAND(CG_ID_FILE_PRINT, OnPrintCommand)
CG_END_MESSAGE_MAP()

HMENU BuildMenu()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, kPrintSetupCommand, "&Настройка печати...\tCtrl+Shift+P");
    AppendMenuA(file, MF_STRING, CG_ID_FILE_PRINT_PREVIEW, "Пред&варительный просмотр\tCtrl+F2");
    AppendMenuA(file, MF_STRING, CG_ID_FILE_PRINT, "&Печать...\tCtrl+P");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, CG_ID_CLOSE_MAIN, "&Выход");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Файл");
    return bar;
}

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (!OpenExampleDisplay("printdemo", options, false))
        return 1;
    // Printing through the dialog uses the system's print-setup window,
    // with the document's pages previewed inside it.
    InstallPrintSetupWindow();
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    InstallPreviewToolBar();
    InstallPrintSetupPreview();
    RegisterStringResources(kStrings, static_cast<int>(sizeof kStrings / sizeof kStrings[0]));
    HMENU menu = BuildMenu();
    RegisterMenuResource(MAKEINTRESOURCEA(kMainId), menu);
    DestroyMenu(menu);
    RegisterAcceleratorResource(MAKEINTRESOURCEA(kMainId), kKeys, static_cast<int>(sizeof kKeys / sizeof kKeys[0]));
    CGWinApp app;

    auto* frame = new CGFrame;
    if (!frame->LoadFrame(kMainId, WS_OVERLAPPEDWINDOW | 0x8000u)) {
        std::fprintf(stderr, "printdemo: the frame was not created\n");
        return 1;
    }
    app.m_pMainWnd = frame;
    DocumentView view;
    if (!view.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame, CG_ID_CLIENT)) {
        std::fprintf(stderr, "printdemo: the view was not created\n");
        return 1;
    }
    frame->SetActiveView(&view);
    MoveWindow(frame->m_hWnd, 30, 30, 640, 600, TRUE);
    frame->RecalcLayout();
    ShowWindow(frame->m_hWnd, SW_SHOW);
    UpdateWindow(frame->m_hWnd);
    if (options.png) {
        const BOOL written = WriteExampleFrame(frame->m_hWnd, options.png);
        view.DestroyWindow();
        frame->DestroyWindow();
        return written ? 0 : 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    StartExampleTimer(options);
    // The application's loop: accelerators and the windows' own keys
    // before dispatch.
    app.Run();
    if (IsWindow(view.m_hWnd))
        view.DestroyWindow();
    // A frame closed by the user deleted itself and is no longer the main
    // window; one still open (the time ran out) goes here.
    if (app.m_pMainWnd == frame)
        frame->DestroyWindow();
    CloseX11Display();
    return 0;
}
