// Measuring nodes, the scroll layout, bringing rows and columns into view,
// and painting the header, rows, tree lines, buttons, mark boxes, images,
// texts, borders and highlights into one off-screen picture.
#include <algorithm>
#include <cstring>

#include "forms/tree/treectrl.h"
#include "platform/window/scrollinfo.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/gdiutil.h"

namespace {

// Stands in for "no width limit": measuring text in an automatic column, clipping tree lines in an
// automatic first column, and scrolling to such a column all use it in place of a real width.
constexpr int32_t kUnbounded = 65535;

// A screen DC and the font last made on it: measuring many nodes of one
// font makes the font once.
struct MeasureDC {
    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previous = nullptr;
    LOGFONTA made{};

    // A memory DC compatible with the screen needs no window, so nodes can be measured before the
    // control has one.
    MeasureDC() { dc = CreateCompatibleDC(nullptr); }
    ~MeasureDC()
    {
        Release();
        if (dc)
            DeleteDC(dc);
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    void Release()
    {
        // The old font goes back into the DC before the delete, because GDI does not free a font
        // that is still selected.
        if (font) {
            SelectObject(dc, previous);
            DeleteObject(font);
            font = nullptr;
        }
    }
    void Use(const LOGFONTA& logFont)
    {
        // Compares the whole LOGFONTA byte by byte, including what follows the end of the face
        // name. A difference there costs one extra font creation and cannot give a wrong
        // measurement.
        if (font && memcmp(&made, &logFont, sizeof made) == 0)
            return;
        Release();
        made = logFont;
        font = CreateFontIndirectA(&logFont);
        previous = SelectObject(dc, font);
    }
};

// Kept for the life of the process. Its construction makes the platform's
// first DC, so the platform's objects are older and outlive it at exit.
MeasureDC& Measurer()
{
    static MeasureDC instance;
    return instance;
}

// Sides are 0 left, 1 right, 2 top, 3 bottom. A missing border is -1, not 0, and the callers add
// that value as it is: two absent sides take 2 pixels off the cell, while a width of 0 is a real
// border, painted one pixel wide.
int32_t BorderOf(const CTreeFormat& f, int side)
{
    return f.borders ? f.borders->width[side] : -1;
}

// Alignments 0, 3 and 4 centre the text horizontally. The others set it left or right next to the
// image, so an image there needs a 3 pixel gap in the cell width.
bool AlignedBeside(int32_t alignment)
{
    return alignment != 0 && alignment != 3 && alignment != 4;
}

}  // namespace

// Measures each cell, then stores the node's row height and width. With layoutCells it also places
// the text rectangles; without it both rectangles of each cell are cleared. The result is true
// only when the row height changed, which tells the caller that the tops of later rows are out of
// date. A locked node is left alone unless force is set, and that also returns false.
bool CTreeNode::RecalcExtent(bool force, bool layoutCells)
{
    if (!m_tree || (m_extentLocked && !force))
        return false;
    CTreeCtrl* tree = m_tree;
    const int32_t columns = ColumnCount();
    std::vector<int32_t> cellWidths(static_cast<size_t>(columns), 0);
    int32_t maxHeight = 0;
    int32_t width = 0;
    MeasureDC& m = Measurer();
    for (int32_t c = 0; c < columns; ++c) {
        CTreeFormat f = EffectiveFormat(c);
        CTreeNodeItem* item = GetColumnItem(c);
        if (!layoutCells) {
            item->textRect = RECT{};
            item->imageRect = RECT{};
        }
        const int32_t columnWidth = tree->GetColumnWidth(c);
        // A column of width 0 is measured without a limit too, but its cell still counts as 0 wide
        // below; only -1 takes the width of its content.
        const int32_t limit = columnWidth <= 0 ? kUnbounded : columnWidth;
        const bool wordBreak = (f.textFormat & DT_WORDBREAK) != 0;
        RECT r{0, 0, limit, 0};
        // An empty cell is measured as one letter, so a row without any text still gets the height
        // of a line in its font.
        const char* text = item->text.IsEmpty() ? "A" : item->text.GetText();
        int32_t tw = 0;
        int32_t th = 0;
        if (m.dc && f.font) {
            m.Use(f.font->m_logFont);
            // With word breaking DrawText keeps the width limit and grows the rectangle downwards;
            // on a single line it changes the right edge instead. That is why the rectangle starts
            // at the column's limit with height 0 and is built anew for each cell.
            const UINT flags = static_cast<UINT>(f.textFormat) | DT_CALCRECT | (wordBreak ? 0u : DT_SINGLELINE);
            if (DrawTextA(m.dc, text, -1, &r, flags)) {
                tw = r.right - r.left;
                th = r.bottom - r.top;
            }
        }
        item->textWidth = tw;
        item->textHeight = th;
        int32_t cw = tw;
        int32_t ch = th;
        // The room reserved is the tree's nominal image size, not the size of the image that
        // painting later picks.
        const bool image = item->images && item->images->Any() && tree->m_imageWidth > 0 && tree->m_imageHeight > 0;
        if (image) {
            cw = tw + tree->m_imageWidth + (AlignedBeside(f.alignment) ? 3 : 0);
            // Up to alignment 2 image and text share the height, so the taller one counts. From 3
            // on the heights are added: text 13 and image 17 give 30 instead of 17.
            ch = f.alignment <= 2 ? std::max(th, tree->m_imageHeight) : th + tree->m_imageHeight;
        }
        // Automatic columns take content, borders and 6 pixels of padding: text 20 wide without
        // borders gives 20 - 1 - 1 + 6 = 24. Other columns keep their set width however long the
        // text is.
        const int32_t cellWidth = columnWidth == -1 ? cw + BorderOf(f, 0) + BorderOf(f, 1) + 6 : columnWidth;
        const int32_t cellHeight = ch + BorderOf(f, 2) + BorderOf(f, 3) + 4;
        cellWidths[static_cast<size_t>(c)] = cellWidth;
        maxHeight = std::max(maxHeight, cellHeight);
        width += cellWidth;
    }
    const int32_t before = GetRowHeight();
    // Rounds down to even and adds 2, so row heights are always even. Text 13 high without borders
    // gives a cell of 13 - 1 - 1 + 4 = 15, and a row of 14 + 2 = 16. This must be stored before
    // the cell layout below, which reads it back for the bottom of the text rectangles.
    SetRowHeight((maxHeight & ~1) + 2);
    m_width = width;
    // Only nodes that have a row take part in the widest-row figure the horizontal scroll range is
    // built from.
    if (m_row >= 0)
        tree->NoteRowWidth(this);
    if (layoutCells) {
        const int32_t offset0 = tree->FirstCellOffset(GetDepth());
        int32_t x = 0;
        for (int32_t c = 0; c < columns; ++c) {
            int32_t cellWidth = cellWidths[static_cast<size_t>(c)];
            int32_t left = x;
            x += cellWidth;
            if (c == 0) {
                // An auto-width first column measured its content without
                // the offset: the cell starts after it at its full width,
                // as painting places it.
                const bool autoWidth = tree->GetColumnWidth(0) == -1;
                // A fixed first column no wider than the indent has no room for content, and its
                // text rectangle is left as it was. With indent 15, depth 2 and mark boxes the
                // offset is 30 + 7 + 16 = 53: a 50 wide column is skipped, a 100 wide one keeps 47
                // for its cell. PaintRow applies the same test, so change both together.
                if (cellWidth <= offset0 && !autoWidth)
                    continue;
                left += offset0;
                if (!autoWidth)
                    cellWidth -= offset0;
            }
            CTreeNodeItem* item = GetColumnItem(c);
            const int32_t alignment = EffectiveFormat(c).alignment;
            const bool image = item->images && item->images->Any() && tree->m_imageWidth > 0;
            int32_t offset = 0;
            switch (alignment) {
            case 1:
            case 5:
            // The 6 is a gap of 3 on each side of the image; with the default width of 17 the text
            // starts 23 pixels into the cell.
            case 6: offset = image ? tree->m_imageWidth + 6 : 3; break;
            case 2:
            case 7:
            case 8: offset = image ? cellWidth - item->textWidth - 6 : cellWidth - item->textWidth; break;
            case 0:
            case 3:
            case 4: offset = (cellWidth - item->textWidth) / 2; break;
            default: break;
            }
            // Relative to the row's own top left corner, without margin, header or scroll
            // position, so scrolling does not make it stale.
            item->textRect = RECT{left + offset, 2, left + cellWidth - 2, GetRowHeight() - 2};
        }
    }
    return GetRowHeight() != before;
}

// Where the first cell's content starts, measured from the row's left edge. With indent 15, depth
// 1 gives 22, past the button that spans 7 to 18; mark boxes move it on to 38.
int32_t CTreeCtrl::FirstCellOffset(int32_t depth) const
{
    return m_indent * depth + 7 + (m_mark ? kMarkSize : 0);
}

// The x at which tree lines, buttons and mark boxes must stop so that they do not run into the
// second column. An automatic first column, or a tree without columns, sets no such limit.
int32_t CTreeCtrl::FirstColumnLimit() const
{
    const int32_t w = GetColumnWidth(0);
    return GetColumnCount() == 0 || w == -1 ? kUnbounded : w;
}

// With fixed columns only, each row has the same width, their sum. Otherwise it depends on the
// node: an automatic first column with 60 of content beside a fixed one of 80 measures 140, and at
// depth 2 with indent 15 and no marks the row is 140 + 37 = 177 wide.
int32_t CTreeCtrl::RowWidth(const CTreeNode* node) const
{
    // The node's measured width already counts the fixed columns at their
    // widths; an automatic first column also spans the indent before it.
    int32_t fixed = 0;
    bool automatic = false;
    for (int32_t c = 0; c < GetColumnCount(); ++c) {
        const int32_t w = GetColumnWidth(c);
        automatic = automatic || w == -1;
        fixed += w == -1 ? 0 : w;
    }
    if (!automatic)
        return fixed;
    const bool header = node == &m_header;
    return node->GetWidth() + (GetColumnWidth(0) == -1 ? FirstCellOffset(header ? 0 : node->GetDepth()) : 0);
}

void CTreeCtrl::NoteRowWidth(const CTreeNode* node)
{
    // The maximum can only grow here. When a wide row shrinks or goes away, the dirty flag has to
    // be set instead; while it is set, nothing is noted, because RecalcLayout scans all rows again
    // anyway.
    if (!m_maxRowWidthDirty)
        m_maxRowWidth = std::max(m_maxRowWidth, RowWidth(node));
}

// A live window always wins over the size set for tests. With neither, the size is 0 rather than
// the -1 that marks it as unset.
int32_t CTreeCtrl::ClientWidth() const
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        RECT r{};
        GetClientRect(&r);
        return r.right - r.left;
    }
    return m_testWidth < 0 ? 0 : m_testWidth;
}

int32_t CTreeCtrl::ClientHeight() const
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        RECT r{};
        GetClientRect(&r);
        return r.bottom - r.top;
    }
    return m_testHeight < 0 ? 0 : m_testHeight;
}

void CTreeCtrl::SetClientSizeForTest(int32_t width, int32_t height)
{
    m_testWidth = width;
    m_testHeight = height;
    RecalcLayout();
}

void CTreeCtrl::SetScrollStep(bool vertical, int32_t step)
{
    (vertical ? m_vertStep : m_horzStep) = step;
}

void CTreeCtrl::LockScrollBars(bool lock)
{
    m_scrollBarsLocked = lock;
    if (!lock)
        RecalcLayout();
}

// Works out content size and scroll steps from the shown rows, then shows, hides and sets both
// scroll bars. m_rows must not be empty: row 0 is a placeholder that is neither measured nor
// painted, but the code below takes the last element without a test.
void CTreeCtrl::RecalcLayout()
{
    // Showing or hiding a bar changes the client area, and Windows then sends a size message in
    // the middle of this function. The flag makes a nested call return at once, so every way out
    // below has to clear it.
    if (m_inLayout)
        return;
    m_inLayout = true;
    if (m_maxRowWidthDirty) {
        m_maxRowWidth = 0;
        for (size_t i = 1; i < m_rows.size(); ++i)
            m_maxRowWidth = std::max(m_maxRowWidth, RowWidth(m_rows[i].node));
        m_maxRowWidthDirty = false;
    }
    m_contentWidth = m_maxRowWidth;
    if (m_headerHeight > 0)
        m_contentWidth = std::max(m_contentWidth, RowWidth(&m_header));
    const CTreeRow& last = m_rows.back();
    // Tops are running sums, so the last row's top plus its height is the height of all rows. With
    // nothing but row 0 it is 0.
    const int32_t bottom = m_rows.size() > 1 ? last.top + last.node->GetRowHeight() : 0;
    m_contentHeight = m_headerHeight + bottom;
    // The vertical step is about the average row height, with row 0 counted in the divisor: nine
    // rows of 18 give 162 / 10 = 16. It is never less than 1.
    m_vertStep = std::max(1, bottom / std::max<int32_t>(1, static_cast<int32_t>(m_rows.size())));
    m_horzStep = 10;
    if (m_scrollBarsLocked) {
        m_inLayout = false;
        return;
    }
    const int32_t cw = ClientWidth();
    const int32_t ch = ClientHeight();
    const int32_t barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int32_t barHeight = GetSystemMetrics(SM_CYHSCROLL);
    const bool hadWindow = m_hWnd && IsWindow(m_hWnd);
    // The bar is hidden only when the content fits with a bar's width and both 5 pixel margins to
    // spare. With a 17 pixel bar and content of 300 the client area must be wider than 327. Hiding
    // also returns the scroll position to 0, or the picture would stay shifted with no bar to move
    // it back.
    if (m_contentWidth + barWidth + 10 < cw) {
        const bool moved = m_scrollX != 0;
        m_scrollX = 0;
        m_horzBarShown = false;
        if (hadWindow)
            ShowScrollBar(SB_HORZ, FALSE);
        if (moved)
            Redraw();
    } else {
        m_horzRange = m_contentWidth + barWidth + 10;
        // The horizontal bar is settled first, so this uses the vertical bar's state from the
        // previous layout, while the vertical page below sees the fresh horizontal state. With a
        // client width of 200 and a 17 pixel bar the page is 190 when the vertical bar was shown,
        // else 173.
        m_horzPage = cw - 10 - (m_vertBarShown ? 0 : barWidth);
        m_horzBarShown = true;
        if (hadWindow) {
            SCROLLINFO si{sizeof(SCROLLINFO),
                          SIF_RANGE | SIF_PAGE | SIF_POS,
                          0,
                          m_horzRange,
                          static_cast<UINT>(std::max(0, m_horzPage)),
                          m_scrollX,
                          0};
            SetScrollInfo(SB_HORZ, &si, TRUE);
            ShowScrollBar(SB_HORZ, TRUE);
            // Windows limits the position to the new range and page. Reading it back keeps the
            // painted offset equal to the bar after the content shrank or the window grew.
            m_scrollX = GetScrollPos(SB_HORZ);
        }
    }
    if (m_contentHeight + 10 < ch) {
        const bool moved = m_scrollY != 0;
        m_scrollY = 0;
        m_vertBarShown = false;
        if (hadWindow)
            ShowScrollBar(SB_VERT, FALSE);
        if (moved)
            Redraw();
    } else {
        m_vertRange = m_contentHeight + 10;
        // The header does not scroll vertically, so its height is not part of the page.
        m_vertPage = ch - m_headerHeight - 10 - (m_horzBarShown ? 0 : barHeight);
        m_vertBarShown = true;
        if (hadWindow) {
            SCROLLINFO si{sizeof(SCROLLINFO),
                          SIF_RANGE | SIF_PAGE | SIF_POS,
                          0,
                          m_vertRange,
                          static_cast<UINT>(std::max(0, m_vertPage)),
                          m_scrollY,
                          0};
            SetScrollInfo(SB_VERT, &si, TRUE);
            ShowScrollBar(SB_VERT, TRUE);
            m_scrollY = GetScrollPos(SB_VERT);
        }
    }
    m_inLayout = false;
}

namespace {

// Turns a scroll bar code into a new position. Codes not listed, such as the end of scrolling,
// keep the current one.
int32_t ScrollTarget(UINT code, int32_t current, int32_t step, int32_t page, int32_t range, int32_t position)
{
    int32_t target = current;
    switch (code) {
    case SB_LINEUP: target -= step; break;
    case SB_LINEDOWN: target += step; break;
    case SB_PAGEUP: target -= page; break;
    case SB_PAGEDOWN: target += page; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = range; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: target = position; break;
    default: break;
    }
    // The same upper limit Windows uses for a bar: range 327 and page 190 allow positions up to
    // 138. SB_BOTTOM relies on this, as it asks for the whole range. The lower limit has to come
    // last: a page larger than the range makes the upper one negative, and the result must then be
    // 0.
    target = std::min(target, range - page + 1);
    return std::max(0, target);
}

}  // namespace

void CTreeCtrl::ScrollVertical(UINT code, int32_t position)
{
    const int32_t target = ScrollTarget(code, m_scrollY, m_vertStep, m_vertPage, m_vertRange, position);
    m_scrollY = std::min(target, m_contentHeight);
    if (m_hWnd && IsWindow(m_hWnd))
        SetScrollPos(SB_VERT, m_scrollY, TRUE);
    Redraw();
}

void CTreeCtrl::ScrollHorizontal(UINT code, int32_t position)
{
    const int32_t target = ScrollTarget(code, m_scrollX, m_horzStep, m_horzPage, m_horzRange, position);
    const int32_t step = std::max(1, m_horzStep);
    // Horizontal positions are rounded down to a multiple of the step, so 137 becomes 130 at step
    // 10. The step is raised to at least 1 first, because SetScrollStep accepts 0 and this divides
    // by it.
    m_scrollX = std::min(target, m_contentWidth) / step * step;
    if (m_hWnd && IsWindow(m_hWnd))
        SetScrollPos(SB_HORZ, m_scrollX, TRUE);
    Redraw();
}

void CTreeCtrl::OnVScroll(UINT code, int position, HWND)
{
    ScrollVertical(code, position);
}

void CTreeCtrl::OnHScroll(UINT code, int position, HWND)
{
    ScrollHorizontal(code, position);
}

// Gives the row in content coordinates: margin and header are included, the scroll position is
// not, so callers that paint or compare with the window must subtract it. It fails for null, for
// row 0 and for nodes that are not shown, and many callers use that as their only test.
bool CTreeCtrl::GetRowRect(CTreeNode* node, RECT* out) const
{
    if (!node || node->GetRow() < 1 || !out)
        return false;
    const CTreeRow& row = m_rows[static_cast<size_t>(node->GetRow())];
    // The 12 is the 5 pixel margin plus the 7 that FirstCellOffset adds; the mark box is not
    // skipped, so it lies inside the rectangle.
    out->left = m_indent * node->GetDepth() + 12;
    out->top = m_headerHeight + row.top + kMargin;
    out->right = RowWidth(node) + kMargin;
    out->bottom = out->top + node->GetRowHeight();
    return true;
}

int32_t CTreeCtrl::IsNodeVisible(CTreeNode* node) const
{
    RECT r{};
    if (!GetRowRect(node, &r))
        return 0;
    // The visible band in the same content coordinates: below the header and inside the margins.
    const int32_t bandTop = m_scrollY + m_headerHeight + kMargin;
    const int32_t bandBottom = m_scrollY + ClientHeight() - kMargin;
    if (r.top >= bandTop && r.bottom <= bandBottom)
        return 1;
    if (r.top >= bandTop && r.top < bandBottom)
        return 2;
    if (r.bottom > bandTop && r.bottom <= bandBottom)
        return 2;
    return 0;
}

void CTreeCtrl::EnsureNodeVisible(CTreeNode* node, int32_t mode)
{
    RECT r{};
    if (!GetRowRect(node, &r))
        return;
    const int32_t bandTop = m_scrollY + m_headerHeight + kMargin;
    const int32_t bandBottom = m_scrollY + ClientHeight() - kMargin;
    if (r.top >= bandTop && r.bottom <= bandBottom)
        return;
    int32_t target;
    // A row whose top is in view but whose bottom is cut moves up by just the missing part,
    // whatever the mode. With client height 200 and no scrolling the band ends at 195, so a row
    // from 185 to 203 scrolls by 8. Otherwise mode 4 puts the row at the top, 8 at the bottom, and
    // any other near the middle.
    if (r.top >= bandTop && r.top < bandBottom)
        target = m_scrollY + (r.bottom - bandBottom);
    else if (mode == 4)
        target = r.top - m_headerHeight - kMargin;
    else if (mode == 8)
        target = r.bottom - ClientHeight() + kMargin;
    else
        target = r.top - m_headerHeight - kMargin - ClientHeight() / 2;
    // Goes through the thumb code so that the usual limits, the bar and the redraw apply here as
    // well.
    ScrollVertical(SB_THUMBPOSITION, std::max(0, target));
}

void CTreeCtrl::EnsureColumnVisible(int32_t column, int32_t mode)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    int32_t left = kMargin;
    for (int32_t c = 0; c < column; ++c) {
        const int32_t w = GetColumnWidth(c);
        // An automatic first column has no width of its own to use here, so it counts as
        // practically endless: columns after it lie far to the right. Other automatic columns
        // count as 0.
        left += w == -1 ? (c == 0 ? kUnbounded : 0) : w;
    }
    int32_t width = GetColumnWidth(column);
    if (width == -1)
        width = column == 0 ? kUnbounded : 0;
    const int32_t bandLeft = m_scrollX + kMargin;
    const int32_t bandRight = m_scrollX + ClientWidth() - kMargin;
    const int32_t right = left + width;
    if (left >= bandLeft && right <= bandRight)
        return;
    int32_t target;
    // A column cut off at the right that would fit moves in by the missing part. Columns 100, 80
    // and 120 in a client width of 250 put the third at 185 to 305; the band ends at 245, so the
    // target is 60. A column wider than the window is shown from its left edge in every mode.
    if (left >= bandLeft && left < bandRight && width <= ClientWidth())
        target = m_scrollX + (right - bandRight);
    else if (mode == 1 || width > ClientWidth())
        target = left - kMargin;
    else if (mode == 2)
        target = right - ClientWidth() + kMargin;
    else
        target = left - (ClientWidth() - width) / 2;
    ScrollHorizontal(SB_THUMBPOSITION, std::max(0, target));
}

// Weakens highlights on darker backgrounds, judged by the sum of the three colour parts. White
// (765) keeps the alpha; RGB(245, 245, 245) sums to 735 and turns 40 into 20; anything below 721
// gets a fixed 10, whatever was asked for.
int32_t CTreeCtrl::HighlightAlpha(int32_t alpha) const
{
    const COLORREF back = m_colors.GetColor(1);
    const int32_t sum = GetRValue(back) + GetGValue(back) + GetBValue(back);
    if (sum >= 751)
        return alpha;
    if (sum >= 721)
        return std::max(0, alpha - 20);
    return 10;
}

// ---- painting ---------------------------------------------------------------

namespace {

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    // Right and bottom are exclusive. Callers pass computed edges without checking them, so an
    // empty or inverted box from a narrow column must draw nothing.
    if (right <= left || bottom <= top)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A dotted line: one pixel every second pixel.
void DottedVertical(HDC dc, int x, int top, int bottom, COLORREF colour)
{
    // Dots sit on even coordinates of the picture, not at a distance from the line's start: a line
    // from 17 begins at 18. Pieces drawn row by row therefore join without a break in the pattern.
    for (int y = top + ((top & 1) ? 1 : 0); y < bottom; y += 2)
        SetPixel(dc, x, y, colour);
}

void DottedHorizontal(HDC dc, int left, int right, int y, COLORREF colour)
{
    for (int x = left + ((left & 1) ? 1 : 0); x < right; x += 2)
        SetPixel(dc, x, y, colour);
}

// The button strip's cells: 0 collapsed, 1 expanded, 2 and 3 the same
// without lines (a plain frame instead of the dotted one).
void DrawButtonCell(HDC dc, int x, int y, int cell, COLORREF frame)
{
    FillBox(dc, x, y, x + 11, y + 11, RGB(255, 255, 255));
    const COLORREF edge = cell >= 2 ? RGB(0, 0, 0) : frame;
    FillBox(dc, x, y, x + 11, y + 1, edge);
    FillBox(dc, x, y + 10, x + 11, y + 11, edge);
    FillBox(dc, x, y, x + 1, y + 11, edge);
    FillBox(dc, x + 10, y, x + 11, y + 11, edge);
    FillBox(dc, x + 3, y + 5, x + 8, y + 6, RGB(0, 0, 0));  // minus
    if (cell % 2 == 0)
        FillBox(dc, x + 5, y + 3, x + 6, y + 8, RGB(0, 0, 0));  // plus
}

// The mark strip's cells: 0 unmarked, 1 marked.
void DrawMarkCell(HDC dc, int x, int y, int cell)
{
    FillBox(dc, x + 1, y + 1, x + 15, y + 15, RGB(128, 128, 128));
    FillBox(dc, x + 2, y + 2, x + 14, y + 14, RGB(255, 255, 255));
    if (cell == 1)
        for (int i = 0; i < 7; ++i) {
            const int px = x + 4 + i;
            // The tick goes down one pixel per column and up again: offsets 7, 8, 9, 10, 9, 8, 7
            // from the top, each two pixels high.
            const int py = i < 3 ? y + 7 + i : y + 11 - (i - 2);
            FillBox(dc, px, py, px + 1, py + 2, RGB(0, 0, 0));
        }
}

}  // namespace

// Paints in layers: background, frame, header, rows, then highlights. The order matters, since the
// highlights blend with what is already in the DC.
void CTreeCtrl::PaintTree(HDC dc)
{
    const int32_t width = ClientWidth();
    const int32_t height = ClientHeight();
    const COLORREF back = m_colors.GetColor(m_enabled ? 1 : 3);
    // Must be set before any row is painted, because PaintRow draws borders of width 0 in this
    // colour.
    m_gridColor = DarkenColor(back, 140);
    FillBox(dc, 0, 0, width, height, back);
    if (m_borderStyle) {
        const COLORREF frame = DarkenColor(m_colors.GetColor(1), 80);
        FillBox(dc, 0, 0, width, 1, frame);
        FillBox(dc, 0, 0, 1, height, frame);
        // Where a scroll bar is shown, the frame leaves that edge out.
        if (!m_vertBarShown)
            FillBox(dc, width - 1, 0, width, height, frame);
        if (!m_horzBarShown)
            FillBox(dc, 0, height - 1, width, height, frame);
    }
    if (m_headerHeight > 0) {
        SaveDC(dc);
        IntersectClipRect(dc, kMargin, kMargin, width - kMargin, m_headerHeight + kMargin);
        // The header follows the horizontal scroll position so that it stays over its columns, but
        // not the vertical one.
        PaintRow(dc, &m_header, kMargin - m_scrollX, kMargin);
        RestoreDC(dc, -1);
    }
    SaveDC(dc);
    // The clip starts below the header, so a row partly scrolled out at the top cannot paint over
    // it.
    IntersectClipRect(dc, kMargin, m_headerHeight + kMargin, width - kMargin, height - kMargin);
    // Starts at the row under the scroll position and stops at the first one below the window, so
    // the cost depends on the window's height and not on the size of the tree.
    int32_t row = RowAtY(m_scrollY);
    if (row >= 1) {
        for (; row < GetRowCount(); ++row) {
            const CTreeRow& r = m_rows[static_cast<size_t>(row)];
            if (r.top >= m_scrollY + height)
                break;
            PaintRow(dc, r.node, kMargin - m_scrollX, kMargin + m_headerHeight + r.top - m_scrollY);
        }
    }
    if (m_current && IsNodeVisible(m_current))
        DrawCurrentHighlight(dc);
    if (m_dropHighlight && IsNodeVisible(m_dropHighlight))
        DrawDropHighlight(dc);
    // The hot node is not tested for visibility here: DrawHighlight does nothing for a node
    // without a row, and the clip cuts off one that is scrolled away.
    if (m_trackSelect && m_hot)
        DrawHotHighlight(dc);
    RestoreDC(dc, -1);
}

// ox and oy are the row's top left corner in the DC, with scrolling already applied. One pass
// fills all cell backgrounds, then come lines, button and mark box, then a second pass over the
// cells. The backgrounds have to be finished first, as they also cover the indent where the lines
// run.
void CTreeCtrl::PaintRow(HDC dc, CTreeNode* node, int32_t ox, int32_t oy)
{
    const bool header = node == &m_header;
    const int32_t depth = header ? 0 : node->GetDepth();
    const int32_t h = node->GetRowHeight();
    const int32_t columns = node->ColumnCount();
    const int32_t limit = FirstColumnLimit();
    // The left edge of the node's own level. The button starts 7 pixels to its right and the mark
    // box 23.
    const int32_t L = m_indent * (depth - 1);
    const int32_t offset0 = FirstCellOffset(depth);
    // Cell backgrounds.
    int32_t x = 0;
    for (int32_t c = 0; c < columns; ++c) {
        const int32_t w = GetColumnWidth(c) == -1 ? (c == 0 ? node->GetWidth() : 0) : GetColumnWidth(c);
        const CTreeFormat f = node->EffectiveFormat(c);
        const CGColorSet* colors = f.colors.get();
        const COLORREF cellBack = colors ? colors->GetColor(node->IsInactive() ? 3 : 1) : m_colors.GetColor(1);
        FillBox(dc, ox + x, oy, ox + x + w, oy + h, cellBack);
        x += w;
    }
    const COLORREF lineColour = DarkenColor(m_colors.GetColor(m_enabled ? 1 : 3), 140);
    if (!header) {
        // Tree lines.
        if (m_drawParentLines) {
            const int32_t lx = L + 12;
            if (lx < limit && (m_drawRootLines || depth > 1)) {
                // The vertical line runs through the middle of the button. It starts at half
                // height for the very first top-level node, which has nothing above it, and ends
                // there for a last child, which has no sibling below to connect to.
                const bool firstTop = depth == 1 && node->GetParent()->GetChild(0) == node;
                const int32_t from = firstTop ? h / 2 : 0;
                const int32_t to = node->IsLastChild() ? h / 2 + 1 : h;
                DottedVertical(dc, ox + lx, oy + from, oy + to, lineColour);
                // Ends just before the first cell: at depth 2 with indent 15 the line runs from 27
                // to 36, and the cell starts at 37.
                const int32_t end = lx + m_indent - 6;
                if (!node->IsSeparator() && end < limit)
                    DottedHorizontal(dc, ox + lx, ox + end, oy + h / 2, lineColour);
            }
            int32_t k = 1;
            const CTreeNode* stop = m_drawRootLines ? &m_root : nullptr;
            // Climbs towards the root and draws a full-height line for each ancestor that still
            // has a sibling further down. At depth 3 with indent 15 the parent's line is at x 27
            // and the grandparent's at 12. Without root lines the climb stops before the top-level
            // ancestor.
            for (const CTreeNode* a = node->GetParent(); a && a != &m_root; a = a->GetParent(), ++k) {
                if (!m_drawRootLines && a->GetParent() == &m_root)
                    break;
                const int32_t ax = L + 12 - k * m_indent;
                if (!a->IsLastChild() && ax < limit)
                    DottedVertical(dc, ox + ax, oy, oy + h, lineColour);
                (void)stop;
            }
        }
        // Drawn after the lines, so its white box covers the place where they cross.
        if (node->GetChildCount() > 0 && !node->IsSeparator() && L + 17 < limit)
            DrawButtonCell(dc, ox + L + 7, oy + (h - kButtonSize) / 2 + 1,
                           (node->IsExpanded() ? 1 : 0) + (m_drawParentLines ? 0 : 2), lineColour);
        if (m_mark && !node->IsSeparator() && L + 39 < limit)
            DrawMarkCell(dc, ox + L + 23, oy + (h - kMarkSize) / 2 + 1, node->IsMarked() ? 1 : 0);
    } else if (m_mark) {
        DrawMarkCell(dc, ox + 8 - m_indent, oy + (h - kMarkSize) / 2 + 1, 0);
    }
    if (node->IsSeparator()) {
        const int32_t B = m_mark ? 16 : 0;
        const int32_t W = ClientWidth();
        // The separator is a thin line broken in the middle by three small squares. In a client
        // width of 400 without marks C is 197: line from 5 to 180, squares at 185, 195 and 205,
        // line from 215 to 390. Each part is left out when it does not fit, and the third square
        // appears only together with the first.
        const int32_t C = (W + B - 5) / 2;
        const COLORREF colour = DarkenColor(m_colors.GetColor(node->IsInactive() ? 3 : 1), 32);
        const int32_t sx = ox + offset0 - 7;
        if (B + 10 < C - 12)
            FillBox(dc, sx + B + 5, oy + h / 2, sx + C - 17, oy + h / 2 + 1, colour);
        bool first = false;
        for (int32_t dx : {C - 12, C - 2}) {
            if (dx >= B + 5 && dx <= W - 15) {
                FillBox(dc, sx + dx, oy + h / 2 - 2, sx + dx + 5, oy + h / 2 + 3, colour);
                first = first || dx == C - 12;
            }
        }
        if (first)
            FillBox(dc, sx + C + 8, oy + h / 2 - 2, sx + C + 13, oy + h / 2 + 3, colour);
        if (C + 23 < W - 5)
            FillBox(dc, sx + C + 18, oy + h / 2, sx + W - 10, oy + h / 2 + 1, colour);
        // A separator row ends here, so its cells get no image, text or border.
        return;
    }
    // Images, texts and borders, cell by cell.
    x = 0;
    for (int32_t c = 0; c < columns; ++c) {
        const int32_t columnWidth = GetColumnWidth(c) == -1 ? (c == 0 ? node->GetWidth() : 0) : GetColumnWidth(c);
        int32_t left = x;
        int32_t cellWidth = columnWidth;
        x += columnWidth;
        const CTreeFormat f = node->EffectiveFormat(c);
        if (c == 0) {
            // The same rule as in RecalcExtent: a fixed first column that the indent fills has no
            // content to paint.
            if (cellWidth <= offset0 && GetColumnWidth(0) != -1)
                continue;
            left += offset0;
            if (GetColumnWidth(0) != -1)
                cellWidth -= offset0;
        }
        CTreeNodeItem* item = node->GetColumnItem(c);
        // Cleared first, so a cell that no longer shows an image does not keep the old rectangle.
        item->imageRect = RECT{};
        const int32_t alignment = f.alignment;
        const int32_t image = node->ChooseImage(c);
        int32_t iw = 0;
        int32_t ih = 0;
        // Only an image the list has in the tree's image set, in its own size.
        RECT source{};
        if (image >= 0 && m_imageList &&
            m_imageList->GetImageRect(image, &source, m_imageList->FindStrip(m_imageSet))) {
            iw = source.right - source.left;
            ih = source.bottom - source.top;
            // Centred unless the alignment says left or right, where the gap to the edge is 3.
            // Vertically, 1 and 2 centre the image, 4, 6 and 8 put it at the bottom, and the rest
            // at the top. A 16 high image in a 24 high row starts at 5 when centred and at 7 at
            // the bottom.
            int32_t ix = (cellWidth - iw) / 2;
            if (alignment == 1 || alignment == 5 || alignment == 6)
                ix = 3;
            else if (alignment == 2 || alignment == 7 || alignment == 8)
                ix = cellWidth - iw - 3;
            int32_t iy = 3;
            if (alignment == 1 || alignment == 2)
                iy = (h - ih) / 2 + 1;
            else if (alignment == 4 || alignment == 6 || alignment == 8)
                iy = h - ih - 1;
            item->imageRect = RECT{left + ix, iy, left + ix + iw, iy + ih};
            // Keyed by the tree's transparent colour (-1 white, -2 the
            // image's first pixel, -3 its alpha channel, else that colour,
            // which the image list takes as 0xRRGGBB).
            const int32_t key = m_imageTransparency >= 0 ? static_cast<int32_t>((GetRValue(m_imageTransparency) << 16) |
                                                                                (GetGValue(m_imageTransparency) << 8) |
                                                                                GetBValue(m_imageTransparency))
                                                         : m_imageTransparency;
            // An image as wide as the cell or wider is not drawn, yet its rectangle is stored and
            // the text still makes room for it.
            if (iw < cellWidth)
                m_imageList->DrawImage(image, dc, ox + left + ix, oy + iy, nullptr, true, m_imageSet, key, false, 0);
        }
        // Text.
        const bool inactive = node->IsInactive();
        COLORREF textColour = f.colors ? f.colors->GetColor(inactive ? 4 : 2) : m_colors.GetColor(2);
        const int32_t tw = item->textWidth;
        const int32_t th = item->textHeight;
        RECT tr{left, 0, left + cellWidth, h};
        const bool hasImage = iw > 0;
        // Narrows the cell to the part left for the text. Beside an image 17 wide the text starts
        // at 3 + 17 + 3 = 23. For 5 to 8 it is centred on the image's height rather than the
        // row's; for 3 it goes below the image and for 4 above it.
        switch (alignment) {
        case 1: tr.left = left + (hasImage ? 3 + iw + 3 : 3); break;
        case 2: tr.right = left + cellWidth - (hasImage ? 3 + iw + 3 : 3); break;
        case 3: tr.top = hasImage ? item->imageRect.bottom : 0; break;
        case 4: tr.bottom = hasImage ? item->imageRect.top : h; break;
        case 5:
        case 6:
            tr.left = left + (hasImage ? 3 + iw + 3 : 3);
            if (hasImage) {
                tr.top = item->imageRect.top + (ih - th) / 2;
                tr.bottom = tr.top + th;
            }
            break;
        case 7:
        case 8:
            tr.right = left + cellWidth - (hasImage ? 3 + iw + 3 : 3);
            if (hasImage) {
                tr.top = item->imageRect.top + (ih - th) / 2;
                tr.bottom = tr.top + th;
            }
            break;
        default: break;
        }
        // The cell cursor of an editable tree. It has to be filled before the text is drawn, and
        // it changes the text colour as well, so the two stay readable together.
        if (m_editable && node == m_current && c == m_currentColumn && !inactive) {
            CTreeColumn* record = node->GetColumnFormat(c);
            if (record && record->editable) {
                const COLORREF selBack = f.colors ? f.colors->GetColor(7) : m_colors.GetColor(7);
                FillBox(dc, ox + tr.left, oy + 2, ox + left + cellWidth - 2, oy + h - 2,
                        m_focused ? selBack : (f.colors ? f.colors->GetColor(4) : m_colors.GetColor(4)));
                textColour = f.colors ? f.colors->GetColor(8) : m_colors.GetColor(8);
            }
        }
        if (!item->text.IsEmpty() && f.font) {
            HFONT font = CreateFontIndirectA(&f.font->m_logFont);
            HGDIOBJ previous = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, textColour);
            // DrawText honours vertical centring only for single-line text, which is why wrapped
            // text gets neither that flag nor the single-line one.
            UINT flags = static_cast<UINT>(f.textFormat) | ((f.textFormat & DT_WORDBREAK) ? 0u : DT_SINGLELINE);
            if (alignment == 0 || alignment == 3 || alignment == 4)
                flags |= DT_CENTER;
            else if (alignment == 2 || alignment == 7 || alignment == 8)
                flags |= DT_RIGHT;
            if (alignment <= 2 && !(f.textFormat & DT_WORDBREAK))
                flags |= DT_VCENTER;
            else if (alignment == 4)
                flags |= DT_BOTTOM;
            RECT at{ox + tr.left, oy + tr.top, ox + tr.right, oy + tr.bottom};
            (void)tw;
            DrawTextA(dc, item->text.GetText(), -1, &at, flags);
            SelectObject(dc, previous);
            DeleteObject(font);
        }
        // Borders; the first cell's span from minus the offset.
        if (f.borders) {
            // The first cell's content starts after the indent, but its border has to enclose the
            // indent too.
            const int32_t bl = c == 0 ? left - offset0 : left;
            const int32_t br = left + cellWidth;
            const CTreeBorders& b = *f.borders;
            auto band = [&](int side, int x0, int y0, int x1, int y1) {
                // A negative width means no border on that side, 0 means one pixel in the grid
                // colour, and a positive width uses the side's own colour.
                const int32_t w = b.width[side];
                if (w < 0)
                    return;
                const COLORREF colour = w == 0 ? m_gridColor : static_cast<COLORREF>(b.color[side]);
                FillBox(dc, ox + x0, oy + y0, ox + x1, oy + y1, colour);
            };
            const int32_t wl = std::max(1, b.width[0]);
            const int32_t wr = std::max(1, b.width[1]);
            const int32_t wt = std::max(1, b.width[2]);
            const int32_t wb = std::max(1, b.width[3]);
            // Top and bottom are painted before left and right, so the vertical sides own the
            // corners where colours differ.
            band(2, bl, 0, br, wt);
            band(3, bl, h - wb, br, h);
            band(0, bl, 0, bl + wl, h);
            band(1, br - wr, 0, br, h);
        }
    }
}

void CTreeCtrl::DrawHighlight(HDC dc, CTreeNode* node, COLORREF colour, int32_t alpha, int32_t frameAlpha)
{
    RECT r{};
    if (!GetRowRect(node, &r))
        return;
    // From content to window coordinates; the copy from the DC further down needs them as well.
    r.left -= m_scrollX;
    r.right -= m_scrollX;
    r.top -= m_scrollY;
    r.bottom -= m_scrollY;
    // Only the fill is adapted to the background. The frame's alpha is used as passed in.
    const int32_t a = HighlightAlpha(alpha);
    if (!m_lineSelect) {
        DrawAlphaFrame(dc, r.left, r.top, r.right, r.bottom, 2, colour, static_cast<BYTE>(a), colour,
                       static_cast<BYTE>(frameAlpha));
        return;
    }
    // The whole line: the picture under it copied into a 32-bit bitmap,
    // framed there, filled with a vertical gradient from the colour to the
    // colour darkened by 20, and the result blended back at the alpha.
    r.left = kMargin;
    r.right = ClientWidth() - kMargin;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    HDC mem = CreateCompatibleDC(dc);
    // The negative height makes the bitmap top-down, so its first line is the top of the row.
    const BITMAPINFO info = DibHeader32(w, -h);
    void* bits = nullptr;
    HBITMAP dib = mem ? CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!dib) {
        if (mem)
            DeleteDC(mem);
        return;
    }
    HGDIOBJ old = SelectObject(mem, dib);
    // The picture is copied in first so that pixels the frame and gradient leave untouched blend
    // with themselves and do not change.
    BitBlt(mem, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
    DrawAlphaFrame(mem, 0, 0, w, h, 2, colour, 0, colour, static_cast<BYTE>(frameAlpha));
    const RECT inner{1, 1, w - 1, h - 1};
    DrawGradientBox(mem, &inner, colour, colour, GBOX_ALLCORNERS, true, 20, 0, true, true);
    // Blends with one alpha for the whole bitmap; the fourth byte of its pixels is ignored. At
    // alpha 40 about 16 percent of the result comes from the bitmap.
    AlphaBlend(dc, r.left, r.top, w, h, mem, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(a), 0});
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
}

void CTreeCtrl::DrawCurrentHighlight(HDC dc)
{
    // Without the focus the highlight gets another colour and a lower alpha, or disappears
    // altogether when m_hideSelection is set.
    if (m_focused)
        DrawHighlight(dc, m_current, m_colors.GetColor(7), 40, 255);
    else if (!m_hideSelection)
        DrawHighlight(dc, m_current, m_colors.GetColor(4), 30, 255);
}

void CTreeCtrl::DrawDropHighlight(HDC dc)
{
    DrawHighlight(dc, m_dropHighlight, m_colors.GetColor(7), 30, 0);
}

void CTreeCtrl::DrawHotHighlight(HDC dc)
{
    DrawHighlight(dc, m_hot, m_colors.GetColor(7), 20, 120);
}

// Paints into a bitmap and copies it to the window in one step. As OnEraseBkgnd erases nothing,
// the user never sees a half-painted tree, and the copy has to cover the whole client area.
// PaintTree takes its size from ClientWidth and ClientHeight, so the rectangle passed in must
// match them.
void CTreeCtrl::OnDraw(CGDC* dc, const RECT& client, const RECT&)
{
    HDC target = dc ? dc->GetSafeHdc() : nullptr;
    if (!target)
        return;
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (w <= 0 || h <= 0)
        return;
    HDC memory = CreateCompatibleDC(target);
    // Made from the target DC: a fresh memory DC holds a monochrome bitmap, and one made to match
    // it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    PaintTree(memory);
    BitBlt(target, client.left, client.top, w, h, memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the DC before it is deleted, or GDI keeps it and each repaint
    // leaks one.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}
