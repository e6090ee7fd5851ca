// The office helper program (Python with the UNO bridge) the exports run.
#pragma once

// Exit codes of the helper.
enum OfficeScriptResult : int {
    kOfficeDone = 0,
    kOfficeNotInstalled = 10,  // no UNO bridge or no office program
    kOfficeNoStart = 11,       // the office did not answer
    kOfficeNoDocument = 12,    // the input could not be opened
    kOfficeNoSheet = 13,       // the template sheet is not in the workbook
    kOfficeNotStored = 14,     // the result could not be stored
};

// The program's text; the caller writes it to a file and runs it with the
// job file (JSON: mode "fill" or "convert", office, profile, input,
// output, outfilter, filter, sheet / sheetname, items).
const char* OfficeScriptText();
