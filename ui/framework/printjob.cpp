// The printing dialog, the abort procedure and the print-setup seam.
#include "ui/framework/printjob.h"

#include "platform/kernel/msgbox.h"
#include "platform/kernel/strtable.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/app.h"
#include "ui/framework/printers.h"
#include "ui/framework/view.h"
#include "ui/framework/wndutil.h"

CG_IMPLEMENT_DYNCREATE(CGPrintingDialog, CGDialog)

std::atomic<bool> CGPrintingDialog::s_userAbort{false};

namespace {

// Texts are looked up by these IDs; %1 and %u are placeholders to be filled in, so a changed text
// has to keep them.
const StringResource kPrintStrings[] = {
    {IDS_PRINTONPORT, "на %1"},
    {IDS_PRINTPAGENUM, "Страница %u"},
    {IDS_PRINTDEFAULTEXT, "prn"},
    {IDS_PRINTDEFAULT, "Output.prn"},
    {IDS_PRINTFILTER, "Файлы принтера (*.prn)|*.prn|Все файлы (*.*)|*.*||"},
    {IDS_PRINTCAPTION, "Печать в файл"},
    {IDS_PRINTTOPORT, "в %1"},
    {IDS_FAILED_TO_START_PRINT, "Could not start print job."},
};
// Registration happens as a side effect of initialising this constant; the void cast in the
// dialog's constructor only marks it as used.
const bool kPrintStringsRegistered =
    RegisterStringResources(kPrintStrings, static_cast<int>(sizeof kPrintStrings / sizeof kPrintStrings[0]));

// Template 30722: centred lines for the document, the printer, the port
// and the page, and a Cancel button.
bool RegisterPrintingTemplate()
{
    // A function-local static runs its lambda once, so the template is built on the first call and
    // later calls return the stored result.
    static const bool done = [] {
        DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_3DLOOK, 0, 6, 18, 133, 95, "",
                                "MS Shell Dlg", 8);
        const auto line = [&t](short y, WORD id, const char* text) {
            t.AddItem(SS_CENTER, 0, y, 133, 8, id, "STATIC", text);
        };
        // Lines with ID 0xFFFF are fixed wording; the empty ones have their own IDs so that their
        // text can be set once the window exists.
        line(9, 0xFFFF, "Печать");
        line(19, IDC_PRINT_DOCNAME, "");
        line(29, 0xFFFF, "на");
        line(39, IDC_PRINT_PRINTERNAME, "");
        line(49, IDC_PRINT_PORTNAME, "");
        line(59, IDC_PRINT_PAGENUM, "");
        t.AddItem(BS_PUSHBUTTON | WS_TABSTOP, 46, 74, 40, 14, IDCANCEL, "BUTTON", "Отмена");
        return RegisterDialogResource(MAKEINTRESOURCEA(IDD_PRINTING), t.Bytes().data(), t.Bytes().size());
    }();
    return done;
}

std::atomic<PrintSetupRunner> g_printSetupRunner{nullptr};

}  // namespace

CGPrintingDialog::CGPrintingDialog(CGView* view) : CGDialog(IDD_PRINTING, view)
{
    (void)kPrintStringsRegistered;
    // The flag is shared by the whole process, so a cancel left from an earlier job would make
    // PrintAbortProc stop the new one at once.
    s_userAbort = false;
}

BOOL CGPrintingDialog::Create(CGWnd* parent)
{
    // Has to precede the base call, which asks for the template by its ID.
    RegisterPrintingTemplate();
    return CGDialog::Create(MAKEINTRESOURCEA(IDD_PRINTING), parent);
}

BOOL CGPrintingDialog::OnInitDialog()
{
    if (CGWinApp* app = CurrentWinApp())
        SetWindowTextA(m_hWnd, app->m_strTitle);
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    CGWnd* main = GetMainWindow();
    CenterWindowOver(m_hWnd, main ? main->GetSafeHwnd() : nullptr, r.right - r.left, r.bottom - r.top);
    return CGDialog::OnInitDialog();
}

void CGPrintingDialog::OnCancel()
{
    // Set before the base class closes the dialog, so messages handled during closing already find
    // the job cancelled.
    s_userAbort = true;
    CGDialog::OnCancel();
}

BOOL CALLBACK PrintAbortProc(HDC, int)
{
    MSG msg;
    // PM_NOREMOVE leaves the message queued for PumpMessage to fetch. The flag is read again
    // before each message, so a Cancel click handled by the pump ends the loop and turns the
    // answer to FALSE.
    while (!CGPrintingDialog::s_userAbort && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        CGWinThread* thread = GetCurrentThreadApp();
        if (!thread) {
            // Nothing to pump with: dispatch what waits and go on.
            PumpWaitingMessages(FALSE);
            break;
        }
        if (!thread->PumpMessage())
            return FALSE;
    }
    return !CGPrintingDialog::s_userAbort;
}

void SetPrintSetupRunner(PrintSetupRunner runner)
{
    g_printSetupRunner.store(runner);
}

PrintSetupRunner GetPrintSetupRunner()
{
    return g_printSetupRunner.load();
}

bool EnsureAppPrinter()
{
    CGWinApp* app = CurrentWinApp();
    if (!app)
        return false;
    // A pair with one block missing counts as no printer, and both blocks are then requested anew.
    if (app->m_hDevNames && app->m_hDevMode)
        return true;
    HGLOBAL names = nullptr, mode = nullptr;
    if (!GetPrinterDevice(GetDefaultPrinterName(), &names, &mode))
        return false;
    app->SetPrinterHandles(names, mode, TRUE);
    return true;
}
