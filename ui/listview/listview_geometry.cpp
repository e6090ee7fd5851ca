// Document units and client pixels: scale, section strips, page tiles,
// snapping, the extent, the scroll bars, paper and zoom.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/kernel/muldiv.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "ui/listview/listview.h"

void CCListView::SetMetric(int32_t metric)
{
    m_metric = metric >= 0 && metric < 4 ? metric : 1;
    m_stripHeight = MetricStripHeight(m_metric);
}

int32_t CCListView::LogicalToScreenX(int32_t n) const
{
    return MulDiv(n, m_zoomX, UnitsPerInch());
}

int32_t CCListView::LogicalToScreenY(int32_t n) const
{
    return MulDiv(n, m_zoomY, UnitsPerInch());
}

int32_t CCListView::ScreenToLogicalX(int32_t n) const
{
    return m_zoomX ? MulDiv(n, UnitsPerInch(), m_zoomX) : 0;
}

int32_t CCListView::ScreenToLogicalY(int32_t n) const
{
    return m_zoomY ? MulDiv(n, UnitsPerInch(), m_zoomY) : 0;
}

int32_t CCListView::SectionStrips(bool vertical, int32_t position, bool endInclusive) const
{
    const LVSection* sections = vertical ? m_vSections : m_hSections;
    const int32_t count = vertical ? m_vSectionCount : m_hSectionCount;
    int32_t total = 0, strips = 0;
    for (int32_t i = 0; i < count; ++i) {
        total += sections[i].size;
        if (endInclusive ? total >= position : total > position)
            break;
        strips += m_stripHeight;
    }
    return strips;
}

int32_t CCListView::DocToViewX(int32_t x, bool endInclusive) const
{
    return MulDiv(x + SectionStrips(true, x, endInclusive) - m_scrollX, m_zoomX, UnitsPerInch());
}

int32_t CCListView::DocToViewY(int32_t y, bool endInclusive) const
{
    return MulDiv(y + SectionStrips(false, y, endInclusive) - m_scrollY, m_zoomY, UnitsPerInch());
}

int32_t CCListView::ViewToDoc(bool vertical, int32_t client) const
{
    const int32_t zoom = vertical ? m_zoomX : m_zoomY;
    if (!zoom)
        return 0;
    const LVSection* sections = vertical ? m_vSections : m_hSections;
    const int32_t count = vertical ? m_vSectionCount : m_hSectionCount;
    int32_t p = client + MulDiv(vertical ? m_scrollX : m_scrollY, zoom, UnitsPerInch());
    int32_t end = 0, strips = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bandEnd = end + sections[i].sizePixels;
        end = bandEnd + sections[i].stripPixels;
        if (end >= p) {
            if (p > bandEnd)
                p = bandEnd;
            break;
        }
        strips += sections[i].stripPixels;
    }
    return MulDiv(p - strips, UnitsPerInch(), zoom);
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

int32_t CCListView::GetSectionsAt(const RECT& rect) const
{
    auto find = [](const LVSection* sections, int32_t count, int32_t at) {
        int32_t total = 0;
        for (int32_t i = 0; i < count; ++i) {
            total += sections[i].size;
            if (total > at)
                return i;
        }
        return -1;
    };
    const int32_t v = find(m_vSections, m_vSectionCount, rect.left);
    const int32_t h = find(m_hSections, m_hSectionCount, rect.top);
    return static_cast<int32_t>((static_cast<uint32_t>(v) << 16) | (static_cast<uint32_t>(h) & 0xFFFF));
}

int32_t CCListView::SnapToGrid(int32_t v) const
{
    const int32_t g = m_gridStep;
    if (g <= 0)
        return v;
    return g * (v / g) + (v % g > g / 2 ? g : 0);
}

int32_t CCListView::SnapRectToGrid(RECT* rect) const
{
    if (m_gridStep <= 0)
        return 0;
    const int32_t width = SnapToGrid(rect->right - rect->left);
    const int32_t height = SnapToGrid(rect->bottom - rect->top);
    rect->left = SnapToGrid(rect->left);
    rect->top = SnapToGrid(rect->top);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return rect->bottom;
}

SIZE CCListView::GetPrintableSize() const
{
    return SIZE{m_page.pageWidth - m_page.margins[0] - m_page.margins[2],
                m_page.pageHeight - m_page.margins[1] - m_page.margins[3]};
}

SIZE CCListView::GetPrintablePaperSize() const
{
    return SIZE{m_page.paperWidth - m_page.margins[0] - m_page.margins[2],
                m_page.paperHeight - m_page.margins[1] - m_page.margins[3]};
}

// ---- page tiles ----

int32_t CCListView::AddPage(const RECT& rect)
{
    if (m_pageCount == m_pageCapacity) {
        auto** grown = static_cast<CLVPage**>(std::realloc(m_pages, sizeof(CLVPage*) * (m_pageCapacity + 100)));
        if (!grown)
            return -1;
        m_pages = grown;
        m_pageCapacity += 100;
    }
    auto* page = new (std::nothrow) CLVPage;
    if (!page)
        return -1;
    page->m_rect = rect;
    m_pages[m_pageCount] = page;
    return m_pageCount++;
}

bool CCListView::GetPageRect(int32_t page, RECT* out) const
{
    if (page < 0 || page >= m_pageCount)
        return false;
    *out = m_pages[page]->m_rect;
    return true;
}

bool CCListView::GetPageOrigin(int32_t page, POINT* out) const
{
    if (page < 0 || page >= m_pageCount)
        return false;
    *out = POINT{m_pages[page]->m_rect.left, m_pages[page]->m_rect.top};
    return true;
}

bool CCListView::PageIntersectsRect(int32_t page, const RECT& rect) const
{
    if (page < 0 || page >= m_pageCount)
        return false;
    const RECT& r = m_pages[page]->m_rect;
    return r.left <= rect.right && rect.left <= r.right && r.top <= rect.bottom && rect.top <= r.bottom;
}

int32_t CCListView::FindPageAt(POINT p) const
{
    for (int32_t i = 0; i < m_pageCount; ++i) {
        const RECT& r = m_pages[i]->m_rect;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return i;
    }
    return -1;
}

int32_t CCListView::FindOrAddPage(RECT* rect)
{
    const SIZE tile = GetPrintableSize();
    if (tile.cx <= 0 || tile.cy <= 0)
        return -1;
    if (rect->right - rect->left >= tile.cx)
        rect->right = rect->left + tile.cx - 1;
    if (rect->bottom - rect->top >= tile.cy)
        rect->bottom = rect->top + tile.cy - 1;
    // Cells are mostly added in order, onto the newest page: try it first.
    if (m_pageCount > 0) {
        const RECT& last = m_pages[m_pageCount - 1]->m_rect;
        if (rect->left >= last.left && rect->left < last.right && rect->top >= last.top && rect->top < last.bottom)
            return m_pageCount - 1;
    }
    const int32_t found = FindPageAt(POINT{rect->left, rect->top});
    if (found >= 0)
        return found;
    const int32_t column = rect->left / tile.cx, row = rect->top / tile.cy;
    const RECT page{column * tile.cx, row * tile.cy, column * tile.cx + tile.cx, row * tile.cy + tile.cy};
    return AddPage(page);
}

int32_t CCListView::GetPageAbove(int32_t page) const
{
    POINT o;
    return GetPageOrigin(page, &o) ? FindPageAt(POINT{o.x, o.y - 1}) : -1;
}

int32_t CCListView::GetPageLeft(int32_t page) const
{
    POINT o;
    return GetPageOrigin(page, &o) ? FindPageAt(POINT{o.x - 1, o.y}) : -1;
}

int32_t CCListView::GetPageRight(int32_t page) const
{
    POINT o;
    return GetPageOrigin(page, &o) ? FindPageAt(POINT{o.x + GetPrintableSize().cx + 1, o.y}) : -1;
}

int32_t CCListView::GetPageBelow(int32_t page) const
{
    POINT o;
    return GetPageOrigin(page, &o) ? FindPageAt(POINT{o.x, o.y + GetPrintableSize().cy + 1}) : -1;
}

POINT CCListView::GetPageViewOrigin(int32_t page) const
{
    POINT o{0, 0};
    GetPageOrigin(page, &o);
    return DocToViewPoint(o);
}

int32_t CCListView::FindPageAtViewPoint(POINT p) const
{
    return FindPageAt(ViewToDocPoint(p));
}

namespace {

// Clips `r` to the client area; true when something of it remains.
bool ClipToClient(RECT r, SIZE client, RECT* out)
{
    out->left = std::max<int32_t>(r.left, 0);
    out->top = std::max<int32_t>(r.top, 0);
    out->right = std::min<int32_t>(r.right, client.cx);
    out->bottom = std::min<int32_t>(r.bottom, client.cy);
    return out->left < out->right && out->top < out->bottom;
}

}  // namespace

bool CCListView::GetPageViewRect(int32_t page, RECT* out) const
{
    POINT o;
    if (!GetPageOrigin(page, &o))
        return false;
    RECT r{o.x, o.y, o.x + m_page.pageWidth, o.y + m_page.pageHeight};
    DocToViewRect(&r);
    const SIZE client = ViewClientSize();
    ClipToClient(r, client, out);
    const int32_t mx = LogicalToScreenX(m_maxCellWidth), my = LogicalToScreenY(m_maxCellHeight);
    return r.right + mx >= 0 && r.left - mx <= client.cx && r.bottom + my >= 0 && r.top - my <= client.cy;
}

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

// ---- extent and scroll bars ----

void CCListView::UpdateExtents(const RECT& rect)
{
    const SIZE paper = GetPrintablePaperSize();
    m_docWidth = std::max({m_docWidth, static_cast<int32_t>(rect.right), static_cast<int32_t>(paper.cx)});
    m_docHeight = std::max({m_docHeight, static_cast<int32_t>(rect.bottom), static_cast<int32_t>(paper.cy)});
    m_maxCellWidth = std::max<int32_t>(m_maxCellWidth, rect.right - rect.left);
    m_maxCellHeight = std::max<int32_t>(m_maxCellHeight, rect.bottom - rect.top);
}

void CCListView::GrowExtent(bool horizontal, int32_t delta)
{
    (horizontal ? m_docWidth : m_docHeight) += delta;
}

void CCListView::RecalcExtents()
{
    m_docWidth = m_docHeight = m_maxCellWidth = m_maxCellHeight = 0;
    for (int32_t p = 0; p < m_pageCount; ++p) {
        for (int32_t i = 0; i < m_pages[p]->m_count; ++i) {
            RECT r;
            m_pages[p]->m_cells[i].GetRect(&r);
            UpdateExtents(r);
        }
    }
    UpdateScrollBars();
}

void CCListView::UpdateScrollBars()
{
    const SIZE client = ViewClientSize();
    struct Bar {
        int bar;
        int32_t total, visible;
        int32_t* scroll;
        int32_t* maximum;
        int32_t* page;
        uint8_t* shown;
    } bars[2] = {
        {SB_HORZ, m_docWidth + m_vSectionCount * m_stripHeight, m_zoomX ? client.cx * UnitsPerInch() / m_zoomX : 0,
         &m_scrollX, &m_hScrollMax, &m_hScrollPage, &m_hBarShown},
        {SB_VERT, m_docHeight + m_hSectionCount * m_stripHeight, m_zoomY ? client.cy * UnitsPerInch() / m_zoomY : 0,
         &m_scrollY, &m_vScrollMax, &m_vScrollPage, &m_vBarShown},
    };
    for (Bar& b : bars) {
        *b.maximum = b.total - b.visible > 0 ? (b.total + b.visible / 2) / kScrollStep : 0;
        *b.page = b.visible / kScrollStep;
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

void CCListView::ScrollToX(int32_t negated)
{
    const int32_t x = negated > 0 ? 0 : std::min(-negated, m_docWidth);
    if (x == m_scrollX)
        return;
    m_scrollX = x;
    InvalidateClientRect(nullptr, true);
    UpdateView();
}

void CCListView::ScrollToY(int32_t negated)
{
    const int32_t y = negated > 0 ? 0 : std::min(-negated, m_docHeight);
    if (y == m_scrollY)
        return;
    m_scrollY = y;
    InvalidateClientRect(nullptr, true);
    UpdateView();
}

void CCListView::ScrollToFocusCell()
{
    const CCell* cell = GetCell(m_focus);
    if (!cell)
        return;
    RECT visible;
    if (GetCellViewRect(m_focus, &visible))
        return;
    const SIZE client = ViewClientSize();
    const int32_t width = ScreenToLogicalX(client.cx), height = ScreenToLogicalY(client.cy);
    HandleScroll(false, SB_THUMBPOSITION, (cell->GetTop() - (height - cell->GetHeight()) / 2) / kScrollStep);
    HandleScroll(true, SB_THUMBPOSITION, (cell->GetLeft() - (width - cell->GetWidth()) / 2) / kScrollStep);
}

// ---- paper and zoom ----

void CCListView::SetPaperSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    const bool landscape = m_page.orientation != 0;
    m_page.paperWidth = landscape ? height : width;
    m_page.paperHeight = landscape ? width : height;
    UpdateScrollBars();
    const int32_t pair[2] = {width, height};
    SendToRuler(kRulerPaperMessage, pair);
    InvalidateClientRect(nullptr, true);
}

void CCListView::SetPaperType(int32_t type)
{
    m_page.paperType = type;
    if (type >= 0 && type <= 10)
        SetPaperSize(PaperInfo(type).width, PaperInfo(type).height);
    m_page.dmPaper = PaperTypeToDmPaper(type);
    SetModified(true);
}

void CCListView::SetOrientation(bool landscape)
{
    if ((m_page.orientation != 0) != landscape) {
        m_page.orientation = landscape ? 1 : 0;
        std::swap(m_page.paperWidth, m_page.paperHeight);
        RecalcExtents();
    }
    SetModified(true);
}

void CCListView::RecalcSectionPixels()
{
    for (int32_t i = 0; i < kMaxSections; ++i) {
        for (LVSection* s : {&m_vSections[i], &m_hSections[i]}) {
            s->sizePixels = LogicalToScreenX(s->size);
            s->stripPixels = LogicalToScreenX(s->stripHeight);
        }
    }
}

int32_t CCListView::SetZoom(int32_t z)
{
    if (z > 10 && z == m_printScale)
        return z;
    int32_t zoom = z;
    const SIZE paper = GetPrintablePaperSize();
    if (z < 0) {
        int32_t right = 0, bottom = 0;
        auto take = [&](const CCell& cell) {
            right = std::max(right, cell.GetLeft() + cell.GetWidth());
            bottom = std::max(bottom, cell.GetTop() + cell.GetHeight());
        };
        if (z == -1 && m_selCount > 0) {
            for (int32_t i = 0; i < m_selCount; ++i)
                if (const CCell* cell = GetCell(m_selection[i]))
                    take(*cell);
        } else {
            for (int32_t p = 0; p < m_pageCount; ++p)
                for (int32_t i = 0; i < m_pages[p]->m_count; ++i)
                    take(m_pages[p]->m_cells[i]);
        }
        if (right == 0 || bottom == 0) {
            zoom = 100;
        } else if (m_pagesAcross == 0 && m_pagesDown == 0) {
            zoom = std::clamp(static_cast<int32_t>(static_cast<int64_t>(paper.cx) * 100 / right), 10, 1000);
        } else {
            const int32_t a =
                m_pagesAcross ? static_cast<int32_t>(int64_t{m_pagesAcross} * paper.cx * 100 / right) : 100;
            const int32_t b = m_pagesDown ? static_cast<int32_t>(int64_t{m_pagesDown} * paper.cy * 100 / bottom) : 100;
            zoom = std::clamp(std::min(a, b), 10, 100);
        }
    } else if (z < 10) {
        const int32_t w = MulDiv(paper.cx, m_zoomX, UnitsPerInch()) * 100 / std::max(m_printScale, 1);
        if (w <= 0)
            return 0;
        zoom = ViewClientSize().cx * 100 / w;
    }
    for (FontEntry& entry : m_fonts)
        if (entry.font)
            entry.font->SetScale(zoom);
    m_zoomX = m_zoomY = kBasePixelsPerInch * zoom / 100;
    m_printScale = zoom;
    RecalcSectionPixels();
    InvalidateClientRect(nullptr, true);
    return zoom;
}
