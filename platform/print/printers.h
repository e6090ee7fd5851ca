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
// paper (code or size), copies and collation.
void MergeDevMode(DEVMODEA* to, const DEVMODEA& from);
// The page size of a DEVMODE in tenths of a millimetre, turned by its
// orientation (A4 portrait when it says nothing).
void PageSizeOf(const DEVMODEA& devmode, int* width, int* height);

}  // namespace print
