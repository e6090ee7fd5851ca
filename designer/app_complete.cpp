// The completion step of a computed report: an unattended run exports,
// saves or prints the report and ends; a preview stays.
#include "designer/app.h"

#include "designer/mainframe.h"
#include "report/reportview.h"
#include "script/evaluate.h"

namespace {

constexpr UINT kExportOpenOffice = 40210;
constexpr UINT kPrintDirect = 57608;
constexpr UINT kPrintPreview = 57609;

// A command to a window, or straight to its handlers when it has none.
void SendCommand(CGWnd* target, UINT id)
{
    if (!target)
        return;
    // SendMessageA returns only after the command has been handled, which the quit after direct
    // printing relies on; OnCmdMsg reaches the handlers when no window exists.
    if (target->GetSafeHwnd())
        SendMessageA(target->GetSafeHwnd(), WM_COMMAND, id, 0);
    else
        target->OnCmdMsg(id, 0, nullptr, nullptr);
}

}  // namespace

// A report that failed as a whole is reported before single cells are counted. Three failed cells
// give 1, just as one does, with the first cell's error in the log.
int CBlankovarApp::UnattendedRunExitCode(CBlankovarView* view)
{
    const CBlankovarDocument& report = view->Report();
    if (report.m_failed) {
        Log("blankovar: the report failed: " + std::string(report.m_lastError.GetText()), true);
        return 1;
    }
    if (report.m_failedCells > 0) {
        Log("blankovar: " + std::to_string(report.m_failedCells) +
                " cell(s) of the report could not be computed; the first: " +
                std::string(report.m_firstCellError.GetText()),
            true);
        return 1;
    }
    return 0;
}

BOOL CBlankovarApp::OnThreadCommand(WPARAM wParam, LPARAM lParam)
{
    // The high word of a WM_COMMAND wParam is a notification code, so only the low word is
    // compared; lParam carries the report's window.
    if (LOWORD(wParam) == kReportComputedCommand) {
        OnReportComputed(reinterpret_cast<HWND>(lParam));
        return TRUE;
    }
    return CGWinApp::OnThreadCommand(wParam, lParam);
}

// window serves only the error list; the rest works on m_startupReportView. An interactive report
// ends at the first check, because none of the switches tested there is set.
void CBlankovarApp::OnReportComputed(HWND window)
{
    // A report with messages shows them in the error list.
    if (CBv_MainFrame* frame = MainFrame())
        frame->OnReportFinished(window);
    CBlankovarView* view = m_startupReportView;
    const StartupSwitches& s = m_switches;
    if (!view || !(s.hidden || s.exportSheet || s.print || s.preview || !s.outputFile.IsBlank()))
        return;
    view->Doc().m_noPrompts = 1;
    // Taken before exporting and saving, which go ahead even when the code is 1.
    const int exitCode = UnattendedRunExitCode(view);
    // The spreadsheet export is OpenOffice's: no Excel application exists
    // here.
    if (s.exportSheet)
        SendCommand(m_pMainWnd, kExportOpenOffice);
    if (!s.outputFile.IsBlank()) {
        CString name = s.outputFile;
        // The file name may be a script expression; a blank result leaves the switch's own text as
        // the name.
        if (view->Report().m_evaluator) {
            const CString evaluated = view->Report().m_evaluator->EvaluateString(s.outputFile);
            if (!evaluated.IsBlank())
                name = evaluated;
        }
        if (!view->SaveAs(name))
            Log("blankovar: the report could not be saved as " + std::string(name.GetText()) + ": " +
                    std::string(view->m_saveError.GetText()),
                true);
    }
    if (s.exportSheet || s.hidden) {
        PostQuitMessage(exitCode);
        return;
    }
    // A count of 0 keeps the document's own number of copies.
    if (s.copies > 0)
        view->Doc().m_page.copies = s.copies;
    if (s.print) {
        SendCommand(view, kPrintDirect);
        PostQuitMessage(exitCode);
        return;
    }
    if (m_startupReportFrame && m_startupReportFrame->GetSafeHwnd() && MainFrame())
        SendMessageA(MainFrame()->GetClientHandle(), WM_MDIMAXIMIZE,
                     reinterpret_cast<WPARAM>(m_startupReportFrame->GetSafeHwnd()), 0);
    if (s.preview) {
        SendCommand(view, kPrintPreview);
        m_nCmdShow = SW_SHOWMAXIMIZED;
        return;
    }
    // Reached only when an output file was the sole request: the other switches have returned
    // above.
    PostQuitMessage(exitCode);
}
