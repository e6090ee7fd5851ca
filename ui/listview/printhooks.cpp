// What the framework's print loop calls on the grid: the print flags taken
// back from the dialog, pagination before the job, which pages the job
// prints, one page on the printer's DC, and the end of the job.
#include <memory>

#include "platform/gdi/wingdi.h"
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/framework/dc.h"
#include "ui/listview/listview.h"

void CCListView::TakePrintFlags(UINT flags)
{
    m_printAll = 1;
    m_printSelection = (flags & kPdSelection) ? 1 : 0;
    m_pageRange = !m_printSelection && (flags & kPdPageNums) ? 1 : 0;
}

bool CCListView::OnBeginPrinting(CGDC*, CGPrintInfo*)
{
    std::unique_ptr<CWaitWindow> wait;
    if (GetSafeHwnd())
        wait = std::make_unique<CWaitWindow>("Пожалуйста, подождите. Подготовка к печати.", 0, false);
    return PreparePrintPages(m_printSelection != 0);
}

bool CCListView::ContinuePrinting(const CGPrintInfo* info) const
{
    if (!m_pageRange || !info || !info->m_pageRanges)
        return true;
    for (int i = 0; i < info->m_pageRangeCount; ++i)
        if (info->m_currentPage >= info->m_pageRanges[i].from && info->m_currentPage <= info->m_pageRanges[i].to)
            return true;
    return false;
}

void CCListView::OnPrint(CGDC* dc, CGPrintInfo* info)
{
    HDC hdc = dc ? dc->GetSafeHdc() : nullptr;
    if (!info || !hdc ||
        !DrawPrintPage(hdc, info->m_currentPage, GetDeviceCaps(hdc, LOGPIXELSX), GetDeviceCaps(hdc, LOGPIXELSY),
                       info->m_preview)) {
        if (info)
            info->m_continuePrinting = false;
    }
}

void CCListView::OnEndPrinting(CGDC*, CGPrintInfo*)
{
    FreePrintPages();
    EndScaledPrinting();
}

bool CCListView::StartsNewPrintDocument(int32_t pageNumber, int32_t printedInDocument) const
{
    const int32_t n = m_page.pagesInPrintJob;
    return n > 0 && pageNumber < m_printPageCount && printedInDocument >= n;
}
