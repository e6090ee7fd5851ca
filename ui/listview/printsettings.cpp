// The print settings of the grid's document: the scale modes of the
// print-setup data, the dialog flags, scaled printing and fit-to-pages, the
// print flags, and the paper and orientation a printer's DEVMODE gets for
// the job and for each page.
#include "platform/print/winspool.h"
#include "ui/listview/devmode.h"
#include "ui/listview/document.h"

using namespace lvdevmode;

// Translates between the grid's page settings and the records of the print dialog and the printer
// driver. GetPrintSetup and ApplyPrintSetup are the two directions for the dialog, with
// ApplyScaleMode and GetScaleMode converting the scale. PrepareScaledPrinting and
// EndScaledPrinting bracket a job: the first may replace m_printScale and the second puts it back,
// so they have to be paired. SetPageDevMode then adjusts the driver's record page by page and
// reports whether the DC needs a reset.
void CLVDocument::ApplyScaleMode(int32_t mode, int32_t percent)
{
    switch (mode) {
    case 0:
        m_fitToPages = 0;
        m_printScale = 100;
        m_scaledPrinting = 0;
        break;
    case 1:
    case 2:
    case 3:
        // Fitting stores only the page counts, with 0 for a direction without a limit. The
        // percentage is found later, in PrepareScaledPrinting.
        m_fitToPages = 1;
        m_scaledPrinting = 0;
        m_pagesAcross = mode == 3 ? 0 : 1;
        m_pagesDown = mode == 2 ? 0 : 1;
        break;
    case 4:
        m_fitToPages = 0;
        m_scaledPrinting = 1;
        m_pagesAcross = m_pagesDown = 0;
        m_printScale = percent;
        break;
    default: break;
    }
}

// The reverse of ApplyScaleMode, except that mode 4 at 100 percent reads back as 0. Page counts
// that match no mode, such as 2 by 3, return `current`.
int32_t CLVDocument::GetScaleMode(int32_t current, int32_t* percent) const
{
    if (percent)
        *percent = m_printScale;
    if (m_fitToPages) {
        if (m_pagesAcross == 1 && m_pagesDown == 1)
            return 1;
        if (m_pagesAcross == 1)
            return 2;
        if (m_pagesDown == 1)
            return 3;
        return current;
    }
    return m_printScale == 100 ? 0 : 4;
}

UINT CLVDocument::PrintDialogFlags(bool preview) const
{
    // A selection of fewer than two cells is not offered for printing, nor is any in a preview.
    return kPrintSetupOptions | (m_selCount < 2 || preview ? kPdNoSelection : kPdSelection);
}

void CLVDocument::PrepareScaledPrinting()
{
    if (m_fitToPages) {
        // Already scaled: a second pass would save the fitted scale over the user's zoom and the
        // original would be lost.
        if (m_scaledPrinting)
            return;
        m_savedZoom = m_printScale;
        m_printScale = SetZoom(-2);
        m_scaledPrinting = 1;
        return;
    }
    // The conditions run left to right, so the question is put only for a scale other than 100
    // that is not yet in force, and not when prompts are off.
    if (m_printScale != 100 && !m_scaledPrinting && (m_noPrompts || View().AskScaledPrint()))
        m_scaledPrinting = 1;
}

void CLVDocument::EndScaledPrinting()
{
    // The flag is tested before it is cleared: only a fit that was really prepared has a saved
    // zoom to restore.
    if (m_fitToPages && m_scaledPrinting)
        m_printScale = SetZoom(m_savedZoom);
    m_scaledPrinting = 0;
    View().InvalidateClientRect(nullptr, true);
}

LVPrintSetup CLVDocument::GetPrintSetup(bool preview) const
{
    LVPrintSetup data;
    data.flags = PrintDialogFlags(preview);
    data.scaleMode = GetScaleMode(0, &data.scalePercent);
    data.margins[0] = m_page.margins[0];
    // The dialog's margins are ordered left, right, top, bottom and the page's left, top, right,
    // bottom, so the middle two change places.
    data.margins[1] = m_page.margins[2];
    data.margins[2] = m_page.margins[1];
    data.margins[3] = m_page.margins[3];
    // The paper by its own sides, as the dialog gives it.
    const bool landscape = m_page.orientation != 0;
    // m_page holds the sides as turned: a landscape page of 29700 by 21000 is handed over as 21000
    // by 29700.
    data.paperWidth = landscape ? m_page.paperHeight : m_page.paperWidth;
    data.paperHeight = landscape ? m_page.paperWidth : m_page.paperHeight;
    data.orientation = m_page.orientation ? 2 : 1;
    data.paperCode = m_page.dmPaper;
    return data;
}

// Stores the dialog's choices and returns whether a difference was noticed, on which the view
// reopens a live preview.
bool CLVDocument::ApplyPrintSetup(const LVPrintSetup& data)
{
    bool changed = false;
    // What to print.
    const uint8_t selection = (data.flags & kPdSelection) ? 1 : 0;
    const uint8_t range = (data.flags & kPdPageNums) ? 1 : 0;
    changed = selection != m_printSelection || range != m_pageRange;
    m_printAll = 1;
    m_printSelection = selection;
    m_pageRange = range;
    // The paper of the printer's settings.
    const bool landscape = data.orientation != 1;
    if (landscape != (m_page.orientation != 0))
        changed = true;
    SetOrientation(landscape);
    SetPaperType(DmPaperToPaperType(data.paperCode));
    m_page.dmPaper = m_page.printerPaper = data.paperCode;
    if (data.paperWidth > 0 && data.paperHeight > 0) {
        const int32_t width = m_page.paperWidth, height = m_page.paperHeight;
        SetPaperSize(data.paperWidth, data.paperHeight);
        changed = changed || width != m_page.paperWidth || height != m_page.paperHeight;
    }
    // Scale and margins.
    const int32_t scale = m_printScale;
    ApplyScaleMode(data.scaleMode, data.scalePercent);
    const int32_t margins[4] = {data.margins[0], data.margins[2], data.margins[1], data.margins[3]};
    for (int i = 0; i < 4; ++i) {
        if (m_page.margins[i] != margins[i])
            changed = true;
        m_page.margins[i] = margins[i];
    }
    PrepareScaledPrinting();
    // The scale is compared only now because a fit gets its percentage in PrepareScaledPrinting.
    return changed || scale != m_printScale;
}

void CLVDocument::WriteDevMode(void* devMode, size_t size) const
{
    auto* dm = static_cast<uint8_t*>(devMode);
    // A record too short to hold the copies field is left untouched.
    if (!dm || size < kDmCopiesEnd)
        return;
    Put16(dm + kDmOrientation, m_page.orientation ? 2 : 1);
    Put16(dm + kDmPaperSize, static_cast<uint32_t>(m_page.dmPaper));
    Put16(dm + kDmCopies, static_cast<uint32_t>(m_page.copies));
    MarkFields(dm, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES, false);
}

// Leaves the record untouched and returns kPageDevModeNone for an unknown page or a short record.
// Otherwise the result tells ResetPrinterForPage whether a reset is needed.
int32_t CLVDocument::SetPageDevMode(int32_t pageNumber, void* devMode, size_t size) const
{
    const CLVPrintPage* page = GetPrintPage(pageNumber);
    auto* dm = static_cast<uint8_t*>(devMode);
    if (!page || !dm || size < kDmCopiesEnd)
        return kPageDevModeNone;
    // Read before the fields are overwritten, to be compared with what the page wants.
    const int32_t orientation = Get16(dm + kDmOrientation);
    const int32_t paper = Get16(dm + kDmPaperSize);
    Put16(dm + kDmPaperLength, 0);
    Put16(dm + kDmPaperWidth, 0);
    MarkFields(dm, DM_PAPERLENGTH | DM_PAPERWIDTH, true);
    MarkFields(dm, DM_ORIENTATION | DM_PAPERSIZE, false);
    const int32_t wanted = page->orientation ? 2 : 1;
    Put16(dm + kDmOrientation, static_cast<uint32_t>(wanted));
    const int32_t code = PaperTypeToDmPaper(page->paperType);
    if (code > 0) {
        if (orientation == wanted && paper == code)
            return kPageDevModeSame;
        Put16(dm + kDmPaperSize, static_cast<uint32_t>(code));
    } else if (m_page.printerPaper) {
        // A page type without a driver code falls back on the paper last chosen in the printer's
        // settings.
        Put16(dm + kDmPaperSize, static_cast<uint32_t>(m_page.printerPaper));
    } else {
        // A paper of its own size, in tenths of a millimetre.
        Put16(dm + kDmPaperSize, 0);
        // A height of 29700 is written as 2970.
        Put16(dm + kDmPaperLength, static_cast<uint32_t>(m_page.paperHeight / 10));
        Put16(dm + kDmPaperWidth, static_cast<uint32_t>(m_page.paperWidth / 10));
        MarkFields(dm, DM_PAPERLENGTH | DM_PAPERWIDTH, false);
    }
    return kPageDevModeChanged;
}

void CLVDocument::TakePrintFlags(UINT flags)
{
    m_printAll = 1;
    m_printSelection = (flags & kPdSelection) ? 1 : 0;
    // The selection wins when both bits are set.
    m_pageRange = !m_printSelection && (flags & kPdPageNums) ? 1 : 0;
}

bool CLVDocument::StartsNewPrintDocument(int32_t pageNumber, int32_t printedInDocument) const
{
    const int32_t n = m_page.pagesInPrintJob;
    // With 50 pages to a job and 120 in all, new documents start after pages 50 and 100. The last
    // page never starts one, which would be empty, and a limit of 0 turns splitting off.
    return n > 0 && pageNumber < GetPrintPageCount() && printedInDocument >= n;
}
