// The grid's view in client pixels: document and client coordinates at the
// zoom and scroll position, the page tiles and cells in sight, the scroll
// bars and scrolling.
#include <algorithm>

#include "platform/kernel/muldiv.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "ui/listview/listview.h"

// Converts between document units and client pixels and keeps the scroll position that both
// directions need. The conversions hand the view's scroll position to the document, which does the
// arithmetic. UpdateScrollBars works out the range and page of each bar from document size, zoom
// and client size, and has to run again when one of these changes. Scroll messages, the wheel and
// ScrollToFocusCell meet in HandleScroll, which clamps to that range, moves the view through
// ScrollToX or ScrollToY, and then sets the bar and tells the ruler. Scroll positions are document
// units, bar positions are steps of kScrollStep.
int32_t CCListView::DocToViewX(int32_t x, bool endInclusive) const
{
    return m_doc->DocToScreen(true, x, m_scrollX, endInclusive);
}

int32_t CCListView::DocToViewY(int32_t y, bool endInclusive) const
{
    return m_doc->DocToScreen(false, y, m_scrollY, endInclusive);
}

// Passing true for vertical selects the x axis, with m_scrollX, and false the y axis; DocToScreen
// above takes its flag the same way.
int32_t CCListView::ViewToDoc(bool vertical, int32_t client) const
{
    return m_doc->ScreenToDoc(vertical, client, vertical ? m_scrollX : m_scrollY);
}

int32_t CCListView::ViewToDocX(int32_t x) const
{
    return ViewToDoc(true, x);
}

int32_t CCListView::ViewToDocY(int32_t y) const
{
    return ViewToDoc(false, y);
}

POINT CCListView::DocToViewPoint(POINT p) const
{
    return POINT{DocToViewX(p.x), DocToViewY(p.y)};
}

POINT CCListView::ViewToDocPoint(POINT p) const
{
    return POINT{ViewToDocX(p.x), ViewToDocY(p.y)};
}

void CCListView::DocToViewRect(RECT* rect) const
{
    *rect = RECT{DocToViewX(rect->left), DocToViewY(rect->top), DocToViewX(rect->right, true),
                 DocToViewY(rect->bottom, true)};
}

void CCListView::ViewToDocRect(RECT* rect) const
{
    *rect = RECT{ViewToDocX(rect->left), ViewToDocY(rect->top), ViewToDocX(rect->right), ViewToDocY(rect->bottom)};
}

POINT CCListView::GetPageViewOrigin(int32_t page) const
{
    POINT o{0, 0};
    m_doc->GetPageOrigin(page, &o);
    return DocToViewPoint(o);
}

int32_t CCListView::FindPageAtViewPoint(POINT p) const
{
    return m_doc->FindPageAt(ViewToDocPoint(p));
}

namespace {

// Clips `r` to the client area; true when something of it remains.
bool ClipToClient(RECT r, SIZE client, RECT* out)
{
    out->left = std::max<int32_t>(r.left, 0);
    out->top = std::max<int32_t>(r.top, 0);
    out->right = std::min<int32_t>(r.right, client.cx);
    out->bottom = std::min<int32_t>(r.bottom, client.cy);
    // An r outside the client area leaves out with its edges crossed: left 500 in a client 100
    // wide gives left 500, right 100. The callers go by their own test of r and not by this
    // result.
    return out->left < out->right && out->top < out->bottom;
}

}  // namespace

bool CCListView::GetPageViewRect(int32_t page, RECT* out) const
{
    POINT o;
    if (!m_doc->GetPageOrigin(page, &o))
        return false;
    RECT r{o.x, o.y, o.x + m_doc->m_page.pageWidth, o.y + m_doc->m_page.pageHeight};
    DocToViewRect(&r);
    const SIZE client = ViewClientSize();
    ClipToClient(r, client, out);
    // A cell may reach beyond its page's tile, so the tile is widened by the largest cell on each
    // side. A tile ending at x -30 still counts when that cell is 40 pixels wide, as -30 + 40 is
    // not below 0.
    const int32_t mx = LogicalToScreenX(m_doc->m_maxCellWidth), my = LogicalToScreenY(m_doc->m_maxCellHeight);
    return r.right + mx >= 0 && r.left - mx <= client.cx && r.bottom + my >= 0 && r.top - my <= client.cy;
}

void CCListView::PagesNearClient(int32_t wx, int32_t wy, std::vector<int32_t>* out) const
{
    const CLVDocument& d = *m_doc;
    if (d.m_zoomX <= 0 || d.m_zoomY <= 0) {
        out->resize(static_cast<size_t>(GetPageCount()));
        for (size_t i = 0; i < out->size(); ++i)
            (*out)[i] = static_cast<int32_t>(i);
        return;
    }
    // A place shows at its document position plus the strips before it,
    // less the scroll position; pixels round to the nearest unit. Widened
    // by all strips, the page size and a little for rounding, the client
    // area in document units holds the tile of every such page.
    const SIZE client = ViewClientSize();
    const int64_t slackX = ScreenToLogicalX(std::max(0, wx) + 2) + 2;
    const int64_t slackY = ScreenToLogicalY(std::max(0, wy) + 2) + 2;
    // Strips move a place right or down on screen, so what is in sight may lie before the scroll
    // position by up to all strips. That is why they widen the left and top sides alone. The sums
    // are made in 64 bits and clamped at the end, since they could pass the int32_t range.
    const int64_t stripsX = int64_t{d.m_vSectionCount} * d.m_stripHeight;
    const int64_t stripsY = int64_t{d.m_hSectionCount} * d.m_stripHeight;
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const RECT area{clamp(int64_t{m_scrollX} - slackX - stripsX - std::max(0, d.m_page.pageWidth)),
                    clamp(int64_t{m_scrollY} - slackY - stripsY - std::max(0, d.m_page.pageHeight)),
                    clamp(int64_t{m_scrollX} + ScreenToLogicalX(std::max<LONG>(0, client.cx)) + slackX),
                    clamp(int64_t{m_scrollY} + ScreenToLogicalY(std::max<LONG>(0, client.cy)) + slackY)};
    d.PagesMeeting(area, out);
}

// Returns false for an invalid id, with out untouched, and for a cell wholly out of sight. A
// partly visible one counts, so ScrollToFocusCell leaves the view where it is.
bool CCListView::GetCellViewRect(CellId id, RECT* out) const
{
    const CCell* cell = GetCell(id);
    if (!cell)
        return false;
    RECT r;
    cell->GetRect(&r);
    DocToViewRect(&r);
    const SIZE client = ViewClientSize();
    ClipToClient(r, client, out);
    return r.right >= 0 && r.left <= client.cx && r.bottom >= 0 && r.top <= client.cy;
}

void CCListView::UpdateScrollBars()
{
    const CLVDocument& d = *m_doc;
    const SIZE client = ViewClientSize();
    struct Bar {
        int bar;
        int32_t total, visible;
        int32_t* scroll;
        int32_t* maximum;
        int32_t* page;
        uint8_t* shown;
    } bars[2] = {
        {SB_HORZ, d.m_docWidth + d.m_vSectionCount * d.m_stripHeight,
         d.m_zoomX ? client.cx * UnitsPerInch() / d.m_zoomX : 0, &m_scrollX, &m_hScrollMax, &m_hScrollPage,
         &m_hBarShown},
        {SB_VERT, d.m_docHeight + d.m_hSectionCount * d.m_stripHeight,
         d.m_zoomY ? client.cy * UnitsPerInch() / d.m_zoomY : 0, &m_scrollY, &m_vScrollMax, &m_vScrollPage,
         &m_vBarShown},
    };
    // Bar positions count steps, not units. If the step were 100, a total of 1050 with 400 visible
    // leaves 650 over: page is 4, maximum is 7 + 4 - 1 = 10, and the last position HandleScroll
    // allows is 10 - 4 + 1 = 7, or 700 units.
    for (Bar& b : bars) {
        // The range covers the document and no more: the last position
        // shows its end at the window's edge (to within a step), and a
        // document that fits shows no bar.
        const int32_t over = b.total - b.visible;
        *b.page = b.visible / kScrollStep;
        *b.maximum = over > 0 ? std::max<int32_t>(1, (over + kScrollStep - 1) / kScrollStep + *b.page - 1) : 0;
        if (*b.maximum == 0) {
            const bool moved = *b.scroll != 0;
            *b.scroll = 0;
            if (*b.shown) {
                ApplyScrollBar(b.bar, 0, 0, 0, false);
                if (moved)
                    InvalidateClientRect(nullptr, true);
            }
            *b.shown = 0;
        } else {
            ApplyScrollBar(b.bar, *b.maximum, *b.page, *b.scroll / kScrollStep, true);
            *b.shown = 1;
        }
    }
}

void CCListView::HandleScroll(bool horizontal, UINT code, int position)
{
    if (GetSafeHwnd() && !IsWindowEnabled(GetSafeHwnd()))
        return;
    const int32_t maximum = horizontal ? m_hScrollMax : m_vScrollMax;
    const int32_t page = horizontal ? m_hScrollPage : m_vScrollPage;
    int32_t pos = (horizontal ? m_scrollX : m_scrollY) / kScrollStep;
    // The SB_ codes for left and right have the same values as those for up and down, so one
    // switch serves both axes. Other codes, such as the end of a scroll, change nothing.
    switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = maximum; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = position; break;
    default: return;
    }
    pos = std::clamp(pos, 0, std::max(0, maximum - page + 1));
    // ScrollToX and ScrollToY take the position negated, hence the minus sign.
    if (horizontal)
        ScrollToX(-pos * kScrollStep);
    else
        ScrollToY(-pos * kScrollStep);
    ApplyScrollBar(horizontal ? SB_HORZ : SB_VERT, maximum, page, pos, maximum > 0);
    const int32_t pair[2] = {m_scrollX, m_scrollY};
    SendToRuler(kRulerScrollMessage, pair);
}

void CCListView::OnHScroll(UINT code, int position, HWND)
{
    HandleScroll(true, code, position);
    if (GetSafeHwnd())
        Default();
}

void CCListView::OnVScroll(UINT code, int position, HWND)
{
    HandleScroll(false, code, position);
    if (GetSafeHwnd())
        Default();
}

void CCListView::OnSize(UINT type, int cx, int cy)
{
    CGView::OnSize(type, cx, cy);
    if (GetSafeHwnd() && m_doc)
        UpdateScrollBars();
}

// One notch is WHEEL_DELTA and makes three line steps; with Shift held they go sideways. The cast
// to short keeps the sign that tells up from down.
void CCListView::OnMouseWheel(WPARAM wParam, LPARAM)
{
    const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
    const bool sideways = (LOWORD(wParam) & MK_SHIFT) != 0;
    for (int i = 0; i < 3 * std::abs(notches); ++i)
        HandleScroll(sideways, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

void CCListView::ScrollToX(int32_t negated)
{
    const int32_t x = negated > 0 ? 0 : std::min(-negated, m_doc->m_docWidth);
    if (x == m_scrollX)
        return;
    m_scrollX = x;
    InvalidateClientRect(nullptr, true);
    UpdateView();
}

void CCListView::ScrollToY(int32_t negated)
{
    const int32_t y = negated > 0 ? 0 : std::min(-negated, m_doc->m_docHeight);
    if (y == m_scrollY)
        return;
    m_scrollY = y;
    InvalidateClientRect(nullptr, true);
    UpdateView();
}

void CCListView::ScrollToFocusCell()
{
    const CCell* cell = GetCell(m_doc->m_focus);
    if (!cell)
        return;
    RECT visible;
    if (GetCellViewRect(m_doc->m_focus, &visible))
        return;
    // Puts the middle of the cell in the middle of the window: a top of 5000 and a height of 200
    // in a view 2000 high give 5000 - 900 = 4100. HandleScroll takes steps and clamps what falls
    // outside the range.
    const SIZE client = ViewClientSize();
    const int32_t width = ScreenToLogicalX(client.cx), height = ScreenToLogicalY(client.cy);
    HandleScroll(false, SB_THUMBPOSITION, (cell->GetTop() - (height - cell->GetHeight()) / 2) / kScrollStep);
    HandleScroll(true, SB_THUMBPOSITION, (cell->GetLeft() - (width - cell->GetWidth()) / 2) / kScrollStep);
}

int32_t CCListView::GetPageScrollLines() const
{
    return std::min<int32_t>(ViewClientSize().cy / 20, 20);
}
