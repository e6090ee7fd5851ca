// The grid in the framework's print loop and preview: the view's print
// operations over the grid's run steps, and the grid's print commands.
#include "forms/grid/gridprintview.h"

#include <cstdio>

#include "core/base/object.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/globalmem.h"
#include "platform/print/printdc.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/frame.h"
#include "ui/framework/preview.h"
#include "ui/framework/printers.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"

// The grid passes itself in and keeps this view in its own unique_ptr (GetPrintView), so m_grid is
// a plain back pointer that owns nothing.
CGridPrintView::CGridPrintView(CGridCtrl* grid) : m_grid(grid)
{
    m_autoDelete = FALSE;
}

CGridPrintView::~CGridPrintView()
{
    // The grid pointer and the running flag go first: if closing the preview ends its run,
    // OnEndPrinting then returns at once and does not reach a grid that is being destroyed.
    m_grid = nullptr;
    m_running = false;
    if (CGPreviewView* preview = GetOpenPreview())
        preview->ClosePreview();
}

bool CGridPrintView::OpenPreviewFrame()
{
    m_preview = RunPrintPreview(this);
    return m_preview != nullptr;
}

CGPreviewView* CGridPrintView::GetOpenPreview() const
{
    // m_preview is not owned and is not cleared when the preview goes, so the pointer is checked
    // for life before its window handle is read.
    return m_preview && IsLiveObject(m_preview) && m_preview->m_hWnd ? m_preview : nullptr;
}

CString CGridPrintView::PageStatusText(int32_t page, int32_t count)
{
    char text[64];
    std::snprintf(text, sizeof text, "Страница %d из %d", page, count);
    return CString(text);
}

BOOL CGridPrintView::OnPreparePrinting(CGPrintInfo* info)
{
    if (!info || !m_grid || !IsLiveObject(m_grid))
        return FALSE;
    if (!info->m_params)
        info->m_params = new PrintParams;
    PrintParams& params = *info->m_params;
    const bool selection = m_grid->SelectedLineSet().GetCount() > 0 || m_grid->SelectedColumnSet().GetCount() > 0;
    // The three flags are cleared first so that an answer kept in reused params does not leak into
    // this run. A selection outside the preview then starts the dialog on PD_SELECTION; otherwise
    // that choice is disabled.
    params.flags &= ~(PD_SELECTION | PD_NOSELECTION | PD_PAGENUMS);
    params.flags |= PD_NOCURRENTPAGE;
    if (!selection || info->m_preview)
        params.flags |= PD_NOSELECTION;
    else
        params.flags |= PD_SELECTION;
    params.owner = this;
    if (!PrintSetupFromInfo(info))
        return FALSE;
    // The grid may have gone while the setup was open, so it is checked again before its fields
    // are written.
    if (!IsLiveObject(m_grid))
        return FALSE;
    // A dialog's answer decides what prints; direct printing and the
    // preview keep the flags the command set.
    if (!info->m_preview && !info->m_direct) {
        // Both choices start false, so an answer of "all" leaves them so. PD_SELECTION is tested
        // first and wins over PD_PAGENUMS.
        m_grid->m_printSelected = false;
        m_grid->m_print.pageNumbers = false;
        if (params.flags & PD_SELECTION)
            m_grid->m_printSelected = selection;
        else if (params.flags & PD_PAGENUMS)
            m_grid->m_print.pageNumbers = true;
    }
    // The event comes after the choices are stored, so its handler sees the final ones. It can
    // refuse the run or destroy the grid, and either gives FALSE.
    return m_grid->FirePrintStep(CGridCtrl::PrintStep::Prepare) && IsLiveObject(m_grid) ? TRUE : FALSE;
}

void CGridPrintView::OnBeginPrinting(CGDC*, CGPrintInfo* info)
{
    if (!m_grid || !IsLiveObject(m_grid) || !info)
        return;
    // Set before the grid starts its run: from here PrintCommand and PrintPreview refuse a second
    // one, and OnEndPrinting has something to end.
    m_running = true;
    const int32_t count = m_grid->BeginPrintRun();
    if (!info->m_params)
        info->m_params = new PrintParams;
    // A run with no page still needs a list the loop can end on.
    SetSingleRange(info->m_params, count, !info->m_preview && m_grid->m_print.pageNumbers);
    info->SyncPageRanges();
}

BOOL CGridPrintView::ContinuePrinting(CGPrintInfo* info)
{
    if (!info || !m_grid || !IsLiveObject(m_grid))
        return FALSE;
    // The range counts only on paper with pageNumbers on. The result is worked out before the grid
    // is asked but returned after, so with the range 2-3 page 1 still goes through CheckPrintPage
    // and is then skipped.
    const bool printable = !m_grid->m_print.pageNumbers || info->m_preview ||
                           PageSelected(info->m_pageRanges, info->m_pageRangeCount, info->m_currentPage);
    if (!m_grid->CheckPrintPage(info->m_currentPage))
        return FALSE;
    return printable ? TRUE : FALSE;
}

BOOL CGridPrintView::OnStartPage(CGDC* dc, CGPrintInfo* info, int page)
{
    if (!m_grid || !IsLiveObject(m_grid))
        return FALSE;
    // A page below 1 falls back to the loop's current page, or to 0 when there is no info.
    const int32_t number = page < 1 ? (info ? info->m_currentPage : 0) : page;
    // The preview draws through its own DC: the printer's paper stays.
    HDC device = dc && info && !info->m_preview ? dc->m_hDC : nullptr;
    return m_grid->StartPrintPage(device, number) && IsLiveObject(m_grid) ? TRUE : FALSE;
}

void CGridPrintView::OnPrint(CGDC* dc, CGPrintInfo* info)
{
    HDC hdc = dc ? dc->GetSafeHdc() : nullptr;
    // Text and font measures come from the attribute DC when there is one, else from the output
    // DC. A page that fails clears m_continuePrinting, which ends the loop.
    if (!info || !hdc || !m_grid || !IsLiveObject(m_grid) ||
        !m_grid->PrintPage(hdc, info->m_currentPage, info->m_preview, dc->m_hAttribDC ? dc->m_hAttribDC : hdc)) {
        if (info)
            info->m_continuePrinting = false;
        return;
    }
    if (!IsLiveObject(m_grid))
        return;
    const int32_t count = m_grid->GetPrintPageCount();
    if (info->m_preview) {
        const CString status = PageStatusText(info->m_currentPage, count);
        if (auto* frame = dynamic_cast<CGFrame*>(GetMainWindow()); frame && frame->m_hWnd)
            frame->SetMessageText(0, reinterpret_cast<LPARAM>(static_cast<const char*>(status)));
        return;
    }
    // Long runs go to the spooler as several documents.
    const int32_t perJob = m_grid->m_print.pagesInJob;
    // A pagesInJob of 0 or less never splits. The last page is left out so that no empty document
    // follows it: with 10 per job and 10 pages, page 10 is not below the count.
    if (perJob > 0 && info->m_currentPage < count && m_printedPages >= perJob)
        StartNewPrintDocument(dc, info);
}

void CGridPrintView::OnEndPrinting(CGDC*, CGPrintInfo*)
{
    if (!m_running)
        return;
    // Cleared before EndPrintRun, so a repeated call does nothing and each begun run is ended
    // once.
    m_running = false;
    if (m_grid && IsLiveObject(m_grid))
        m_grid->EndPrintRun();
}

// ---- the grid's print commands ----------------------------------------------

namespace {

// The grid's orientation, paper and copies in the application's printer
// settings (the paper by size: the grid's page in 0.1 mm).
void WriteGridDevMode(const GridPrintSettings& print)
{
    CGWinApp* app = CurrentWinApp();
    if (!app || !EnsureAppPrinter() || !app->m_hDevMode)
        return;
    // Once the lock succeeds there is no early return, so the unlock at the end always matches it.
    auto* mode = static_cast<DEVMODEA*>(GlobalLock(app->m_hDevMode));
    if (!mode)
        return;
    const bool landscape = print.orientation != 0;
    mode->dmFields |= DM_ORIENTATION | DM_COPIES;
    mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode->dmCopies = static_cast<short>(print.copies > 0 ? print.copies : 1);
    if (print.pageWidth > 0 && print.pageHeight > 0) {
        mode->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        // Hundredths of a millimetre become the tenths DEVMODE uses. Its paper size is that of the
        // upright sheet, so landscape swaps the sides: a page 29700 wide and 21000 high gives
        // width 2100 and length 2970.
        mode->dmPaperWidth = static_cast<short>((landscape ? print.pageHeight : print.pageWidth) / 10);
        mode->dmPaperLength = static_cast<short>((landscape ? print.pageWidth : print.pageHeight) / 10);
    }
    GlobalUnlock(app->m_hDevMode);
}

}  // namespace

CGridPrintView* CGridCtrl::GetPrintView()
{
    if (!m_printView)
        m_printView = std::make_unique<CGridPrintView>(this);
    return m_printView.get();
}

bool CGridCtrl::PrintCommand(bool direct)
{
    CGridPrintView* view = GetPrintView();
    // Checked before the printer settings and the print flags are touched, so a refused command
    // leaves the current run's values alone.
    if (view->IsRunning()) {
        m_hasError = true;
        m_errorText = "Печать таблицы уже идёт.";
        return false;
    }
    WriteGridDevMode(m_print);
    // Direct printing shows no dialog and OnPreparePrinting keeps the flags as they are, so they
    // are set here to print the whole grid.
    if (direct) {
        m_printSelected = false;
        m_print.pageNumbers = false;
    }
    if (!FirePrintStep(PrintStep::Print) || !IsLiveObject(this))
        return false;
    return view->DoFilePrint(direct ? TRUE : FALSE) != FALSE;
}

bool CGridCtrl::PrintAll()
{
    m_printSelected = false;
    m_print.pageNumbers = false;
    return PrintCommand(false);
}

bool CGridCtrl::PrintSelection()
{
    // The print event sees this value; after that the dialog's answer replaces it in
    // OnPreparePrinting.
    m_printSelected = true;
    m_print.pageNumbers = false;
    return PrintCommand(false);
}

bool CGridCtrl::PrintPreview()
{
    CGridPrintView* view = GetPrintView();
    if (view->IsRunning()) {
        m_hasError = true;
        m_errorText = "Печать таблицы уже идёт.";
        return false;
    }
    // The preview asks nothing, so selected rows or columns alone decide that it shows the
    // selection.
    m_printSelected = m_selectedRows.GetCount() > 0 || m_selectedColumns.GetCount() > 0;
    m_print.pageNumbers = false;
    // The handler may destroy the grid, and the view with it, so neither is used after a failed
    // check.
    if (!FirePrintStep(PrintStep::Preview) || !IsLiveObject(this))
        return false;
    if (view->OpenPreviewFrame())
        return true;
    // Opening the preview runs the Prepare event as well, so the error is stored only if the grid
    // is still there.
    if (IsLiveObject(this)) {
        m_hasError = true;
        m_errorText = "Не удалось открыть предварительный просмотр печати (нет принтера или нет страниц).";
    }
    return false;
}
