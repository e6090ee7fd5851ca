// Finding cells by their shown text (see cell_search.h).
#include "report/cell_search.h"

#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "core/text/textutil.h"
#include "ui/controls/cells/cell.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"
#include "ui/framework/statusbar.h"
#include "ui/listview/listview.h"

namespace {

constexpr UINT kFindPane = 24082;
// The progress pane is shown for searches over more pages than this.
constexpr int32_t kFindPaneMinPages = 10;
constexpr int32_t kFindTextShown = 30;

// Null when there is no main window, when it is not a CGFrame, or when its message bar is not a
// CGStatusBar; dynamic_cast passes a null pointer through.
CGStatusBar* MainStatusBar()
{
    auto* frame = dynamic_cast<CGFrame*>(GetMainWindow());
    return frame ? dynamic_cast<CGStatusBar*>(frame->GetMessageBar()) : nullptr;
}

}  // namespace

CString ShownCellText(CCListView& view, const CCell& cell)
{
    const CBTreeNode* node = cell.GetContent();
    if (!node)
        return CString();
    // The low seven bits of the flags, 0 to 127, number the data format.
    const auto* format =
        static_cast<const DataFormatList*>(view.GetDataFormat(static_cast<int32_t>(cell.m_flags & 0x7F)));
    char* text = FormatTypedValue(node, format, nullptr, nullptr);
    CString out(text ? text : "");
    MemRealloc(text, 0, false);
    return out;
}

// "a*b" becomes "%a%b%". Null and empty text both give "%%".
CString FindPatternOf(const char* text)
{
    CString pattern("%");
    for (const char* p = text ? text : ""; *p; ++p)
        pattern += *p == '*' ? '%' : *p;
    pattern += '%';
    return pattern;
}

CString FindPaneCaption(const CString& text)
{
    CString shown = text.Left(kFindTextShown);
    // A text of 31 characters is shown as its first 30 and the dots; one of exactly 30 is shown
    // whole.
    if (text.GetLength() > kFindTextShown)
        shown += "...";
    return CString("Поиск строки '") + shown + "'";
}

// With three pages and the focus on page 1, index 4, the walk takes page 1 from index 5, page 2,
// page 0, then page 1 from 0 to 4. No cell is offered twice, and the focus cell comes last, so
// repeated searches move on to the next match.
CellId FindCellFromFocus(CCListView& view, const std::function<bool(CellId, const CCell&)>& matches)
{
    const int32_t pages = view.GetPageCount();
    const CellId focus = view.GetFocusCell();
    int32_t startPage = 0, startIndex = 0;
    if (view.IsValidCell(focus)) {
        startPage = CellPage(focus);
        startIndex = CellIndex(focus);
    }
    auto offered = [&](int32_t p, int32_t i) {
        const CCell& cell = view.GetPage(p)->m_cells[i];
        return !cell.IsEmpty() && matches(MakeCellId(p, i), cell);
    };
    for (int32_t p = startPage; p < pages; ++p) {
        const CLVPage* page = view.GetPage(p);
        for (int32_t i = p == startPage ? startIndex + 1 : 0; i < page->m_count; ++i)
            if (offered(p, i))
                return MakeCellId(p, i);
    }
    for (int32_t p = 0; p <= startPage && p < pages; ++p) {
        const CLVPage* page = view.GetPage(p);
        const int32_t last = p == startPage ? startIndex : page->m_count - 1;
        // The second bound matters on the focus page, where `last` is the focus index and not
        // taken from the page's count.
        for (int32_t i = 0; i <= last && i < page->m_count; ++i)
            if (offered(p, i))
                return MakeCellId(p, i);
    }
    return kNoCell;
}

FindProgressPane::FindProgressPane(int32_t pages, const CString& findText)
{
    CGStatusBar* bar = pages > kFindPaneMinPages ? MainStatusBar() : nullptr;
    if (!bar || !bar->m_hWnd)
        return;
    // Set only when a pane is really added; Page and the destructor do nothing while it is null.
    m_bar = bar;
    const CString caption = FindPaneCaption(findText);
    CGStatusPaneInfo pane;
    pane.id = kFindPane;
    pane.text = caption;
    pane.style = CGSBPS_SUNKEN | CGSBPS_PROGRESS;
    m_bar->AddPane(pane);
    // For 25 pages the range is 2, and pages 0, 10 and 20 report progress 0, 1 and 2.
    m_bar->SetPaneRange(kFindPane, pages / 10);
}

FindProgressPane::~FindProgressPane()
{
    if (m_bar)
        m_bar->RemovePane(kFindPane);
}

void FindProgressPane::Page(int32_t page)
{
    if (m_bar && page % 10 == 0)
        m_bar->SetPaneProgress(kFindPane, page / 10);
}

int32_t SelectMatchingCells(CCListView& view, const CString& findText)
{
    const CString pattern = FindPatternOf(findText);
    view.ClearSelection(kNoCell);
    const int32_t pages = view.GetPageCount();
    // Lives until the function returns, which takes the pane away again.
    FindProgressPane pane(pages, findText);
    int32_t found = 0;
    for (int32_t p = 0; p < pages; ++p) {
        pane.Page(p);
        const CLVPage* page = view.GetPage(p);
        for (int32_t i = 0; i < page->m_count; ++i) {
            const CCell& cell = page->m_cells[i];
            if (cell.IsEmpty())
                continue;
            const CString text = ShownCellText(view, cell);
            // Empty text is ruled out separately because the pattern of an empty find text, "%%",
            // would match it.
            if (text.IsEmpty() || !StrLikeNoCase(text, pattern))
                continue;
            const CellId id = MakeCellId(p, i);
            view.SelectCell(id, false, true);
            // Pages and cells are taken in rising order, so the focus goes to the earliest match;
            // later ones are only selected.
            if (found++ == 0) {
                view.SetFocusCell(id);
                view.ScrollToFocusCell();
            }
        }
    }
    return found;
}
