// What the framework's print loop calls on the grid: the dialog's data and
// the print flags taken back from it, pagination before the job, which
// pages the job prints, each page's paper on the printer, one page on the
// printer's DC, and the end of the job.
#include <memory>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/print/printdc.h"
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/preview.h"
#include "ui/framework/printers.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"
#include "ui/listview/listview.h"

namespace {

CGWinApp* App()
{
    return dynamic_cast<CGWinApp*>(GetCurrentThreadApp());
}

}  // namespace

void CCListView::FillPrintParams(PrintParams& params, bool preview) const
{
    const LVPrintSetup data = GetPrintSetup(preview);
    // The framework's own bits and the selection bits are the grid's;
    // what else the record carries (print to file, collation) stays.
    params.flags &= ~(kPdSelection | kPdNoSelection | kPrintSetupOptions);
    params.flags |= data.flags;
    params.owner = const_cast<CCListView*>(this);
    params.scaleMode = data.scaleMode;
    params.scale = data.scalePercent;
    params.marginLeft = data.margins[0];
    params.marginRight = data.margins[1];
    params.marginTop = data.margins[2];
    params.marginBottom = data.margins[3];
}

LVPrintSetup CCListView::PrintSetupOf(const PrintParams& params) const
{
    LVPrintSetup data = GetPrintSetup(false);
    data.flags = params.flags;
    data.scaleMode = params.scaleMode;
    data.scalePercent = params.scale;
    data.margins[0] = params.marginLeft;
    data.margins[1] = params.marginRight;
    data.margins[2] = params.marginTop;
    data.margins[3] = params.marginBottom;
    if (params.paperWidth > 0 && params.paperHeight > 0) {
        data.paperWidth = params.paperWidth;
        data.paperHeight = params.paperHeight;
    }
    if (params.hDevMode) {
        if (const int32_t orientation = GetDevModeField(params.hDevMode, DM_ORIENTATION))
            data.orientation = orientation;
        if (const int32_t paper = GetDevModeField(params.hDevMode, DM_PAPERSIZE))
            data.paperCode = paper;
    }
    return data;
}

void CCListView::OnPrintSetupMessage(const PrintParams& params)
{
    if (!ApplyPrintSetup(PrintSetupOf(params)))
        return;
    auto* preview = dynamic_cast<CGPreviewView*>(params.preview);
    if (!preview || !IsLiveObject(preview) || !preview->m_hWnd)
        return;
    // The pages go; the scaled state stays as the settings left it.
    FreePrintPages();
    preview->ReopenPreview(params.hDevMode, params.hDevNames);
}

LRESULT CCListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == m_printSetupMessage && m_printSetupMessage != 0 && lParam) {
        OnPrintSetupMessage(*reinterpret_cast<const PrintParams*>(lParam));
        return 0;
    }
    if (message == kIsDesignViewMessage)
        return IsDesignView() ? 1 : 0;
    return CGView::WindowProc(message, wParam, lParam);
}

BOOL CCListView::OnPreparePrinting(CGPrintInfo* info)
{
    if (!info)
        return FALSE;
    if (!info->m_params)
        info->m_params = new PrintParams;
    FillPrintParams(*info->m_params, info->m_preview);
    if (!PrintSetupFromInfo(info))
        return FALSE;
    // A print takes back what was chosen in the dialog; direct printing
    // keeps the print flags its command set (everything).
    if (!info->m_preview) {
        const LVPrintSetup data = PrintSetupOf(*info->m_params);
        if (!info->m_direct)
            TakePrintFlags(data.flags);
        ApplyScaleMode(data.scaleMode, data.scalePercent);
        const int32_t margins[4] = {data.margins[0], data.margins[2], data.margins[1], data.margins[3]};
        for (int i = 0; i < 4; ++i)
            m_doc->m_page.margins[i] = margins[i];
    }
    PrepareScaledPrinting();
    return TRUE;
}

void CCListView::OnBeginPrinting(CGDC*, CGPrintInfo* info)
{
    std::unique_ptr<CWaitWindow> wait;
    if (GetSafeHwnd())
        wait = std::make_unique<CWaitWindow>("Пожалуйста, подождите. Подготовка к печати.", 0, false);
    if (!PreparePrintPages(m_doc->m_printSelection != 0) || !info)
        return;
    if (!info->m_params)
        info->m_params = new PrintParams;
    SetSingleRange(info->m_params, GetPrintPageCount(), !info->m_preview);
    info->SyncPageRanges();
}

BOOL CCListView::ContinuePrinting(CGPrintInfo* info)
{
    if (!m_doc->m_pageRange || !info || !info->m_pageRanges)
        return TRUE;
    return PageSelected(info->m_pageRanges, info->m_pageRangeCount, info->m_currentPage) ? TRUE : FALSE;
}

BOOL CCListView::OnStartPage(CGDC* dc, CGPrintInfo* info, int page)
{
    const int32_t number = page < 1 ? (info ? info->m_currentPage : 0) : page;
    if (!GetPrintPage(number))
        return FALSE;
    HGLOBAL block = info && info->m_params && info->m_params->hDevMode ? info->m_params->hDevMode : nullptr;
    if (!block)
        if (CGWinApp* app = App())
            block = app->m_hDevMode;
    void* devMode = block ? GlobalLock(block) : nullptr;
    if (!devMode)
        return TRUE;
    m_doc->ResetPrinterForPage(dc ? dc->m_hDC : nullptr, number, devMode, GlobalSize(block));
    GlobalUnlock(block);
    return TRUE;
}

void CCListView::OnPrint(CGDC* dc, CGPrintInfo* info)
{
    HDC hdc = dc ? dc->GetSafeHdc() : nullptr;
    // A preview draws on the screen in the printer's units: the page is
    // measured on the printer (the attribute context), as it will print.
    HDC measure = dc && dc->m_hAttribDC ? dc->m_hAttribDC : hdc;
    const bool drawn = info && hdc && m_doc->PrintPage(hdc, info->m_currentPage, info->m_preview, measure);
    if (!drawn) {
        if (info)
            info->m_continuePrinting = false;
        return;
    }
    // Long reports go to the spooler as several documents.
    if (!info->m_preview && StartsNewPrintDocument(info->m_currentPage, m_printedPages))
        StartNewPrintDocument(dc, info);
}

void CCListView::OnEndPrinting(CGDC*, CGPrintInfo*)
{
    FreePrintPages();
    EndScaledPrinting();
}

BOOL CCListView::OnPreparePrintSetup(PrintParams* params)
{
    if (!params)
        return FALSE;
    FillPrintParams(*params, m_printSetupForPreview);
    params->flagByte = 1;
    SavePageSettings();
    return TRUE;
}

void CCListView::OnPrintCancelled()
{
    RestorePageSettings();
}

void CCListView::OnPrinterChanged()
{
    SavePageSettings();
    CGView::OnFilePrintDirect();
}

namespace {

// The grid's orientation, paper and copies in the application's DEVMODE.
void WriteAppDevMode(const CCListView& grid)
{
    CGWinApp* app = App();
    if (!app || !EnsureAppPrinter() || !app->m_hDevMode)
        return;
    if (void* dm = GlobalLock(app->m_hDevMode)) {
        grid.WriteDevMode(dm, GlobalSize(app->m_hDevMode));
        GlobalUnlock(app->m_hDevMode);
    }
}

}  // namespace

void CCListView::OnFilePrint()
{
    WriteAppDevMode(*this);
    CGView::OnFilePrint();
}

void CCListView::OnFilePrintDirect()
{
    WriteAppDevMode(*this);
    CLVDocument& d = *m_doc;
    d.m_printSelection = 0;
    d.m_pageRange = 0;
    d.m_printAll = 1;
    d.m_scaledPrinting = 0;
    CGView::OnFilePrintDirect();
}

void CCListView::PrintAll()
{
    CLVDocument& d = *m_doc;
    d.m_printSelection = 0;
    d.m_pageRange = 0;
    d.m_printAll = 1;
    OnFilePrint();
    d.m_scaledPrinting = 0;
}

void CCListView::PrintSelection()
{
    CLVDocument& d = *m_doc;
    d.m_printAll = 0;
    d.m_pageRange = 0;
    d.m_scaledPrinting = 0;
    d.m_printSelection = 1;
    OnFilePrint();
}

bool CCListView::PrintReport(bool direct)
{
    WriteAppDevMode(*this);
    CLVDocument& d = *m_doc;
    d.m_printSelection = 0;
    d.m_pageRange = 0;
    d.m_printAll = 1;
    if (direct)
        d.m_scaledPrinting = 0;
    const bool printed = DoFilePrint(direct ? TRUE : FALSE) != FALSE;
    d.m_scaledPrinting = 0;
    return printed;
}

BOOL CCListView::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (cs.style & WS_CHILD)
        return CGView::PreCreateWindow(cs);
    return CGWnd::PreCreateWindow(cs);
}
