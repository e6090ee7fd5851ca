// The printing loop's parts beside CGView::DoFilePrint: the modeless
// printing dialog with its Cancel button, the abort procedure that keeps
// the interface alive between pages, and the seam to the print-setup
// window (a higher layer installs the window that runs on a PrintParams).
#pragma once

#include "ui/framework/dialog.h"
#include "ui/framework/printparams.h"

#include <atomic>

class CGView;

// String resources of printing.
#define IDS_PRINTONPORT 61504
#define IDS_PRINTPAGENUM 61507
#define IDS_PRINTDEFAULTEXT 61509
#define IDS_PRINTDEFAULT 61510
#define IDS_PRINTFILTER 61511
#define IDS_PRINTCAPTION 61512
#define IDS_PRINTTOPORT 61513
#define IDS_FAILED_TO_START_PRINT 61702

// The printing dialog's template and controls.
#define IDD_PRINTING 30722
#define IDC_PRINT_DOCNAME 201
#define IDC_PRINT_PRINTERNAME 202
#define IDC_PRINT_PORTNAME 203
#define IDC_PRINT_PAGENUM 204

class CGPrintingDialog : public CGDialog {
    CG_DECLARE_DYNCREATE(CGPrintingDialog)

public:
    CGPrintingDialog() : CGPrintingDialog(nullptr) {}
    // Clears the cancel flag; the window is made by Create.
    explicit CGPrintingDialog(CGView* view);
    ~CGPrintingDialog() override = default;

    // Creates the modeless window from template 30722 over the view.
    BOOL Create(CGWnd* parent);
    // The application's title as caption, centred over the main window.
    BOOL OnInitDialog() override;
    // Sets the cancel flag, then ends the dialog.
    void OnCancel() override;

    // The process-wide cancel flag of the printing dialog.
    static std::atomic<bool> s_userAbort;
};

// Installed on the printer DC: while the job is not cancelled and messages
// wait, lets the application pump them; answers whether to go on.
BOOL CALLBACK PrintAbortProc(HDC dc, int error);

// The print-setup window's runner: runs it on `params` (with its DEVNAMES
// and DEVMODE, which the window may replace) and answers its result (1 OK,
// 2 cancelled, another value for a failure). The controls' program entry
// installs the print-setup window; a program without it cannot set up
// printing and is told so.
using PrintSetupRunner = int (*)(PrintParams& params, CGWnd* parent);
void SetPrintSetupRunner(PrintSetupRunner runner);
PrintSetupRunner GetPrintSetupRunner();

// The text shown when the program has no print-setup window installed.
inline constexpr const char* kNoPrintSetup = "Окно настройки печати не подключено к программе.";

// The application's printer: its DEVNAMES and DEVMODE, filled from the
// default printer on first use; false when there is no printer at all.
bool EnsureAppPrinter();
