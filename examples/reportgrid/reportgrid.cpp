// reportgrid: a generated three-page report (a sales table with a title
// and a total) in the report grid, inside a frame on the X display. Once
// the window is shown it is printed to the PDF printer, copied into
// LibreOffice Calc as a workbook and shown in the browser; a line on the
// standard output tells where each went.
//
//   reportgrid [--print] [--office] [--browser]   only these steps (all
//                                                 three when none is named)
//              [--no-prompts]                     errors to stderr, no boxes
//              [--viewer-log FILE]                write "program<TAB>file" to
//                                                 FILE instead of starting
//                                                 LibreOffice or the browser
//              [--seconds N] [--png FILE]
//
// The PDF goes to TAVRO_PDF_FOLDER (else ~/PDF).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "examples/example_main.h"
#include "platform/kernel/codepage.h"
#include "platform/print/printdc.h"
#include "platform/window/scrollinfo.h"
#include "ui/controls/cells/cell.h"
#include "ui/framework/app.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/frame.h"
#include "ui/framework/printers.h"
#include "ui/framework/wndclass.h"
#include "ui/listview/listview.h"

namespace {

constexpr int32_t kRowHeight = 600;  // document units (hundredths of a millimetre)
constexpr int kRows = 100;           // with the title: three pages of A4

// The grid of the demo: the programs that would show a file are written
// to a log when one is given.
class DemoGrid : public CCListView {
public:
    std::string viewerLog;
    bool ShowExternalFile(const char* program, const char* path) override
    {
        if (viewerLog.empty())
            return CCListView::ShowExternalFile(program, path);
        std::FILE* f = std::fopen(viewerLog.c_str(), "a");
        if (!f)
            return false;
        std::fprintf(f, "%s\t%s\n", Cp1251ToUtf8(program).c_str(), Cp1251ToUtf8(path).c_str());
        return std::fclose(f) == 0;
    }

protected:
    // The keys a reader of the report uses: the arrows, Page Up and Down,
    // Home and End scroll; Ctrl+A selects every cell, Ctrl+C copies the
    // selection.
    LRESULT OnKeyDown(WPARAM key, LPARAM lParam) override
    {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        if (ctrl && key == 'A') {
            SelectAll();
            InvalidateClientRect(nullptr, true);
            return 0;
        }
        if (ctrl && (key == 'C' || key == VK_INSERT)) {
            CopyToClipboard();
            return 0;
        }
        UINT code = 0;
        bool vertical = true;
        switch (key) {
        case VK_UP: code = SB_LINEUP; break;
        case VK_DOWN: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_LEFT:
            code = SB_LINELEFT;
            vertical = false;
            break;
        case VK_RIGHT:
            code = SB_LINERIGHT;
            vertical = false;
            break;
        case VK_HOME:
        case VK_END:
            // To the left (right) edge; with Ctrl to the first (last) row too.
            code = key == VK_HOME ? SB_TOP : SB_BOTTOM;
            vertical = false;
            if (ctrl)
                SendMessageA(m_hWnd, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
            break;
        default: return CCListView::OnKeyDown(key, lParam);
        }
        SendMessageA(m_hWnd, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 0), 0);
        return 0;
    }
};

CellId AddText(CCListView& grid, const RECT& r, const char* text, bool framed, int32_t alignment)
{
    const CellId id = grid.AddCell(r);
    grid.SetCellText(id, text, false);
    if (framed)
        for (int side = 0; side < 4; ++side)
            grid.SetCellBorderStyle(id, side, 1);
    grid.SetCellAlignment(id, alignment);
    return id;
}

// The title, a header row, kRows goods with their quantity and sum, and
// the total below them.
void FillReport(CCListView& grid)
{
    constexpr int32_t columns[4] = {0, 9000, 12500, 17000};
    // The title stands out: larger and bold, centred over the table.
    const CellId title = AddText(grid, RECT{0, 0, 17000, 1000}, "Продажи за квартал", false, kAlignCenter);
    CGFontInfo titleFont;
    titleFont.SetPointSize(14);
    titleFont.SetBold(true);
    grid.SetCellFont(title, titleFont);
    int32_t y = 1200;
    const char* heads[3] = {"Товар", "Количество", "Сумма"};
    for (int c = 0; c < 3; ++c)
        AddText(grid, RECT{columns[c], y, columns[c + 1], y + kRowHeight}, heads[c], true, kAlignCenter);
    long total = 0;
    for (int i = 1; i <= kRows; ++i) {
        y += kRowHeight;
        const int quantity = i % 7 + 1, price = 100 + i * 3;
        total += static_cast<long>(quantity) * price;
        const std::string name = "Товар № " + std::to_string(i);
        // Names read from the left, numbers line up on the right.
        AddText(grid, RECT{columns[0], y, columns[1], y + kRowHeight}, name.c_str(), true, kAlignLeft);
        AddText(grid, RECT{columns[1], y, columns[2], y + kRowHeight}, std::to_string(quantity).c_str(), true,
                kAlignRight);
        AddText(grid, RECT{columns[2], y, columns[3], y + kRowHeight}, std::to_string(quantity * price).c_str(), true,
                kAlignRight);
    }
    y += kRowHeight;
    AddText(grid, RECT{columns[1], y, columns[2], y + kRowHeight}, "Итого", true, kAlignRight);
    AddText(grid, RECT{columns[2], y, columns[3], y + kRowHeight}, std::to_string(total).c_str(), true, kAlignRight);
    grid.RecalcExtents();
}

void Report(const char* step, bool ok, const std::string& where, const CString& error)
{
    if (ok)
        std::printf("%s: %s\n", step, where.c_str());
    else
        std::printf("%s failed: %s\n", step, Cp1251ToUtf8(error.GetText()).c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    // Options stand alone or with a value, in any order.
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (!OpenExampleDisplay("reportgrid", options, false))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    CGWinApp app;
    // The application prints on the PDF printer.
    HGLOBAL names = nullptr, mode = nullptr;
    if (GetPrinterDevice(kPdfPrinterName, &names, &mode))
        app.SetPrinterHandles(names, mode, TRUE);

    auto* frame = new CGFrame;
    if (!frame->CreateFrame(nullptr, "reportgrid", WS_OVERLAPPEDWINDOW, RECT{40, 40, 900, 700}, nullptr, nullptr, 0,
                            nullptr)) {
        std::fprintf(stderr, "reportgrid: the frame was not created\n");
        return 1;
    }
    app.m_pMainWnd = frame;
    DemoGrid grid;
    if (const char* log = ExampleOptionValue(argc, argv, "--viewer-log"))
        grid.viewerLog = log;
    grid.Doc().m_noPrompts = HasExampleOption(argc, argv, "--no-prompts") ? 1 : 0;
    if (!grid.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 0, 0, frame, CG_ID_CLIENT)) {
        std::fprintf(stderr, "reportgrid: the grid was not created\n");
        return 1;
    }
    frame->SetActiveView(&grid);
    grid.Doc().m_captionPrefix = "Отчет";
    grid.Doc().m_documentName = "Продажи за квартал";
    FillReport(grid);
    grid.SetModified(false);
    frame->RecalcLayout();
    ShowWindow(frame->m_hWnd, SW_SHOW);
    UpdateWindow(frame->m_hWnd);
    if (options.png) {
        const BOOL written = WriteExampleFrame(frame->m_hWnd, options.png);
        grid.DestroyWindow();
        frame->DestroyWindow();
        return written ? 0 : 1;
    }

    const bool all = !HasExampleOption(argc, argv, "--print") && !HasExampleOption(argc, argv, "--office") &&
                     !HasExampleOption(argc, argv, "--browser");
    if (all || HasExampleOption(argc, argv, "--print")) {
        const bool ok = grid.PrintReport(true);
        Report("printed", ok, LastPrintedFile(), "the report did not reach the printer");
    }
    if (all || HasExampleOption(argc, argv, "--office")) {
        const bool ok = grid.ExportToExcel();
        Report("office", ok, Cp1251ToUtf8(grid.Doc().m_exportedFile.GetText()), grid.Doc().m_lastExportError);
    }
    if (all || HasExampleOption(argc, argv, "--browser")) {
        const bool ok = grid.ExportToInternetExplorer();
        Report("browser", ok, Cp1251ToUtf8(grid.Doc().m_exportedFile.GetText()), grid.Doc().m_lastExportError);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    StartExampleTimer(options);
    // The application's loop: the windows' own keys (accelerators, the MDI
    // window keys) before dispatch.
    app.Run();
    if (IsWindow(grid.m_hWnd))
        grid.DestroyWindow();
    // A frame closed by the user deleted itself and is no longer the main
    // window; one still open (the time ran out) goes here.
    if (app.m_pMainWnd == frame)
        frame->DestroyWindow();
    CloseX11Display();
    return 0;
}
