// The printer property sheet: the modal dialog DocumentProperties shows
// with DM_IN_PROMPT, on the layer's standard controls.
#pragma once

#include "platform/print/printers.h"

namespace print {

// Control ids of the sheet.
enum : int {
    kSheetPaper = 1001,      // combo box of the printer's papers
    kSheetPortrait = 1002,   // orientation radio buttons
    kSheetLandscape = 1003,  //
    kSheetCopies = 1004,     // number box, 1 to kMaxCopies
    kSheetCollate = 1005,    // check box
};

// The sheet's caption for a printer.
std::string PropertySheetCaption(const std::string& printer);

// Shows the sheet of `printer` over `owner` (none: the screen) on
// `devmode`: its paper (one of the printer's papers, or the custom size it
// holds), orientation, copies and collation. IDOK with the user's choices
// put into `devmode`; IDCANCEL with `devmode` as it was; -1 when the sheet
// cannot be shown.
int ShowPropertySheet(HWND owner, const PrinterEntry& printer, DEVMODEA* devmode);

}  // namespace print
