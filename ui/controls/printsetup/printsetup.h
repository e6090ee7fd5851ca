// CPrintSetup: the system's print-setup window on a PrintParams record. It
// keeps the chosen printer's DEVNAMES and DEVMODE and, per printer in its
// selector, a parameter record. This build has the record handling, the
// printer selector's loading and the default-printer request; the window
// itself is not built yet, and DoModal says so instead of showing it.
#pragma once

#include "core/text/cstring.h"
#include "ui/controls/printsetup/psselectors.h"
#include "ui/framework/printparams.h"
#include "ui/framework/wnd.h"

#include <memory>
#include <vector>

class CPrintSetup : public CGWnd {
public:
    // The text DoModal shows while the window is not part of this build.
    static constexpr const char* kNotBuilt = "The print setup window is not available in this build.";

    explicit CPrintSetup(CGWnd* mainWindow = nullptr, DWORD style = 0);
    ~CPrintSetup() override;

    // PD_RETURNDEFAULT: the default printer's blocks into the record, 1 when
    // that worked and 0 when it did not (E_INVALIDARG when the record
    // already holds a block). Otherwise the window would run: 1 OK, 2
    // cancelled, E_FAIL.
    int DoModal();
    // Fills the printer selector from the printer list (with the network's
    // printers on request); a failed list leaves the selector as it was.
    void LoadPrinters(bool network);
    // Frees the record's device blocks and clears them.
    void FreeDeviceHandles();

    // The page list of a page text: pieces cut at ',' and ';', "from-to"
    // each; a piece without a from is dropped; from below 1 becomes 1; a
    // missing to is the from; a reversed pair is swapped.
    static std::vector<CGPageRange> ParsePages(const char* text);
    // The page text of a page list: "from-to" or the single page, joined by ",".
    static CString FormatPages(const CGPageRange* ranges, int count);

    PrintParams m_params;
    CGView* m_ownerView = nullptr;
    HGLOBAL m_hDevNames = nullptr;
    HGLOBAL m_hDevMode = nullptr;
    CString m_printerName;
    CString m_caption = "Настройка печати";
    DWORD m_style;
    // The printer selector (made with the window; tests and callers may
    // give one), and one record per selector item.
    CPSComboBox* m_printerSelector = nullptr;
    std::vector<std::unique_ptr<PrintParams>> m_printers;
    int m_paperCode = 9;
    int m_orientation = 1;
    int m_copies = 1;
    int m_collate = 0;

private:
    // The DEVMODE of `name` from the driver with the current orientation
    // carried over; null on any failure.
    HGLOBAL MergedDevMode(const char* name);
};
