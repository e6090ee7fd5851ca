// How the template view paints a template: the cells of the pages in
// sight and of their neighbours, the page boundaries and breaks, the
// header strips of the sections with their markers and names, the design
// grid where nothing else was painted and the translucent drag frame, all
// on one off-screen bitmap copied to the window at once.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/window/dialog.h"
#include "platform/window/winuser.h"
#include "report/cell_flags.h"
#include "report/templateview.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

namespace {

constexpr COLORREF kMarkerColor = RGB(0, 0, 128);
constexpr int32_t kChartPlaceholderStrip = 24083;
constexpr int32_t kChartPlaceholderSide = 128;

void AddRectToRegion(HRGN region, const RECT& r)
{
    if (!region || r.right <= r.left || r.bottom <= r.top)
        return;
    HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
}

// The union of rects[from, to) as a new region, merging halves so that no
// step adds one rectangle to a region already holding many.
HRGN UnionOfRects(const std::vector<RECT>& rects, size_t from, size_t to)
{
    if (to - from == 1)
        return CreateRectRgnIndirect(&rects[from]);
    if (to == from)
        return CreateRectRgn(0, 0, 0, 0);
    const size_t middle = from + (to - from) / 2;
    HRGN left = UnionOfRects(rects, from, middle), right = UnionOfRects(rects, middle, to);
    CombineRgn(left, left, right, RGN_OR);
    DeleteObject(right);
    return left;
}

void PutLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The chart placeholder of a program without picture 24083: a 128 x 128
// picture of 32 bits per pixel (a BMP file image) showing a framed bar
// chart.
const std::string& ChartPlaceholderBitmap()
{
    static const std::string bitmap = [] {
        const int side = kChartPlaceholderSide;
        const uint32_t pixels = static_cast<uint32_t>(side * side * 4);
        std::string out = "BM";
        PutLE(out, 14 + 40 + pixels, 4);
        PutLE(out, 0, 4);
        PutLE(out, 14 + 40, 4);
        PutLE(out, 40, 4);
        PutLE(out, static_cast<uint32_t>(side), 4);
        PutLE(out, static_cast<uint32_t>(side), 4);  // bottom-up rows
        PutLE(out, 1, 2);
        PutLE(out, 32, 2);
        PutLE(out, 0, 4);
        PutLE(out, pixels, 4);
        PutLE(out, 2835, 4);
        PutLE(out, 2835, 4);
        PutLE(out, 0, 4);
        PutLE(out, 0, 4);
        const int bars[4][2] = {{24, 40}, {46, 80}, {68, 60}, {90, 100}};  // left edge, height
        const uint32_t barColours[4] = {0x3060C0, 0xC04040, 0x40A040, 0xD0A020};
        for (int row = 0; row < side; ++row) {  // row 0 is the bottom
            for (int x = 0; x < side; ++x) {
                uint32_t colour = 0xFFFFFF;
                if (x == 0 || x == side - 1 || row == 0 || row == side - 1)
                    colour = 0x808080;
                else if ((x == 16 && row >= 16 && row < 116) || (row == 16 && x >= 16 && x < 116))
                    colour = 0x000000;
                for (int b = 0; b < 4; ++b)
                    if (x >= bars[b][0] && x < bars[b][0] + 16 && row > 16 && row <= 16 + bars[b][1])
                        colour = barColours[b];
                PutLE(out, colour | 0xFF000000u, 4);  // B, G, R, A
            }
        }
        return out;
    }();
    return bitmap;
}

}  // namespace

// ---- the document's side ----

const CGFontInfo* CTemplateDocument::PaintFont(const CCell& cell) const
{
    const int32_t count = std::min(m_fontCount, kMaxFonts);
    const CGFontInfo* chosen = nullptr;
    if (count > 0) {
        const int32_t index = std::min(cell.GetFontIndex(), count - 1);
        chosen = m_fonts[index].font ? m_fonts[index].font : m_fonts[0].font;
    }
    if (chosen)
        return chosen;
    // No font in the table: the default font a new grid puts in slot 0.
    static const CGFontInfo* const kDefault = [] {
        auto* font = new CGFontInfo;
        font->ResetToSystemFont(1);
        return font;
    }();
    return kDefault;
}

bool CTemplateDocument::GetCellImage(const CCell& cell, CCellPaintInfo* info) const
{
    if (cell.GetContentKind() != kCellChart)
        return CLVDocument::GetCellImage(cell, info);
    // The program's picture 24083 when it has one, else the built-in one.
    const void* bytes = nullptr;
    size_t size = 0;
    if (HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(kChartPlaceholderStrip), RT_BITMAP))
        if (HGLOBAL loaded = LoadResource(nullptr, resource)) {
            bytes = LockResource(loaded);
            size = SizeofResource(nullptr, resource);
        }
    if (!bytes || size == 0) {
        const std::string& picture = ChartPlaceholderBitmap();
        bytes = picture.data();
        size = picture.size();
    }
    info->pictureData = bytes;
    info->pictureSize = size;
    info->pictureNumber = kChartPlaceholderStrip;
    info->pictureStrip = -1;
    info->pictureIsFileImage = false;  // loaded once, then kept
    info->stretchMode = 1;
    return false;
}

// ---- the whole view ----

void CBlankovarTemplateView::OnDraw(CGDC* cdc, const RECT&, const RECT& update)
{
    HDC target = cdc ? cdc->GetSafeHdc() : nullptr;
    if (!target)
        return;
    const SIZE client = ViewClientSize();
    const SIZE size{std::max<LONG>(1, client.cx), std::max<LONG>(1, client.cy)};
    // A window has no bitmap of its own; a memory target's bitmap may be
    // monochrome, and the picture is made compatible with it.
    int bits = 0;
    BITMAP selected{};
    if (HGDIOBJ bitmap = GetCurrentObject(target, OBJ_BITMAP))
        if (GetObjectA(bitmap, sizeof selected, &selected))
            bits = selected.bmBitsPixel;
    if (!m_backBuffer || size.cx != m_backBufferSize.cx || size.cy != m_backBufferSize.cy || bits != m_backBufferBits) {
        m_backBuffer.reset();
        m_backBuffer = std::make_unique<CGOffscreenDC>(target, size.cx, size.cy);
        m_backBufferSize = size;
        m_backBufferBits = bits;
    }
    if (!m_backBuffer->IsValid()) {
        m_backBuffer.reset();
        return;
    }
    // Each paint starts from the device's default state.
    HDC dc = m_backBuffer->Get();
    const int saved = SaveDC(dc);
    PaintTemplate(dc, update);
    RestoreDC(dc, saved);
    m_backBuffer->CopyTo(target);
}

BYTE CBlankovarTemplateView::RubberBandOpacity(COLORREF background)
{
    const int sum = GetRValue(background) + GetGValue(background) + GetBValue(background);
    return sum > 750 ? 50 : sum > 720 ? 30 : 10;
}

void CBlankovarTemplateView::PaintTemplate(HDC dc, const RECT& update)
{
    const SIZE client = ViewClientSize();
    const COLORREF background = WindowBackground();
    HBRUSH fill = CreateSolidBrush(background);
    const RECT all{0, 0, client.cx, client.cy};
    FillRect(dc, &all, fill);
    DeleteObject(fill);

    // What was painted matters only for the grid dots, which go where
    // nothing else is; without them it is not gathered.
    const bool dots = Doc().m_showGrid != 0;
    std::vector<RECT> paintedCells;
    auto addPainted = [&](const RECT& r) {
        if (dots && r.right > r.left && r.bottom > r.top)
            paintedCells.push_back(r);
    };
    uint64_t palette[kMaxColors];
    CCellPaintInfo info;
    PrepareScreenPaint(palette, &info);
    const RECT grown{update.left, update.top, update.right, update.bottom};
    // A page is drawn when it or a neighbour above, left, right or below is
    // in sight (its place with the largest cell as a margin): its place
    // widened by one page across or one page down meets the client area.
    const int32_t pageW = LogicalToScreenX(Doc().m_page.pageWidth), pageH = LogicalToScreenY(Doc().m_page.pageHeight);
    const int32_t mx = LogicalToScreenX(Doc().m_maxCellWidth), my = LogicalToScreenY(Doc().m_maxCellHeight);
    auto meets = [&](const RECT& r, int32_t wx, int32_t wy) {
        return r.right + wx >= 0 && r.left - wx <= client.cx && r.bottom + wy >= 0 && r.top - wy <= client.cy;
    };
    std::vector<int32_t> pages;
    PagesNearClient(mx + pageW, my + pageH, &pages);
    for (const int32_t p : pages) {
        POINT origin;
        if (!GetPageOrigin(p, &origin))
            continue;
        RECT place{origin.x, origin.y, origin.x + Doc().m_page.pageWidth, origin.y + Doc().m_page.pageHeight};
        DocToViewRect(&place);
        if (!meets(place, mx + pageW, my) && !meets(place, mx, my + pageH))
            continue;
        CLVPage& page = *GetPage(p);
        for (int32_t i = 0; i < page.m_count; ++i) {
            CCell& cell = page.m_cells[i];
            RECT r;
            if (cell.IsEmpty() || !PlaceCellForPaint(cell, MakeCellId(p, i), grown, &info, &r))
                continue;
            info.viewRect[0] = info.viewRect[1] = RECT{0, 0, 0, 0};
            PaintCell(dc, cell, &info, palette, Doc().m_zoomX, background, 1);
            addPainted(RECT{r.left, r.top, r.right + 1, r.bottom + 1});
            addPainted(info.viewRect[0]);
            addPainted(info.viewRect[1]);
        }
    }
    HRGN painted = dots ? UnionOfRects(paintedCells, 0, paintedCells.size()) : nullptr;
    // The lines gather in a region of their own, joined to the cells' once.
    HRGN lines = dots ? CreateRectRgn(0, 0, 0, 0) : nullptr;
    DrawPageGrid(dc, lines);
    DrawPageBreaks(dc, lines);
    PaintSectionStrips(dc, lines);

    if (dots) {
        CombineRgn(painted, painted, lines, RGN_OR);
        HRGN rest = CreateRectRgnIndirect(&update);
        CombineRgn(rest, rest, painted, RGN_XOR);
        SelectClipRgn(dc, rest);
        DrawGridDots(dc);
        SelectClipRgn(dc, nullptr);
        DeleteObject(rest);
        DeleteObject(lines);
        DeleteObject(painted);
    }

    if (m_drag.frameShown) {
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        RECT r = m_drag.frame;
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        DrawAlphaFrame(dc, r.left, r.top, r.right, r.bottom, 2, highlight, 100, highlight,
                       RubberBandOpacity(background));
    }
}

// ---- section strips ----

int32_t CBlankovarTemplateView::GetSectionStart(bool vertical, int32_t index) const
{
    int32_t start = 0;
    const int32_t count = std::min(index, GetSectionCount(vertical));
    for (int32_t i = 0; i < count; ++i)
        start += GetSection(vertical, i)->size + Doc().m_stripHeight;
    return start;
}

int32_t CBlankovarTemplateView::GetSectionStripRect(bool vertical, int32_t index, RECT* out) const
{
    const LVSection* section = GetSection(vertical, index);
    *out = RECT{0, 0, 0, 0};
    if (!section)
        return 0;
    const SIZE client = ViewClientSize();
    const int32_t earlier = GetSectionStart(vertical, index);
    const int32_t thickness = Doc().m_stripHeight;
    if (vertical) {
        const int32_t x = LogicalToScreenX(section->size + earlier - m_scrollX) + (earlier != 0 ? 1 : 0);
        *out = RECT{x, 0, x + LogicalToScreenX(thickness) - 1, client.cy};
        return x;
    }
    const int32_t y = LogicalToScreenY(section->size + earlier - m_scrollY) + (earlier != 0 ? 1 : 0);
    *out = RECT{0, y, client.cx, y + LogicalToScreenY(thickness) - 1};
    return y;
}

void CBlankovarTemplateView::PaintSectionStrips(HDC dc, HRGN painted)
{
    const int32_t vertical = GetSectionCount(true), horizontal = GetSectionCount(false);
    if (vertical + horizontal == 0)
        return;
    const SIZE client = ViewClientSize();
    HRGN rest = CreateRectRgn(0, 0, client.cx, client.cy);
    for (int32_t i = 0; i < vertical; ++i) {
        DrawSectionStrip(dc, true, i, painted);
        RECT r;
        GetSectionStripRect(true, i, &r);
        HRGN strip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(rest, rest, strip, RGN_DIFF);
        DeleteObject(strip);
    }
    // Horizontal strips pass under the vertical ones.
    SelectClipRgn(dc, rest);
    for (int32_t i = 0; i < horizontal; ++i)
        DrawSectionStrip(dc, false, i, painted);
    SelectClipRgn(dc, nullptr);
    DeleteObject(rest);
}

void CBlankovarTemplateView::DrawSectionStrip(HDC dc, bool vertical, int32_t index, HRGN painted)
{
    RECT r;
    GetSectionStripRect(vertical, index, &r);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const RECT frame{r.left, r.top + 1, r.right, r.bottom};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &frame, face);
    DeleteObject(face);
    Draw3dRect(dc, &frame, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    DrawSectionMarker(dc, vertical, r);
    DrawSectionCaption(dc, vertical, index, r);
    AddRectToRegion(painted, r);
}

void CBlankovarTemplateView::DrawSectionMarker(HDC dc, bool vertical, const RECT& strip)
{
    // Five lines narrowing to a point, then a one-pixel stub.
    HPEN pen = CreatePen(PS_SOLID, 1, kMarkerColor);
    HGDIOBJ old = SelectObject(dc, pen);
    const int32_t half = (vertical ? LogicalToScreenX(Doc().m_stripHeight) : LogicalToScreenY(Doc().m_stripHeight)) / 2;
    for (int i = 0; i <= 5; ++i) {
        const int across = half + 2 - i, from = 20 + i, to = 31 - i;
        if (vertical) {
            MoveToEx(dc, strip.left + across, strip.top + from, nullptr);
            LineTo(dc, strip.left + across, strip.top + to);
        } else {
            MoveToEx(dc, strip.left + from, strip.top + across, nullptr);
            LineTo(dc, strip.left + to, strip.top + across);
        }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CBlankovarTemplateView::DrawSectionCaption(HDC dc, bool vertical, int32_t index, const RECT& strip)
{
    const LVSection* section = GetSection(vertical, index);
    const CString* name = section ? section->Text(SectionText::kName) : nullptr;
    if (!name || name->IsEmpty())
        return;
    LOGFONTA face{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    if (vertical)
        face.lfEscapement = face.lfOrientation = 900;
    HFONT font = CreateFontIndirectA(&face);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    if (vertical) {
        SIZE extent{0, 0};
        GetTextExtentPoint32A(dc, name->GetText(), name->GetLength(), &extent);
        TextOutA(dc, strip.left + 1, strip.top + 40 + extent.cx, name->GetText(), name->GetLength());
    } else {
        TextOutA(dc, strip.left + 40, strip.top + 1, name->GetText(), name->GetLength());
    }
    SelectObject(dc, old);
    DeleteObject(font);
}
