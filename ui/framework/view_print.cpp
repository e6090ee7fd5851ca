// The page ranges of a print job and the view's print entry points. The
// printing loop and the print-setup window are not part of this library
// yet: their entry points say so instead of pretending to print.
#include "platform/kernel/msgbox.h"
#include "ui/framework/view.h"

#include <algorithm>

int32_t LastPageOfRanges(const CGPageRange* ranges, int count)
{
    if (!ranges || count <= 0)
        return 0xFFFF;
    int32_t last = 0;
    for (int i = 0; i < count; ++i)
        last = std::max(last, ranges[i].to);
    return last == 0 ? 0xFFFF : last;
}

int32_t FirstPageOfRanges(const CGPageRange* ranges, int count)
{
    if (!ranges || count <= 0)
        return 1;
    int32_t first = ranges[0].from;
    for (int i = 1; i < count; ++i)
        first = std::min(first, ranges[i].from);
    return std::max<int32_t>(first, 1);
}

namespace {

constexpr const char* kNoPrinting = "Printing is not available in this build.";

}  // namespace

BOOL CGView::DoFilePrint(BOOL)
{
    MessageBoxA(m_hWnd, kNoPrinting, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL CGView::DoPrintSetup()
{
    MessageBoxA(m_hWnd, kNoPrinting, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CGView::OnFilePrint()
{
    DoFilePrint(FALSE);
}

void CGView::OnFilePrintDirect()
{
    DoFilePrint(TRUE);
}

void CGView::OnFilePrintSetup()
{
    DoPrintSetup();
}
