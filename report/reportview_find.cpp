// Finding displayed texts in a computed report: the find dialog, select
// every match, and find next with wrapping round.
#include <memory>

#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "core/text/textutil.h"
#include "platform/kernel/msgbox.h"
#include "report/find_replace.h"
#include "report/reportview.h"
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"
#include "ui/framework/statusbar.h"

namespace {

constexpr UINT kFindPane = 24082;
// The progress pane is shown for reports of more pages than this.
constexpr int32_t kFindPaneMinPages = 10;
constexpr int32_t kFindTextShown = 30;

CGStatusBar* MainStatusBar()
{
    auto* frame = dynamic_cast<CGFrame*>(GetMainWindow());
    return frame ? dynamic_cast<CGStatusBar*>(frame->GetMessageBar()) : nullptr;
}

}  // namespace

CString CBlankovarView::MakeFindPattern(const char* text)
{
    CString pattern("%");
    for (const char* p = text ? text : ""; *p; ++p)
        pattern += *p == '*' ? '%' : *p;
    pattern += '%';
    return pattern;
}

CString CBlankovarView::FindPaneText(const CString& text)
{
    CString shown = text.Left(kFindTextShown);
    if (text.GetLength() > kFindTextShown)
        shown += "...";
    return CString("Поиск строки '") + shown + "'";
}

CString CBlankovarView::DisplayedCellText(const CCell& cell)
{
    const CBTreeNode* node = cell.GetContent();
    if (!node)
        return CString();
    const auto* format = static_cast<const DataFormatList*>(GetDataFormat(static_cast<int32_t>(cell.m_flags & 0x7F)));
    char* text = FormatTypedValue(node, format, nullptr, nullptr);
    CString out(text ? text : "");
    MemRealloc(text, 0, false);
    return out;
}

bool CBlankovarView::AskFindText(CString* text, bool* selectAll)
{
    CR_FindReplace dialog(this);
    dialog.m_findText = *text;
    dialog.m_option = *selectAll ? 1 : 0;
    if (dialog.DoModal() != IDOK)
        return false;
    *text = dialog.m_findText;
    *selectAll = dialog.m_option != 0;
    return true;
}

void CBlankovarView::OnFind()
{
    if (!IsReady())
        return;
    CString text = m_searchText;
    bool selectAll = false;
    if (!AskFindText(&text, &selectAll))
        return;
    m_searchText = text;
    if (!selectAll) {
        FindNext();
        return;
    }
    SelectAllMatches();
}

void CBlankovarView::FindNextOrAsk()
{
    if (m_searchText.IsEmpty())
        OnFind();
    else
        FindNext();
}

int32_t CBlankovarView::SelectAllMatches()
{
    const CString pattern = MakeFindPattern(m_searchText);
    ClearSelection(kNoCell);
    const int32_t pages = GetPageCount();
    CGStatusBar* bar = pages > kFindPaneMinPages ? MainStatusBar() : nullptr;
    if (bar && bar->m_hWnd) {
        const CString paneText = FindPaneText(m_searchText);
        CGStatusPaneInfo pane;
        pane.id = kFindPane;
        pane.text = paneText;
        pane.style = CGSBPS_SUNKEN | CGSBPS_PROGRESS;
        bar->AddPane(pane);
        bar->SetPaneRange(kFindPane, pages / 10);
    } else {
        bar = nullptr;
    }
    int32_t found = 0;
    for (int32_t p = 0; p < pages; ++p) {
        if (bar && p % 10 == 0)
            bar->SetPaneProgress(kFindPane, p / 10);
        const CLVPage* page = GetPage(p);
        for (int32_t i = 0; i < page->m_count; ++i) {
            const CCell& cell = page->m_cells[i];
            if (cell.IsEmpty())
                continue;
            const CString text = DisplayedCellText(cell);
            if (text.IsEmpty() || !StrLikeNoCase(text, pattern))
                continue;
            const CellId id = MakeCellId(p, i);
            SelectCell(id, false, true);
            if (found++ == 0) {
                SetFocusCell(id);
                ScrollToFocusCell();
            }
        }
    }
    // The sum and the status line follow the new selection at once.
    OnCellSelected(kNoCell);
    if (bar)
        bar->RemovePane(kFindPane);
    UpdateView();
    return found;
}

bool CBlankovarView::FindNext()
{
    if (!IsReady())
        return false;
    std::unique_ptr<CWaitWindow> wait;
    if (GetSafeHwnd())
        wait = std::make_unique<CWaitWindow>(CString("Поиск '") + m_searchText + "'", 0, false);
    const CString pattern = MakeFindPattern(m_searchText);
    const int32_t pages = GetPageCount();
    const CellId focus = GetFocusCell();
    // An invalid focus cell counts as the first cell of the first page.
    int32_t startPage = 0, startIndex = 0;
    if (IsValidCell(focus)) {
        startPage = CellPage(focus);
        startIndex = CellIndex(focus);
    }
    // From the cell after the focus to the end, then from the start up to
    // and including the focus cell.
    auto matches = [&](int32_t p, int32_t i) {
        const CCell& cell = GetPage(p)->m_cells[i];
        if (cell.IsEmpty())
            return false;
        const CString text = DisplayedCellText(cell);
        return !text.IsEmpty() && StrLikeNoCase(text, pattern);
    };
    CellId hit = kNoCell;
    for (int32_t p = startPage; p < pages && hit == kNoCell; ++p) {
        const CLVPage* page = GetPage(p);
        for (int32_t i = p == startPage ? startIndex + 1 : 0; i < page->m_count; ++i)
            if (matches(p, i)) {
                hit = MakeCellId(p, i);
                break;
            }
    }
    for (int32_t p = 0; p <= startPage && p < pages && hit == kNoCell; ++p) {
        const CLVPage* page = GetPage(p);
        const int32_t last = p == startPage ? startIndex : page->m_count - 1;
        for (int32_t i = 0; i <= last && i < page->m_count; ++i)
            if (matches(p, i)) {
                hit = MakeCellId(p, i);
                break;
            }
    }
    if (hit != kNoCell) {
        SetFocusCell(hit);
        ScrollToFocusCell();
    }
    return hit != kNoCell;
}
