// Document units and pixels at the zoom: section strips, snapping, paper,
// page tiles, the extent and the zoom.
#include <algorithm>

#include "platform/kernel/muldiv.h"
#include "ui/listview/document.h"

// Converts between document units and pixels, divides the document into page tiles, and keeps its
// extent, paper and zoom. Section strips take room on the screen but none in document coordinates,
// so DocToScreen adds them and ScreenToDoc takes them out. Tiles have the printable page size and
// are made on demand, when a rectangle's corner falls on no existing one. SetZoom sets the pixels
// per inch and then refreshes the cached section pixels, which ScreenToDoc depends on.
void CLVDocument::SetMetric(int32_t metric)
{
    // Values outside 0 to 3 fall back to 1, so the strip height is looked up only for a known
    // metric.
    m_metric = metric >= 0 && metric < 4 ? metric : 1;
    m_stripHeight = MetricStripHeight(m_metric);
}

// m_zoomX holds pixels per inch at the current zoom. Section strips are not included; DocToScreen
// adds those.
int32_t CLVDocument::LogicalToScreenX(int32_t n) const
{
    return MulDiv(n, m_zoomX, UnitsPerInch());
}

int32_t CLVDocument::LogicalToScreenY(int32_t n) const
{
    return MulDiv(n, m_zoomY, UnitsPerInch());
}

int32_t CLVDocument::ScreenToLogicalX(int32_t n) const
{
    // Zoom is the divisor in this direction, so a zoom of 0 has to be caught.
    return m_zoomX ? MulDiv(n, UnitsPerInch(), m_zoomX) : 0;
}

int32_t CLVDocument::ScreenToLogicalY(int32_t n) const
{
    return m_zoomY ? MulDiv(n, UnitsPerInch(), m_zoomY) : 0;
}

// Adds up the strips of the sections that end before the position. endInclusive decides a position
// exactly on a boundary: with sections of 100 and strips of 10, position 100 gives 0 when
// inclusive and 10 when not. Past the last section all strips count.
int32_t CLVDocument::SectionStrips(bool vertical, int32_t position, bool endInclusive) const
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

// scroll is in document units and is taken off before scaling, so position 100 behind one strip of
// 10 with scroll 50 is scaled from 60.
int32_t CLVDocument::DocToScreen(bool vertical, int32_t position, int32_t scroll, bool endInclusive) const
{
    return MulDiv(position + SectionStrips(vertical, position, endInclusive) - scroll, vertical ? m_zoomX : m_zoomY,
                  UnitsPerInch());
}

// Walks the sections in pixels, using the cached sizes, and converts to document units only at the
// end. scroll is in document units here too.
int32_t CLVDocument::ScreenToDoc(bool vertical, int32_t pixels, int32_t scroll) const
{
    const int32_t zoom = vertical ? m_zoomX : m_zoomY;
    if (!zoom)
        return 0;
    const LVSection* sections = vertical ? m_vSections : m_hSections;
    const int32_t count = vertical ? m_vSectionCount : m_hSectionCount;
    int32_t p = pixels + MulDiv(scroll, zoom, UnitsPerInch());
    int32_t end = 0, strips = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bandEnd = end + sections[i].sizePixels;
        end = bandEnd + sections[i].stripPixels;
        if (end >= p) {
            // A point on a strip has no document position of its own and is pulled back to the end
            // of its section. With 100 pixels of section and 10 of strip, 105 becomes 100, while
            // 130 lies in the next section and becomes 120.
            if (p > bandEnd)
                p = bandEnd;
            break;
        }
        strips += sections[i].stripPixels;
    }
    return MulDiv(p - strips, UnitsPerInch(), zoom);
}

// Only the top-left corner counts. A corner exactly on a boundary belongs to the next section, and
// one past the last section gives -1.
int32_t CLVDocument::GetSectionsAt(const RECT& rect) const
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
    // Vertical section in the high half, horizontal in the low: 1 and 2 give 0x00010002. The mask
    // keeps a horizontal -1 from overwriting the high half; it shows as 0xFFFF.
    return static_cast<int32_t>((static_cast<uint32_t>(v) << 16) | (static_cast<uint32_t>(h) & 0xFFFF));
}

int32_t CLVDocument::SnapToGrid(int32_t v) const
{
    const int32_t g = m_gridStep;
    if (g <= 0)
        return v;
    // Rounds to the nearest multiple, with the halfway point going down: for a step of 10, 15
    // becomes 10 and 16 becomes 20.
    return g * (v / g) + (v % g > g / 2 ? g : 0);
}

// Size and position are snapped separately, so cells of equal size stay equal wherever they lie.
// With a step of 10, 14 to 36 becomes 10 to 30; snapping the right edge alone would give 40.
// Returns the new bottom, or 0 when there is no grid.
int32_t CLVDocument::SnapRectToGrid(RECT* rect) const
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

// This is the tile size. GetPrintablePaperSize starts from the paper fields instead and serves the
// extent and the zoom.
SIZE CLVDocument::GetPrintableSize() const
{
    return SIZE{m_page.pageWidth - m_page.margins[0] - m_page.margins[2],
                m_page.pageHeight - m_page.margins[1] - m_page.margins[3]};
}

SIZE CLVDocument::GetPrintablePaperSize() const
{
    return SIZE{m_page.paperWidth - m_page.margins[0] - m_page.margins[2],
                m_page.paperHeight - m_page.margins[1] - m_page.margins[3]};
}

// ---- page tiles ----

int32_t CLVDocument::AddPage(const RECT& rect)
{
    auto page = std::make_unique<CLVPage>();
    page->m_rect = rect;
    m_pages.push_back(std::move(page));
    // The index must learn the tile under its number in m_pages, because FindPageAt searches only
    // the index.
    m_pageIndex.Add(GetPageCount() - 1, rect);
    return GetPageCount() - 1;
}

bool CLVDocument::GetPageRect(int32_t page, RECT* out) const
{
    const CLVPage* p = GetPage(page);
    if (!p)
        return false;
    *out = p->m_rect;
    return true;
}

bool CLVDocument::GetPageOrigin(int32_t page, POINT* out) const
{
    const CLVPage* p = GetPage(page);
    if (!p)
        return false;
    *out = POINT{p->m_rect.left, p->m_rect.top};
    return true;
}

// Edges count as meeting, so an area that only touches a tile includes it.
bool CLVDocument::PageIntersectsRect(int32_t page, const RECT& rect) const
{
    const CLVPage* p = GetPage(page);
    if (!p)
        return false;
    const RECT& r = p->m_rect;
    return r.left <= rect.right && rect.left <= r.right && r.top <= rect.bottom && rect.top <= r.bottom;
}

void CLVDocument::PagesMeeting(const RECT& area, std::vector<int32_t>* out) const
{
    if (!m_pageIndex.Candidates(area, out)) {
        // The area spans more of the grid than there are pages.
        out->resize(m_pages.size());
        for (size_t i = 0; i < out->size(); ++i)
            (*out)[i] = static_cast<int32_t>(i);
    }
    const auto misses = [&](int32_t page) { return !PageIntersectsRect(page, area); };
    out->erase(std::remove_if(out->begin(), out->end(), misses), out->end());
}

int32_t CLVDocument::FindPageAt(POINT p) const
{
    return m_pageIndex.FindAt(p, [&](int32_t page) -> const RECT& { return m_pages[size_t(page)]->m_rect; });
}

// Trims the caller's rectangle to less than one tile, then returns the page under its top-left
// corner, adding one if needed. Gives -1, with the rectangle untouched, when the margins leave no
// printable area.
int32_t CLVDocument::FindOrAddPage(RECT* rect)
{
    const SIZE tile = GetPrintableSize();
    if (tile.cx <= 0 || tile.cy <= 0)
        return -1;
    // With a tile 500 wide, a width of 600 ends at left + 499. Only the size is limited; the
    // rectangle may still reach over the tile's edge.
    if (rect->right - rect->left >= tile.cx)
        rect->right = rect->left + tile.cx - 1;
    if (rect->bottom - rect->top >= tile.cy)
        rect->bottom = rect->top + tile.cy - 1;
    // Cells are mostly added in order, onto the newest page: try it first.
    if (!m_pages.empty()) {
        const RECT& last = m_pages.back()->m_rect;
        // Right and bottom are excluded, so a corner on a shared edge belongs to the following
        // tile.
        if (rect->left >= last.left && rect->left < last.right && rect->top >= last.top && rect->top < last.bottom)
            return GetPageCount() - 1;
    }
    const int32_t found = FindPageAt(POINT{rect->left, rect->top});
    if (found >= 0)
        return found;
    // Tiles line up on multiples of their size: with a width of 500, left 1250 gives column 2 and
    // a page from 1000 to 1500.
    const int32_t column = rect->left / tile.cx, row = rect->top / tile.cy;
    const RECT page{column * tile.cx, row * tile.cy, column * tile.cx + tile.cx, row * tile.cy + tile.cy};
    return AddPage(page);
}

int32_t CLVDocument::GetPageAbove(int32_t page) const
{
    POINT o;
    return GetPageOrigin(page, &o) ? FindPageAt(POINT{o.x, o.y - 1}) : -1;
}

int32_t CLVDocument::GetPageLeft(int32_t page) const
{
    POINT o;
    return GetPageOrigin(page, &o) ? FindPageAt(POINT{o.x - 1, o.y}) : -1;
}

// Looks just past the tile's far edge, at 501 for a tile 500 wide starting at 0. An unknown page
// gives -1.
int32_t CLVDocument::GetPageRight(int32_t page) const
{
    POINT o;
    return GetPageOrigin(page, &o) ? FindPageAt(POINT{o.x + GetPrintableSize().cx + 1, o.y}) : -1;
}

int32_t CLVDocument::GetPageBelow(int32_t page) const
{
    POINT o;
    return GetPageOrigin(page, &o) ? FindPageAt(POINT{o.x, o.y + GetPrintableSize().cy + 1}) : -1;
}

// ---- extent ----

void CLVDocument::UpdateExtents(const RECT& rect)
{
    // The maxima only grow here; shrinking takes RecalcExtents. The printable paper is the least
    // extent unless the layout is embedded.
    const SIZE paper = m_embeddedLayout ? SIZE{0, 0} : GetPrintablePaperSize();
    m_docWidth = std::max({m_docWidth, static_cast<int32_t>(rect.right), static_cast<int32_t>(paper.cx)});
    m_docHeight = std::max({m_docHeight, static_cast<int32_t>(rect.bottom), static_cast<int32_t>(paper.cy)});
    m_maxCellWidth = std::max<int32_t>(m_maxCellWidth, rect.right - rect.left);
    m_maxCellHeight = std::max<int32_t>(m_maxCellHeight, rect.bottom - rect.top);
}

void CLVDocument::GrowExtent(bool horizontal, int32_t delta)
{
    (horizontal ? m_docWidth : m_docHeight) += delta;
}

void CLVDocument::RecalcExtents()
{
    // Has to start from zero, because UpdateExtents never lowers a value.
    m_docWidth = m_docHeight = m_maxCellWidth = m_maxCellHeight = 0;
    for (const auto& page : m_pages) {
        for (int32_t i = 0; i < page->m_count; ++i) {
            RECT r;
            page->m_cells[i].GetRect(&r);
            UpdateExtents(r);
        }
    }
    View().UpdateScrollBars();
}

// ---- paper and zoom ----

void CLVDocument::SetPaperSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    // Width and height are expected upright and swapped for landscape: 210 by 297 is stored as 297
    // by 210. The view is told the upright size.
    const bool landscape = m_page.orientation != 0;
    m_page.paperWidth = landscape ? height : width;
    m_page.paperHeight = landscape ? width : height;
    View().UpdateScrollBars();
    View().PaperChanged(width, height);
}

void CLVDocument::SetPaperType(int32_t type)
{
    m_page.paperType = type;
    // Only types 0 to 10 are looked up for a size; others keep the present paper size.
    if (type >= 0 && type <= 10)
        SetPaperSize(PaperInfo(type).width, PaperInfo(type).height);
    m_page.dmPaper = PaperTypeToDmPaper(type);
    SetModified(true);
}

void CLVDocument::SetOrientation(bool landscape)
{
    // Swapping only on a real change keeps a repeated call from turning the paper back.
    if ((m_page.orientation != 0) != landscape) {
        m_page.orientation = landscape ? 1 : 0;
        std::swap(m_page.paperWidth, m_page.paperHeight);
        RecalcExtents();
    }
    SetModified(true);
}

// Horizontal sections go through the X conversion as well, which holds because SetZoom keeps both
// zooms equal.
void CLVDocument::RecalcSectionPixels()
{
    for (int32_t i = 0; i < kMaxSections; ++i) {
        for (LVSection* s : {&m_vSections[i], &m_hSections[i]}) {
            s->sizePixels = LogicalToScreenX(s->size);
            s->stripPixels = LogicalToScreenX(s->stripHeight);
        }
    }
}

// From 10 up, z is a percentage. 0 to 9 fits the paper width to the view, -1 fits the selection,
// and other negative values fit all cells; -1 with nothing selected does the same. Returns the
// zoom applied.
int32_t CLVDocument::SetZoom(int32_t z)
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
                if (const CCell* cell = GetCell(GetSelected(i)))
                    take(*cell);
        } else {
            for (const auto& page : m_pages)
                for (int32_t i = 0; i < page->m_count; ++i)
                    take(page->m_cells[i]);
        }
        // Nothing with a size to fit: use 100 and avoid dividing by zero below.
        if (right == 0 || bottom == 0) {
            zoom = 100;
        } else if (m_pagesAcross == 0 && m_pagesDown == 0) {
            zoom = std::clamp(static_cast<int32_t>(static_cast<int64_t>(paper.cx) * 100 / right), 10, 1000);
        } else {
            // The tighter direction wins, and a direction without a page limit counts as 100. One
            // page across, paper 8000 and cells to 10000 give 80; if the other direction gives 50,
            // the zoom is 50. This mode never enlarges.
            const int32_t a =
                m_pagesAcross ? static_cast<int32_t>(int64_t{m_pagesAcross} * paper.cx * 100 / right) : 100;
            const int32_t b = m_pagesDown ? static_cast<int32_t>(int64_t{m_pagesDown} * paper.cy * 100 / bottom) : 100;
            zoom = std::clamp(std::min(a, b), 10, 100);
        }
    } else if (z < 10) {
        // Scales the paper's present pixel width back to 100 percent: 400 pixels at zoom 50 make
        // 800, so a 1200 pixel view gives 150. This needs m_zoomX and m_printScale to belong to
        // the same zoom, so both are changed together below.
        const int32_t w = MulDiv(paper.cx, m_zoomX, UnitsPerInch()) * 100 / std::max(m_printScale, 1);
        if (w <= 0)
            return 0;
        zoom = View().ViewClientSize().cx * 100 / w;
    }
    for (FontEntry& entry : m_fonts)
        if (entry.font)
            entry.font->SetScale(zoom);
    m_zoomX = m_zoomY = kBasePixelsPerInch * zoom / 100;
    m_printScale = zoom;
    // Has to follow the new m_zoomX, from which the section pixels are computed.
    RecalcSectionPixels();
    View().InvalidateClientRect(nullptr, true);
    return zoom;
}
