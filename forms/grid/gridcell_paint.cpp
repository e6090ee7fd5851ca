// Measuring and painting a grid cell by its type, with the grid's glyphs
// (selection buttons, row mark, tree node, sort arrow, filter icon, corner
// markers) drawn in code.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "forms/grid/gridcell.h"
#include "platform/kernel/muldiv.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/imagelist.h"

namespace {

// Glyphs as rows of '#' (a darkened pixel), top row first.
struct GridGlyph {
    // Width and height are in pixels. A row may be shorter than the width, or empty, and what is
    // missing is left unshaded; the array limits a glyph to 16 rows.
    int width;
    int height;
    const char* rows[16];
};

// Selection buttons 1..4: three dots, a cross, a small table, a magnifier.
const GridGlyph kButtonGlyphs[4] = {
    {10, 10, {"", "", "", "", "##  ##  ##", "##  ##  ##", "", "", "", ""}},
    {8, 8, {"#      #", " #    # ", "  #  #  ", "   ##   ", "   ##   ", "  #  #  ", " #    # ", "#      #"}},
    {11,
     11,
     {"###########", "#   #     #", "###########", "#   #     #", "#   #     #", "###########", "#   #     #",
      "#   #     #", "###########", "#   #     #", "###########"}},
    {10,
     10,
     {"  ####    ", " #    #   ", "#      #  ", "#      #  ", "#      #  ", " #    #   ", "  #####   ", "      ##  ",
      "       ## ", "        ##"}},
};

// A check mark, with blank rows above and below so that it sits in the middle of its 16 x 16
// square.
const GridGlyph kRowMarkGlyph = {16,
                                 16,
                                 {"", "", "", "             ## ", "            ##  ", "           ##   ",
                                  "          ##    ", "  ##     ##     ", "   ##   ##      ", "    ## ##       ",
                                  "     ###        ", "      #         ", "", "", "", ""}};

// The first box holds a plus, the second a minus; Paint picks one by glyphs[0] minus 1.
const GridGlyph kTreeGlyphs[2] = {
    {16,
     16,
     {"", "", "", "  ###########   ", "  #         #   ", "  #    #    #   ", "  #    #    #   ", "  #  #####  #   ",
      "  #    #    #   ", "  #    #    #   ", "  #         #   ", "  ###########   ", "", "", "", ""}},
    {16,
     16,
     {"", "", "", "  ###########   ", "  #         #   ", "  #         #   ", "  #         #   ", "  #  #####  #   ",
      "  #         #   ", "  #         #   ", "  #         #   ", "  ###########   ", "", "", "", ""}},
};

constexpr int32_t kGlyphShade = -120;

// Darkens the glyph's pixels at (x, y).
void DrawShadeGlyph(HDC dc, int x, int y, const GridGlyph& glyph)
{
    // One amount for each pixel; those left at 0 are not shaded, so the background shows through
    // around the glyph.
    std::vector<int32_t> amounts(static_cast<size_t>(glyph.width) * glyph.height, 0);
    // In the 16 x 16 row mark the '#' at row 3, column 13 goes to (16 - 1 - 3) * 16 + 13 = 205.
    for (int row = 0; row < glyph.height; ++row) {
        const char* line = glyph.rows[row];
        const size_t n = line ? std::strlen(line) : 0;
        for (int col = 0; col < glyph.width && static_cast<size_t>(col) < n; ++col)
            if (line[col] == '#')
                // The mask's rows run from the bottom up.
                amounts[static_cast<size_t>(glyph.height - 1 - row) * glyph.width + col] = kGlyphShade;
    }
    ApplyShadeMask(dc, x, y, amounts.data(), glyph.width, glyph.height);
}

CGImageList* PaintList(const CCellPaintInfo* info)
{
    return info->imageList ? info->imageList : GetSharedImageList();
}

// The value's display text (the data format may set the colours).
CString FormatForPaint(const CGridCell& cell, CCellPaintInfo* info)
{
    const CBTreeNode* value = cell.GetTypedValue();
    if (!value)
        return CString();
    // The format gets the current colours and may overwrite them. They are written back even when
    // no text comes out, so a format can colour a cell that shows nothing.
    int32_t fore = static_cast<int32_t>(info->textColor), back = static_cast<int32_t>(info->backColor);
    char* text = FormatTypedValue(value, info->format, &fore, &back);
    info->textColor = static_cast<COLORREF>(fore);
    info->backColor = static_cast<COLORREF>(back);
    if (!text)
        return CString();
    CString out(text);
    MemRealloc(text, 0, false);
    return out;
}

void DrawSelectButtons(HDC dc, const RECT& cell, CCellPaintInfo* info, RECT* text)
{
    // Buttons are squares as wide as the cell is high, placed from the right edge leftwards. In a
    // cell from 0 to 100 of height 20, glyphs 1 and 2 take 80 to 100 and 60 to 80, and the text is
    // left with the part up to 60.
    const int side = cell.bottom - cell.top;
    const COLORREF dark = DarkenColor(info->buttonColor, 32);
    int right = cell.right;
    for (int i = 0; i < 2; ++i) {
        const int glyph = info->glyphs[i];
        // A glyph outside 1 to 4 draws nothing and takes no room, so a second button alone moves
        // to the right edge.
        if (glyph < 1 || glyph > 4)
            continue;
        // In a cell narrower than the button the face is cut off at the cell's left edge.
        const RECT face{std::max(static_cast<int>(cell.left), right - side), cell.top, right, cell.bottom};
        GradientFillRect(dc, dark, &face, 1, 32);
        const GridGlyph& g = kButtonGlyphs[glyph - 1];
        DrawShadeGlyph(dc, face.left + (side - g.width) / 2, face.top + (side - g.height) / 2, g);
        // A one-pixel line in the dark colour to the left of the button.
        HPEN pen = CreatePen(PS_SOLID, 1, dark);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, face.left, face.top, nullptr);
        LineTo(dc, face.left, face.bottom);
        // The old pen goes back first, because a pen still selected into the context must not be
        // deleted.
        SelectObject(dc, old);
        DeleteObject(pen);
        right -= side;
        text->right -= side;
    }
}

void DrawSortArrow(HDC dc, const RECT& cell, const CCellPaintInfo* info)
{
    const COLORREF back = info->backColor;
    // The arrow is a shade of the background. A sum under 451, an average of about 150, counts as
    // dark and is lightened: (150, 150, 150) gives 450 and gets a lighter arrow, (192, 192, 192)
    // gives 576 and gets a darker one.
    const int sum = GetRValue(back) + GetGValue(back) + GetBValue(back);
    const COLORREF colour = sum < 451 ? LightenColor(back, 32) : DarkenColor(back, 32);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    const int x0 = cell.right - 20;
    const int y0 = cell.top + (cell.bottom - cell.top) / 2 - 6;
    // Seven lines, two pixels apart, centred on the cell's middle. LineTo leaves out its end
    // point, so for a positive direction they grow from 1 pixel at the top to 13 at the bottom and
    // point up; otherwise they shrink from 13 to 1 and point down.
    for (int k = 0; k < 7; ++k) {
        const int y = y0 + 2 * k;
        if (info->sortDirection > 0) {
            MoveToEx(dc, x0 + 7 - k, y, nullptr);
            LineTo(dc, x0 + 8 + k, y);
        } else {
            MoveToEx(dc, x0 + 1 + k, y, nullptr);
            LineTo(dc, x0 + 14 - k, y);
        }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawFilterIcon(HDC dc, const RECT& cell, const CCellPaintInfo* info)
{
    // A sort arrow takes the last 20 pixels, so the icon then moves a further 20 to the left.
    const int x = cell.right - (info->sortDirection != 0 ? 40 : 20);
    if (x < 0)
        return;
    const int half = (cell.bottom - cell.top) / 2;
    // The icon is 16 pixels high, so 8 above the middle centres it: a height of 24 puts it 4 below
    // the top. With a height under 20 it stays 2 below the top.
    const int y = half > 9 ? cell.top + half - 8 : cell.top + 2;
    CGImageList* list = PaintList(info);
    const int32_t strip = EnsureGridImageStrip(list);
    if (strip < 0)
        return;
    const RECT at{x, y, x + 16, y + 16};
    list->DrawImageBlended(0, dc, dc, x, y, &at, POINT{x, y}, strip, -3);
}

void DrawCornerMarkers(HDC dc, const RECT& cell, const CCellPaintInfo* info, uint8_t markers)
{
    // Each entry ties one bit of the marker byte to a strip, a picture number and a corner. Bits
    // combine: 9 marks the top left and the bottom right.
    static const struct {
        uint8_t bit;
        int32_t strip;
        int32_t image;
        bool right;
        bool bottom;
    } kCorners[] = {{1, 0xFF01, 0, false, false},
                    {2, 0xFF02, 3, true, false},
                    {4, 0xFF03, 1, false, true},
                    {8, 0xFF04, 2, true, true}};
    CGImageList* list = PaintList(info);
    for (const auto& corner : kCorners) {
        // A corner whose strip is not registered in the list is passed over without affecting the
        // others.
        if (!(markers & corner.bit) || list->FindStrip(corner.strip) < 0)
            continue;
        // Right-hand markers start 4 pixels before the right edge and lower ones 5 above the
        // bottom, which keeps them inside the cell.
        const int x = corner.right ? cell.right - 4 : cell.left;
        const int y = corner.bottom ? cell.bottom - 5 : cell.top;
        list->DrawImageAt(corner.image, dc, x, y, nullptr, true, corner.strip, 0);
    }
}

}  // namespace

int32_t EnsureGridImageStrip(CGImageList* list)
{
    // The pictures are built on the first call and kept, since each filter icon drawn comes
    // through here; the name lets the list find a strip it already has.
    static const std::vector<uint8_t> dib = MakeGridStripDib();
    if (!list)
        return -1;
    return list->FindOrAddNamedStrip(dib.data(), dib.size(), kGridImageStripName, true, 16, 16);
}

SIZE CGridCell::Measure(CCellPaintInfo* info, HDC dc, int32_t selectType) const
{
    SIZE size{0, 0};
    const CBTreeNode* value = GetTypedValue();
    // A cell without a value measures 0 by 0, even when the record names a picture.
    if (!value)
        return size;
    CString text;
    // Null colour pointers keep the measuring from changing the record's colours.
    if (char* formatted = FormatTypedValue(value, info->format, nullptr, nullptr)) {
        text = formatted;
        MemRealloc(formatted, 0, false);
    }
    RECT picture{0, 0, 0, 0}, source{0, 0, 0, 0};
    if (info->pictureNumber >= 0) {
        const RECT cell{info->x, info->y, info->x + info->width, info->y + info->height};
        PlaceImage(&cell, info, &picture, &source);
    }
    SIZE textSize{0, 0};
    const int32_t type = GetCellType();
    if (type == kGridCellText || type == kGridCellImageText || type == kGridCellBarcode || type == kGridCellSelectBox) {
        // The record's font comes before the style's, the same choice DrawPlainText makes, so the
        // measured width fits the text as drawn.
        LOGFONTA font = info->font ? info->font->m_logFont : m_style.font;
        textSize = MeasureTextWithFont(&font, dc, text.GetText());
        // An empty text takes no width but keeps the measured height, so the cell does not lose
        // its line height.
        if (text.IsEmpty())
            textSize.cx = 0;
        // Each button is as wide as the cell is high, as DrawSelectButtons draws it: at height 20
        // a kSelectChar box needs 40 more pixels, a date box 20.
        if (type == kGridCellSelectBox) {
            if (selectType == kSelectChar)
                textSize.cx += 2 * info->height;
            else if (selectType == kSelectDate || selectType == kSelectCharNoDialog || selectType == kSelectCustom)
                textSize.cx += info->height;
        }
    }
    // Picture and text are counted side by side: a 16 x 16 picture and a text of 50 x 13 give 66 x
    // 16. The record's left and right margins are not included.
    size.cx = (picture.right - picture.left) + textSize.cx;
    size.cy = std::max(textSize.cy, picture.bottom - picture.top);
    return size;
}

void CGridCell::DrawPlainText(const char* text, HDC dc, const RECT* cell, const RECT* picture,
                              CCellPaintInfo* info) const
{
    if (!text || !*text)
        return;
    int left = cell->left + info->leftMargin, top = cell->top;
    int width = (cell->right - cell->left) - info->leftMargin - info->rightMargin;
    int height = cell->bottom - cell->top;
    const RECT p = picture ? *picture : RECT{0, 0, 0, 0};
    // The picture's size with a gap of 2 pixels to the text. The picture rectangle is relative to
    // the cell's corner, which is why its right and bottom edges can be added to left and top
    // below.
    const int w = p.right - p.left + 2, h = p.bottom - p.top + 2;
    UINT flags = 0;
    // The cases take the picture to be on the text's own side: 0 is centred, 1 left, 2 right, 3
    // top, 4 bottom, then top left, bottom left, top right and bottom right. In a cell 100 wide
    // with margins of 2 and a picture from 0 to 16, case 1 starts the text at 20 and leaves it 78.
    switch (GetAlignment()) {
    case 0: flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE; break;
    case 1:
        left += p.right + 2;
        width -= w;
        flags = DT_VCENTER | DT_SINGLELINE;
        break;
    case 2:
        width -= w;
        flags = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
        break;
    case 3:
        top += p.bottom + 2;
        flags = DT_CENTER;
        break;
    case 4:
        height -= h;
        flags = DT_CENTER | DT_BOTTOM;
        break;
    case 5:
        // The text goes beside the picture if at least 10 pixels of width remain there, otherwise
        // below it. With a width of 20 and a picture 16 wide only 2 remain, so it goes below.
        if (width - p.right - 2 < 10) {
            top += p.bottom + 2;
        } else {
            left += p.right + 2;
            width -= w;
        }
        break;
    case 6:
        // At the bottom corners the choice is the other way round: the text goes above the picture
        // if at least 10 pixels of height remain, and beside it otherwise.
        if (height - h > 9) {
            height -= h;
        } else {
            left += p.right + 2;
            width -= w;
        }
        flags = DT_BOTTOM;
        break;
    case 7:
        if (width - w >= 10)
            width -= w;
        else
            top += p.bottom + 2;
        flags = DT_RIGHT;
        break;
    case 8:
        if (height - h < 10)
            width -= w;
        else
            height -= h;
        flags = DT_RIGHT | DT_BOTTOM;
        break;
    default: break;
    }
    RECT area{left, top, left + width, top + height};
    LOGFONTA font = info->font ? info->font->m_logFont : m_style.font;
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, made);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, info->textColor);
    ::DrawTextA(dc, text, -1, &area, flags | DT_NOPREFIX);
    // The context gets its colour, mode and font back for the next cell, and the font made here is
    // deleted only once it is no longer selected.
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, old);
    DeleteObject(made);
}

void CGridCell::Paint(HDC dc, CCellPaintInfo* info, bool markup)
{
    if (!dc || !info)
        return;
    const RECT cell{info->x, info->y, info->x + info->width, info->y + info->height};
    // 1. Clip to the cell (one pixel wider and higher) within the current clip.
    POINT corners[2] = {{cell.left, cell.top}, {cell.right + 1, cell.bottom + 1}};
    // Clip regions are in device units while the cell is in logical ones, so the corners are
    // converted first.
    LPtoDP(dc, corners, 2);
    // GetClipRgn copies into a region that must already exist. It returns 1 only when the context
    // has a clip, and the end of the method needs that answer to put things back.
    HRGN previous = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = GetClipRgn(dc, previous) == 1;
    HRGN clip = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    if (hadClip)
        CombineRgn(clip, clip, previous, RGN_AND);
    SelectClipRgn(dc, clip);

    const int32_t type = GetCellType();
    // 2. The text (the data format may change the colours).
    CString text;
    // The text is formatted before the background is filled because the format may change
    // backColor; done later, the fill would use the old colour.
    if (type != kGridCellImage)
        text = FormatForPaint(*this, info);
    // 3. Background.
    if (info->fillBackground || IsSelected())
        FillBackground(dc, &cell, info->backColor);
    // 4. The picture; the text avoids the area it took.
    RECT picture{0, 0, 0, 0};
    // Selection boxes and tree nodes draw their glyphs from code, so a picture number in the
    // record is ignored for them.
    if (info->pictureNumber >= 0 && type != kGridCellSelectBox && type != kGridCellTreeNode) {
        const int32_t saved = GetAlignment();
        // The picture has an alignment of its own, so the cell's is replaced while it is drawn. It
        // is put back before the text, whose placing in DrawPlainText reads it again.
        SetAlignment(m_style.imageAlignment == 0xFF ? saved : m_style.imageAlignment);
        RECT drawn{0, 0, 0, 0};
        // The area is kept relative to the cell: in a cell starting at 100, a picture drawn from
        // 102 to 118 becomes 2 to 18. When nothing was drawn it stays empty.
        if (DrawImage(dc, &cell, info, &drawn) && drawn.right > drawn.left)
            picture =
                RECT{drawn.left - cell.left, drawn.top - cell.top, drawn.right - cell.left, drawn.bottom - cell.top};
        SetAlignment(saved);
    }
    // 5. The content by type.
    RECT area = cell;
    switch (type) {
    case kGridCellText:
    case kGridCellImageText:
        if (markup)
            DrawText(text.GetText(), dc, &cell, &picture, info);
        else
            DrawPlainText(text.GetText(), dc, &cell, &picture, info);
        break;
    case kGridCellSelectBox:
        // Buttons are for the screen only; in print the text gets their room as well.
        if (!info->printing)
            DrawSelectButtons(dc, cell, info, &area);
        DrawPlainText(text.GetText(), dc, &area, &picture, info);
        break;
    // A contentRect that already has a width is kept. Otherwise it is worked out from the screen's
    // resolution: 96 pixels at 96 dpi give 2540.
    case kGridCellBarcode:
        // The symbol scales to the cell's size in hundredths of a millimetre.
        if (info->contentRect.right <= info->contentRect.left)
            info->contentRect =
                RECT{0, 0, MulDiv(info->width, 2540, info->screenDpiX), MulDiv(info->height, 2540, info->screenDpiY)};
        DrawBarcode(text.GetText(), dc, &cell, &picture, info);
        break;
    case kGridCellRowMark:
        DrawShadeGlyph(dc, cell.left + 2, cell.top + 1 + (info->height - 16) / 2, kRowMarkGlyph);
        // The mark takes 2 pixels of space, its own 16 and 2 more before the text.
        area.left += 20;
        DrawPlainText(text.GetText(), dc, &area, &picture, info);
        break;
    case kGridCellTreeNode:
        // Each level indents by 16 pixels: at level 2 the box starts 34 from the cell's left edge
        // and the text area 52. Any other glyph value gives neither box nor indent.
        if (info->glyphs[0] == 1 || info->glyphs[0] == 2) {
            area.left += info->treeLevel * 16;
            DrawShadeGlyph(dc, area.left + 2, cell.top + 1 + (info->height - 16) / 2, kTreeGlyphs[info->glyphs[0] - 1]);
            area.left += 20;
        }
        DrawPlainText(text.GetText(), dc, &area, &picture, info);
        break;
    default: break;
    }
    // 6. Selection, focus frame or borders.
    if (IsSelected() && !info->printing) {
        // On screen a selected cell shows its selection and borders, a focus cell its frame
        // instead of borders. In print both count as ordinary cells here, though the fill above
        // still applies to a selected one.
        DrawSelection(dc, &cell);
        DrawBorders(dc, &cell, info, false);
    } else if (info->focusCell && !info->printing) {
        DrawFocusFrame(dc, &cell);
    } else {
        DrawBorders(dc, &cell, info, info->printing);
    }
    // 7-8. Corner markers, sort arrow, filter icon.
    if (m_style.cornerMarkers)
        DrawCornerMarkers(dc, cell, info, m_style.cornerMarkers);
    // Drawn after the borders and the selection, so that the arrow and the icon lie on top of
    // them.
    if (info->sortDirection != 0)
        DrawSortArrow(dc, cell, info);
    if (info->filterFlag)
        DrawFilterIcon(dc, cell, info);
    // 9. The previous clip back.
    SelectClipRgn(dc, hadClip ? previous : nullptr);
    // The context keeps its own copy of a clip region, so both regions can be deleted once the
    // previous clip, or none, is back in place.
    DeleteObject(clip);
    DeleteObject(previous);
}
