// The print loop of a view: a printer DC, the printing dialog, and the
// view's print operations around StartDoc, StartPage, EndPage and EndDoc;
// the page ranges of a job; the view's print setup.
#include "platform/kernel/fileapi.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/winerror.h"
#include "platform/print/printdc.h"
#include "ui/framework/app.h"
#include "ui/framework/app_cmdline.h"
#include "ui/framework/commdlg.h"
#include "ui/framework/dc.h"
#include "ui/framework/frame.h"
#include "ui/framework/printers.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"
#include "ui/framework/view.h"

#include <algorithm>
#include <memory>

// Runs a print job for a view. DoFilePrint fills a CGPrintInfo, lets OnPreparePrinting supply the
// printer DC (usually through PrintSetupFromInfo), then walks from the first to the last page,
// calling the view's operations around each one. The range helpers turn a list of page ranges into
// those bounds, with 0xFFFF standing for an unknown last page. DoPrintSetup stores a confirmed
// choice in m_printParams, from which later jobs start. Printer blocks pass between the
// application, the view and the parameters, and borrowedHandles marks those that the holder does
// not own.
int32_t LastPageOfRanges(const CGPageRange* ranges, int count)
{
    if (!ranges || count <= 0)
        return 0xFFFF;
    int32_t last = 0;
    for (int i = 0; i < count; ++i)
        last = std::max(last, ranges[i].to);
    // A highest end of 0 means that no end was given. Ranges 2-4 and 7-9 yield 9, while the single
    // range 0-0 yields 0xFFFF.
    return last == 0 ? 0xFFFF : last;
}

// Takes the lowest start of all ranges but never less than 1, so the range 0-9 that
// SetSingleRange(params, 9, false) stores starts at page 1.
int32_t FirstPageOfRanges(const CGPageRange* ranges, int count)
{
    if (!ranges || count <= 0)
        return 1;
    int32_t first = ranges[0].from;
    for (int i = 1; i < count; ++i)
        first = std::min(first, ranges[i].from);
    return std::max<int32_t>(first, 1);
}

// With keep set, a list that already holds ranges stays as it is; otherwise one range from 0 to
// last replaces it.
void SetSingleRange(PrintParams* params, int32_t last, bool keep)
{
    if (!params || (keep && params->pageRanges && params->pageRangeCount > 0))
        return;
    const CGPageRange one{0, last};
    params->SetPageRanges(&one, 1);
}

// Both ends of a range count as selected. A null or empty list selects no page, so callers that
// mean "print everything" need a range that says so.
bool PageSelected(const CGPageRange* ranges, int count, int32_t page)
{
    for (int i = 0; ranges && i < count; ++i)
        if (ranges[i].from <= page && page <= ranges[i].to)
            return true;
    return false;
}

// The info owns its parameters and its printer DC, which is why the early returns in DoFilePrint
// need no cleanup of their own. A CGDC attached to that DC must be detached before the info goes.
CGPrintInfo::~CGPrintInfo()
{
    delete m_params;
    if (m_printerDC)
        DeleteDC(m_printerDC);
}

// Takes over only the pointer and the count, so it has to run again whenever the ranges in
// m_params may have been replaced.
void CGPrintInfo::SyncPageRanges()
{
    m_pageRanges = m_params ? m_params->pageRanges : nullptr;
    m_pageRangeCount = m_params ? m_params->pageRangeCount : 0;
}

namespace {

// A printer DC for a DEVNAMES and DEVMODE pair (either may be null: the
// DEVMODE's printer, then the default one).
HDC CreatePrinterDC(HGLOBAL devNames, HGLOBAL devMode)
{
    CString device = GetDevNamesDevice(devNames);
    const DEVMODEA* mode = devMode ? static_cast<const DEVMODEA*>(GlobalLock(devMode)) : nullptr;
    // The device name is a fixed array that may lack a terminator when full, so the length is
    // bounded by CCHDEVICENAME.
    if (device.IsEmpty() && mode)
        device = CString(reinterpret_cast<const char*>(mode->dmDeviceName),
                         static_cast<int>(strnlen(reinterpret_cast<const char*>(mode->dmDeviceName), CCHDEVICENAME)));
    if (device.IsEmpty())
        device = GetDefaultPrinterName();
    // The DEVMODE must stay locked until the DC exists, since mode points into that block.
    HDC dc = CreateDCA(GetDevNamesDriver(devNames), device, GetDevNamesPort(devNames), mode);
    if (mode)
        GlobalUnlock(devMode);
    return dc;
}

// Puts the argument in place of the first %1: "on %1" with "LPT1:" gives "on LPT1:". A text
// without %1 comes back unchanged and the argument is dropped.
CString Formatted(UINT id, const char* argument)
{
    CString format;
    format.LoadString(id);
    const int at = format.Find("%1");
    if (at < 0)
        return format;
    return format.Mid(0, at) + argument + format.Mid(at + 2);
}

}  // namespace

// Finds a printer DC in one of two ways. A preview or direct job uses what the parameters name and
// shows no window; any other job runs the print-setup window first. If neither leaves a DC, the
// application's printer is the last resort, and without an application the call fails.
BOOL CGView::PrintSetupFromInfo(CGPrintInfo* info)
{
    if (!info)
        return FALSE;
    CGWinApp* app = CurrentWinApp();
    if (info->m_preview || info->m_direct) {
        // A print-to job arrives with the DC that DoFilePrint made from the command line, and that
        // one is kept.
        if (!info->m_printerDC) {
            PrintParams* p = info->m_params;
            // Parameters that name their printer need none of the
            // application's; otherwise it must know one.
            const bool named = p && p->hDevMode;
            if (!named && !EnsureAppPrinter())
                return FALSE;
            if (p && (p->hDevMode || p->hDevNames)) {
                info->m_printerDC = CreatePrinterDC(p->hDevNames, p->hDevMode);
                if (!info->m_printerDC)
                    return FALSE;
            }
        }
    } else {
        PrintSetupRunner run = GetPrintSetupRunner();
        if (!run) {
            ShowAppMessage(kNoPrintSetup, MB_OK | MB_ICONEXCLAMATION, 0);
            return FALSE;
        }
        if (!info->m_params)
            info->m_params = new PrintParams;
        // Without an application (a view inside a host program's window)
        // the print-setup window finds the printers itself.
        if (app && !EnsureAppPrinter())
            return FALSE;
        // The application's blocks are only lent to the parameters, hence the borrowed mark; they
        // must outlive this job in the application.
        if (!info->m_params->hDevNames && !info->m_params->hDevMode && app) {
            info->m_params->hDevNames = app->m_hDevNames;
            info->m_params->hDevMode = app->m_hDevMode;
            info->m_params->borrowedHandles = 1;
        }
        if (run(*info->m_params, app ? app->m_pMainWnd : nullptr) != 1)
            return FALSE;
        // The setup window may have changed the page ranges, so the info's pointer and count are
        // taken anew.
        info->SyncPageRanges();
        if (!info->m_printerDC && (info->m_params->hDevNames || info->m_params->hDevMode))
            info->m_printerDC = CreatePrinterDC(info->m_params->hDevNames, info->m_params->hDevMode);
    }
    if (!info->m_printerDC) {
        if (!EnsureAppPrinter() || !app)
            return FALSE;
        info->m_printerDC = CreatePrinterDC(app->m_hDevNames, app->m_hDevMode);
        if (!info->m_printerDC)
            return FALSE;
    }
    if (app) {
        info->m_previewPages = app->m_nPreviewPages;
        info->m_portName = GetDevNamesPort(app->m_hDevNames);
        info->m_printerName = GetDevNamesDevice(app->m_hDevNames);
    }
    // The job's own printer names override the application's set just above, so the printing
    // dialog shows the printer in use.
    if (info->m_params && info->m_params->hDevNames) {
        info->m_portName = GetDevNamesPort(info->m_params->hDevNames);
        info->m_printerName = GetDevNamesDevice(info->m_params->hDevNames);
    }
    return TRUE;
}

// Meant to be called from OnPrint, while a page is open, because it begins by ending that page.
// The loop's next StartPage then opens the first page of the new document.
BOOL CGView::StartNewPrintDocument(CGDC* dc, CGPrintInfo* info)
{
    if (!dc || !dc->m_hDC)
        return FALSE;
    HDC printer = dc->m_hDC;
    if (EndPage(printer) < 0 || !PrintAbortProc(printer, 0) || !OnEndPage(dc, info, -1))
        return FALSE;
    if (EndDoc(printer) < 0)
        return FALSE;
    const DOCINFOA doc{m_docInfo.cbSize, m_docInfo.lpszDocName, m_docInfo.lpszOutput, m_docInfo.lpszDatatype,
                       m_docInfo.fwType};
    if (StartDocA(printer, &doc) <= 0)
        return FALSE;
    // Tells the loop in DoFilePrint that the page is already ended, so it calls neither EndPage
    // nor OnEndPage for it. The count restarts because m_printedPages is per document.
    m_pageEnded = 1;
    m_printedPages = 0;
    return TRUE;
}

BOOL CGView::DoFilePrint(BOOL direct)
{
    CGPrintInfo info;
    info.m_params = new PrintParams;
    if (m_printParams)
        info.m_params->CopyFrom(*m_printParams);
    info.SyncPageRanges();
    CGWinApp* app = CurrentWinApp();
    if (direct) {
        CGCommandLineInfo* cmd = app ? app->m_pCmdInfo : nullptr;
        if (cmd && cmd->m_nShellCommand == CG_SHELL_FILE_PRINT_TO) {
            info.m_printerDC = CreateDCA(cmd->m_strDriverName, cmd->m_strPrinterName, cmd->m_strPortName, nullptr);
            if (!info.m_printerDC) {
                ShowMessageById(IDS_FAILED_TO_START_PRINT, MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
        }
        // Keeps PrintSetupFromInfo from opening the setup window.
        info.m_direct = true;
    }
    if (!OnPreparePrinting(&info)) {
        OnPrintCancelled();
        return FALSE;
    }
    // The base OnPreparePrinting returns TRUE without making a DC, so a view that does not
    // override it ends here with no message.
    if (!info.m_printerDC)
        return FALSE;
    // The view's preparation may have changed the ranges after the first sync.
    info.SyncPageRanges();

    CString outputPath;
    if (info.m_params && (info.m_params->flags & PD_PRINTTOFILE)) {
        CString ext, name, filter, title;
        ext.LoadString(IDS_PRINTDEFAULTEXT);
        name.LoadString(IDS_PRINTDEFAULT);
        filter.LoadString(IDS_PRINTFILTER);
        title.LoadString(IDS_PRINTCAPTION);
        CGFileDialog dialog(FALSE, ext, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
        dialog.m_ofn.lpstrTitle = title;
        // Cancelling here is still simple: OnBeginPrinting has not run, so no OnEndPrinting is
        // owed, and the info releases the DC.
        if (dialog.DoModal() != IDOK)
            return FALSE;
        outputPath = dialog.GetPathName();
    }

    // The job's description.
    m_docInfo = CGDocInfo{};
    CString docName;
    if (CGFrame* frame = GetParentViewFrame(); frame && frame->m_hWnd) {
        char title[256] = {};
        GetWindowTextA(frame->m_hWnd, title, sizeof title);
        docName = title;
    }
    // m_docInfo only points at the text, so docName and outputPath must live until finish clears
    // the description.
    m_docInfo.lpszDocName = docName;
    CString portLine;
    if (outputPath.IsEmpty()) {
        portLine = Formatted(IDS_PRINTONPORT, info.m_portName);
    } else {
        m_docInfo.lpszOutput = outputPath;
        char fileTitle[261] = {};
        GetFileTitleA(outputPath, fileTitle, sizeof fileTitle);
        portLine = Formatted(IDS_PRINTTOPORT, fileTitle);
    }

    CGDC dc;
    dc.Attach(info.m_printerDC);
    dc.m_bPrinting = TRUE;
    OnBeginPrinting(&dc, &info);
    // The abort procedure has to be set before StartDoc to apply to the job.
    SetAbortProc(info.m_printerDC, PrintAbortProc);

    CGWnd* main = GetMainWindow();
    HWND mainWnd = main ? main->GetSafeHwnd() : nullptr;
    if (mainWnd)
        ::EnableWindow(mainWnd, FALSE);
    CGPrintingDialog progress(this);
    progress.Create(this);
    if (progress.m_hWnd) {
        SetDlgItemTextA(progress.m_hWnd, IDC_PRINT_DOCNAME, docName);
        SetDlgItemTextA(progress.m_hWnd, IDC_PRINT_PRINTERNAME, info.m_printerName);
        SetDlgItemTextA(progress.m_hWnd, IDC_PRINT_PORTNAME, portLine);
        ShowWindow(progress.m_hWnd, SW_SHOW);
        UpdateWindow(progress.m_hWnd);
    }
    // Every exit from here on must go through this. The main window is enabled before the progress
    // dialog is destroyed, as Windows would otherwise activate some other window in its place.
    // OnEndPrinting still gets an attached DC; the detach then leaves the info as the only one to
    // delete it.
    const auto finish = [&] {
        if (mainWnd)
            ::EnableWindow(mainWnd, TRUE);
        OnEndPrinting(&dc, &info);
        if (progress.m_hWnd)
            progress.DestroyWindow();
        dc.Detach();
        m_docInfo = CGDocInfo{};
    };
    // Reads the last error code, so it must run before finish or AbortDoc, whose own calls could
    // overwrite it.
    const auto failure = [&] {
        CString text;
        text.Format("Ошибка запуска задания на печать %lu", static_cast<unsigned long>(GetLastError()));
        ShowAppMessage(text, MB_OK, 0);
    };

    // Filled after OnBeginPrinting, so changes the view makes there to the name or output in
    // m_docInfo still count.
    const DOCINFOA doc{m_docInfo.cbSize, m_docInfo.lpszDocName, m_docInfo.lpszOutput, nullptr, 0};
    if (StartDocA(info.m_printerDC, &doc) == SP_ERROR) {
        failure();
        finish();
        return FALSE;
    }

    const int32_t last = GetLastPage(&info), first = GetFirstPage(&info);
    const int32_t step = last < first ? -1 : 1;
    // The end lies one step past the last page. First 3 and last 5 give end 6 and pages 3, 4, 5;
    // first 5 and last 3 give step -1, end 2 and pages 5, 4, 3. With an unknown last page the loop
    // relies on OnPrepareDC or the view to stop it.
    const int32_t end = last == 0xFFFF ? 0xFFFF : last + step;
    CString pageFormat;
    pageFormat.LoadString(IDS_PRINTPAGENUM);
    bool error = false;
    int32_t started = 0;  // pages of the whole job, across its documents
    m_printedPages = 0;
    if (first != end) {
        for (int32_t page = first; page != end; page += step) {
            info.m_currentPage = page;
            // A refusal skips this page only and the loop goes on. Ranges 2-4 and 7-9 make it run
            // from 2 to 9, so leaving out 5 and 6 is up to the view.
            if (!ContinuePrinting(&info))
                continue;
            // Asked before StartPage, so that a page that turns out not to exist never leaves a
            // blank sheet.
            OnPrepareDC(&dc, &info);
            if (!info.m_continuePrinting)
                break;
            if (progress.m_hWnd) {
                CString pageText;
                pageText.Format(pageFormat, static_cast<unsigned>(page));
                SetDlgItemTextA(progress.m_hWnd, IDC_PRINT_PAGENUM, pageText);
            }
            POINT corners[2] = {
                {0, 0}, {GetPrintableSize(info.m_printerDC, HORZRES), GetPrintableSize(info.m_printerDC, VERTRES)}};
            // The corners go from device to logical units under the mapping OnPrepareDC has just
            // set, so m_drawRect fits what the view draws with. In a mapping mode whose y axis
            // points up, bottom is smaller than top.
            DPtoLP(dc.m_hAttribDC, corners, 2);
            info.m_drawRect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            // Stopping here is no error: pages printed so far are still delivered by EndDoc.
            if (!OnStartPage(&dc, &info, -1))
                break;
            if (StartPage(info.m_printerDC) < 0) {
                error = true;
                break;
            }
            m_pageEnded = 0;
            ++started;
            // Prepared again inside the page, so that OnPrint finds the view's mapping and
            // attributes even where StartPage has reset them.
            OnPrepareDC(&dc, &info);
            ++m_printedPages;
            OnPrint(&dc, &info);
            // Still 0 unless StartNewPrintDocument ended the page during OnPrint.
            if (!m_pageEnded) {
                if (EndPage(info.m_printerDC) < 0 || !PrintAbortProc(info.m_printerDC, 0)) {
                    error = true;
                    break;
                }
                if (!OnEndPage(&dc, &info, -1))
                    break;
            }
        }
    }
    bool delivered = true;
    if (error) {
        // A printer that failed mid-job (a queue gone) is reported; a
        // cancel by the user is not.
        if (!CGPrintingDialog::s_userAbort)
            failure();
        // Drops only the document in progress; those that StartNewPrintDocument has already ended
        // are not taken back.
        AbortDoc(info.m_printerDC);
        delivered = false;
    } else if (started == 0) {
        // The view had no page to print: no empty document is delivered.
        AbortDoc(info.m_printerDC);
        delivered = false;
    } else if (EndDoc(info.m_printerDC) < 0) {
        // The document did not reach its printer or file: say so rather
        // than end as if it was printed.
        failure();
        delivered = false;
    }
    finish();
    return delivered ? TRUE : FALSE;
}

// A cancelled setup also returns TRUE. FALSE means that the window never ran, either for want of a
// runner or because OnPreparePrintSetup refused.
BOOL CGView::DoPrintSetup()
{
    CGWinApp* app = CurrentWinApp();
    PrintSetupRunner run = GetPrintSetupRunner();
    if (!run) {
        ShowAppMessage(kNoPrintSetup, MB_OK | MB_ICONEXCLAMATION, 0);
        return FALSE;
    }
    PrintParams params;
    if (m_printParams)
        params.CopyFrom(*m_printParams);
    params.owner = this;
    // The application's current printer takes the place of the one in the view's earlier
    // parameters, while the other copied settings stay.
    if (EnsureAppPrinter() && app) {
        params.hDevNames = app->m_hDevNames;
        params.hDevMode = app->m_hDevMode;
    }
    // Until the window is confirmed the blocks belong to the application or to the view's old
    // copy, so the local parameters must not release them.
    params.borrowedHandles = 1;
    if (!OnPreparePrintSetup(&params))
        return FALSE;
    if (run(params, app ? app->m_pMainWnd : nullptr) != 1) {
        OnPrintCancelled();
        return TRUE;
    }
    if (!app) {
        // No application to take the chosen printer (a view inside a host
        // program's window): the view keeps it, owning the chosen blocks,
        // and goes on as after a confirmed setup.
        auto copy = std::make_shared<PrintParams>();
        copy->CopyFrom(params);
        // Ownership moves with the flag: the copy takes the state the setup window left, and the
        // local parameters are then marked as borrowing, so that the blocks have one owner.
        copy->borrowedHandles = params.borrowedHandles;
        params.borrowedHandles = 1;
        // Blocks the old copy owned go with it, unless they are the chosen.
        if (m_printParams && !m_printParams->borrowedHandles) {
            // The user may have kept the same blocks. They are taken out of the old copy, which
            // goes when m_printParams is replaced, so that it cannot free what the new copy holds.
            if (m_printParams->hDevNames == copy->hDevNames)
                m_printParams->hDevNames = nullptr;
            if (m_printParams->hDevMode == copy->hDevMode)
                m_printParams->hDevMode = nullptr;
        }
        m_printParams = copy;
        OnPrinterChanged();
        return TRUE;
    }
    // The application takes the chosen blocks; those it held before go
    // unless they are the chosen ones.
    app->SetPrinterHandles(params.hDevNames, params.hDevMode, TRUE);
    // The application holds the blocks now, so the local parameters must not release them on
    // return.
    params.borrowedHandles = 1;
    if (app->m_pMainWnd) {
        auto copy = std::make_shared<PrintParams>();
        copy->CopyFrom(params);
        m_printParams = copy;
        OnPrinterChanged();
    }
    return TRUE;
}

void CGView::OnFilePrint()
{
    DoFilePrint(FALSE);
}

void CGView::OnFilePrintDirect()
{
    DoFilePrint(TRUE);
}

// The result is dropped; a cancelled setup has by then reached the view through OnPrintCancelled.
void CGView::OnFilePrintSetup()
{
    DoPrintSetup();
}
