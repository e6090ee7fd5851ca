// What a view's print operations are handed: the state of one print job or
// one print preview. The printing loop and the preview build it; a view
// reads the page range and the current page and may clear the continue
// flag to end the job.
#pragma once

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

#include <cstdint>

struct PrintParams;

// The document description of a print job (the layout of a DOCINFO:
// size 20, then the document name, the output file, the data type and the
// type flags).
struct CGDocInfo {
    int cbSize = 20;
    const char* lpszDocName = nullptr;
    const char* lpszOutput = nullptr;
    const char* lpszDatatype = nullptr;
    DWORD fwType = 0;
};

// One {from, to} pair of a print job's page list.
struct CGPageRange {
    int32_t from = 0;
    int32_t to = 0;
};

// Largest 'to' of the ranges; 0xFFFF (an open page count) when there are
// none or the largest is 0.
int32_t LastPageOfRanges(const CGPageRange* ranges, int count);
// Smallest 'from', at least 1; 1 when there are none.
int32_t FirstPageOfRanges(const CGPageRange* ranges, int count);

// The page list of a parameter block becomes the one pair {0, last},
// unless `keep` is set and it has a list.
void SetSingleRange(PrintParams* params, int32_t last, bool keep);
// The page lies in one of the ranges (from <= page <= to).
bool PageSelected(const CGPageRange* ranges, int count, int32_t page);

struct CGPrintInfo {
    CGPrintInfo() = default;
    // Deletes the parameter block and the printer DC it owns.
    ~CGPrintInfo();
    CGPrintInfo(const CGPrintInfo&) = delete;
    CGPrintInfo& operator=(const CGPrintInfo&) = delete;
    // Points the page list at the parameter block's.
    void SyncPageRanges();

    PrintParams* m_params = nullptr;  // the job's print parameters (owned)
    // The page list of the job's print parameters (whoever builds the
    // record points these at it).
    const CGPageRange* m_pageRanges = nullptr;
    int m_pageRangeCount = 0;
    HDC m_printerDC = nullptr;  // owned
    bool m_preview = false;
    bool m_direct = false;
    bool m_continuePrinting = true;
    int32_t m_currentPage = 1;
    int m_previewPages = 1;
    CString m_pageDescription;
    RECT m_drawRect{};
    CString m_printerName;
    CString m_portName;
};
