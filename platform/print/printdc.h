// Printer device contexts and print jobs. A printer DC draws, through the
// GDI layer, on a page-sized surface at the printer's resolution; text
// stays vector glyphs. Each page is laid into a PDF (or, printed to a file
// for a CUPS queue, a PostScript) document, which EndDoc hands to the CUPS
// queue or moves to its file. The document is written beside its target
// and only a complete one is ever delivered: a failed or aborted job
// leaves nothing behind.
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/print/winspool.h"

#include <string>

// The document description of a print job.
struct DOCINFOA {
    int cbSize;
    const char* lpszDocName;
    const char* lpszOutput;  // a file to print to instead of the printer
    const char* lpszDatatype;
    DWORD fwType;
};

// Called between pages with the printer DC; FALSE stops the job.
using ABORTPROC = BOOL (*)(HDC dc, int error);

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)

// A DC of a printer (`device`; `driver` and `port` are not needed) with
// the paper and orientation of `devmode` (the printer's defaults without
// one). Null with ERROR_INVALID_PRINTER_NAME for an unknown printer.
HDC CreateDCA(const char* driver, const char* device, const char* port, const DEVMODEA* devmode);

// An information context of a printer: it answers GetDeviceCaps and
// measures text as the printer DC would, without a page to draw on (and
// without the memory of one); StartDoc refuses it.
HDC CreateICA(const char* driver, const char* device, const char* port, const DEVMODEA* devmode);

// Takes the paper, orientation and copies of `devmode` for the pages that
// follow (between pages only, not inside one): the DC's page and the next
// page of the document take the new size. Null when the DC is no printer
// DC, a page is open or there is no DEVMODE; the DC as it was otherwise.
HDC ResetDCA(HDC dc, const DEVMODEA* devmode);

int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
// Lays the page into the document and asks the abort procedure whether to
// go on; SP_APPABORT when it says stop, SP_ERROR when the queue is gone.
int EndPage(HDC dc);
// Delivers the document; SP_ERROR (with the reason in GetLastError) when
// it cannot, and then nothing was delivered.
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);

// The folder the PDF printer writes its documents into when a job names no
// file: TAVRO_PDF_FOLDER, else ~/PDF. A job's file is its document name
// (characters a file name cannot hold become '_') with ".pdf", numbered
// when taken.
std::string PdfPrinterFolder();
// The file the last finished job on this thread delivered to a file (the
// PDF printer's or a print-to-file path); empty when it went to a queue.
std::string LastPrintedFile();

// Printer escapes this layer answers (the Win32 codes): QUERYESCSUPPORT,
// GETPHYSPAGESIZE, GETPRINTINGOFFSET and GETSCALINGFACTOR, each writing a
// POINT; every other escape is not supported and answers 0.
#define QUERYESCSUPPORT 8
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14
#define PASSTHROUGH 19
int Escape(HDC dc, int escape, int inSize, const char* inData, void* outData);
