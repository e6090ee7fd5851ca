// The printers the spooler functions answer from: the CUPS destinations
// and the PDF printer, as one list read afresh on each call.
#pragma once

#include "platform/print/winspool.h"

#include <string>
#include <vector>

namespace print {

enum class PrinterKind { Pdf, Cups };

struct PrinterEntry {
    PrinterKind kind = PrinterKind::Pdf;
    std::string name;
    std::string port;    // the device URI without user and password, or "PDF:"
    std::string driver;  // "PDF" or "CUPS"
    std::string comment;
    std::string location;
    std::string media;  // the queue's default PWG media name, if it says
    DWORD attributes = 0;
    DWORD status = 0;
    bool isDefault = false;
};

// Every printer: the CUPS destinations (none when no cupsd answers), then
// the PDF printer. The default is CUPS's, else the PDF printer.
std::vector<PrinterEntry> ListPrinters();
// One printer by its name (without regard to case, as the spooler does);
// false when there is none.
bool FindPrinter(const std::string& name, PrinterEntry* out);
// The DEVMODE a printer starts with.
DEVMODEA DefaultDevMode(const PrinterEntry& printer);
// Copies into `to` the fields of `from` the printers take: orientation,
// paper (code or size), copies and collation. A paper code of the
// printer's own (DMPAPER_USER and up) is looked up among `printer`'s
// papers; without a printer it is not taken.
void MergeDevMode(DEVMODEA* to, const DEVMODEA& from, const PrinterEntry* printer = nullptr);
// One paper a printer offers.
struct PrinterPaper {
    short code;        // a DMPAPER code; DMPAPER_USER and up for the printer's own sizes
    std::string name;  // empty when the printer gives the size no name
    int width;         // tenths of a millimetre, portrait
    int height;
};
// The papers a printer offers, as DeviceCapabilities reports them: the
// CUPS queue's media, each standard size once under its DMPAPER code and
// the others under DMPAPER_USER and up, in the queue's order; the built-in
// table for the PDF printer and for a queue that names no media (or
// cannot be asked).
std::vector<PrinterPaper> PrinterPapers(const PrinterEntry& printer);
// The paper of `code` among `papers`, or null.
const PrinterPaper* FindPaper(const std::vector<PrinterPaper>& papers, int code);
// Puts a paper into a DEVMODE: its code, size and form name, marked.
void SetDevModePaper(DEVMODEA* devmode, int code, const char* name, int width, int height);
// The most copies a printer takes in one job.
inline constexpr int kMaxCopies = 999;

// The page size of a DEVMODE in tenths of a millimetre, turned by its
// orientation (A4 portrait when it says nothing).
void PageSizeOf(const DEVMODEA& devmode, int* width, int* height);

}  // namespace print
