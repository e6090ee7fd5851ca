// Painting a cell: clip, background, rotation, picture, content, then
// borders, focus frame or selection handles.
#include <initializer_list>
#include <memory>

#include "core/text/alloc.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"

namespace {

// Paints one cell in layers, each over the one before, and leaves the device context and the paint
// info as they were. The clip is narrowed first and restored last. A turned cell is painted in its
// own coordinates from (0, 0) under a world transform, with the content rectangle swapped to
// match; both are undone before the borders, which use the untransformed cell. The picture
// precedes the text because its placed rectangle decides what room the text gets. The text from
// PaintText is owned here and released through MemRealloc.
struct TextFree {
    void operator()(char* text) const { MemRealloc(text, 0, false); }
};

// World transforms of the rotation codes 1..5 for a cell at (x, y) of w x h.
XFORM RotationTransform(int32_t code, int x, int y, int w, int h)
{
    // GDI computes x' = x * eM11 + y * eM21 + eDx, and y' likewise. For code 1 and a 100 x 30 cell
    // at (10, 20), (0, 0) goes to the top right corner (110, 20) and (30, 0) to (110, 50), so
    // lines run downwards. Code 3 is a half turn, 4 mirrors left to right and 5, the default, top
    // to bottom.
    const auto f = [](int v) { return static_cast<float>(v); };
    switch (code) {
    case 1: return XFORM{0, 1, -1, 0, f(x + w), f(y)};
    case 2: return XFORM{0, -1, 1, 0, f(x), f(y + h)};
    case 3: return XFORM{-1, 0, 0, -1, f(x + w), f(y + h)};
    case 4: return XFORM{-1, 0, 0, 1, f(x + w), f(y)};
    default: return XFORM{1, 0, 0, -1, f(x), f(y + h)};
    }
}

bool InClass(int32_t code, std::initializer_list<int32_t> codes)
{
    for (int32_t c : codes)
        if (c == code)
            return true;
    return false;
}

}  // namespace

void CCell::Draw(HDC dc, int32_t mode, CCellPaintInfo* info)
{
    if (!dc || !info)
        return;
    const int32_t rotation = GetRotation(), kind = GetContentKind();
    const bool design = mode & 1;
    const RECT cell{info->x, info->y, info->x + info->width, info->y + info->height};

    // Clip to the cell and one unit around it; a barcode's quiet zones may
    // pass it on one side.
    POINT corners[2] = {{cell.left - 1, cell.top - 1}, {cell.right + 1, cell.bottom + 1}};
    // Clip regions are in device units, while the cell is in logical ones.
    LPtoDP(dc, corners, 2);
    if (kind == kCellBarcode) {
        // A quarter-turned barcode runs along the cell's height, so its open side is the bottom
        // instead of the right.
        if (rotation == 1 || rotation == 2)
            corners[1].y = 0x7FFF;
        else
            corners[1].x = 0x7FFF;
    }
    HRGN clip = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    HRGN previous = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn needs an existing region to fill and returns 1 only if the DC has a clip.
    // Intersecting with it keeps the cell inside the caller's clip.
    const bool hadClip = GetClipRgn(dc, previous) == 1;
    if (hadClip)
        CombineRgn(clip, clip, previous, RGN_AND);
    SelectClipRgn(dc, clip);

    std::unique_ptr<char, TextFree> text(PaintText(info));

    // A selected cell in design mode keeps its own background; its handles are drawn at the end.
    const bool selectionColour = IsSelected() && !design && !info->focusCell && !info->printing;
    if (info->fillBackground || IsSelected())
        FillBackground(dc, &cell, selectionColour ? kSelectionColor : info->backColor);

    // Turned and mirrored cells are painted at the origin through a world
    // transform.
    RECT area = cell;
    const RECT savedContent = info->contentRect;
    const int savedGraphicsMode = GetGraphicsMode(dc);
    XFORM savedTransform{};
    GetWorldTransform(dc, &savedTransform);
    const bool turned = rotation >= 1 && rotation <= 5;
    if (turned) {
        // SetWorldTransform fails unless the DC is in advanced mode.
        SetGraphicsMode(dc, GM_ADVANCED);
        const XFORM t = RotationTransform(rotation, cell.left, cell.top, info->width, info->height);
        SetWorldTransform(dc, &t);
        const bool swap = rotation == 1 || rotation == 2;
        // A quarter turn exchanges the sides: a 100 x 30 cell is laid out as 30 x 100.
        area = RECT{0, 0, swap ? info->height : info->width, swap ? info->width : info->height};
        if (swap) {
            const RECT c = info->contentRect;
            info->contentRect = RECT{c.left, c.top, c.left + (c.bottom - c.top), c.top + (c.right - c.left)};
        }
    }

    // Picture; with an alignment of its own on another side than the text's,
    // the text takes the part of the cell beyond it.
    RECT picture{0, 0, 0, 0};
    RECT textArea = area;
    if (info->pictureNumber >= 0) {
        DrawImage(dc, &area, info, &picture);
        const int32_t own = info->pictureAlignment;
        const int32_t textAlignment = GetAlignment();
        if (own != -1 && own != 0 && picture.right > picture.left) {
            // The code lists are the left, right, top and bottom sides as PlaceImage places them.
            // Corners belong to two, and the first side the text does not share wins: picture 5
            // with text 2 puts the text to the right, but with text 1 below.
            if (InClass(own, {1, 5, 6}) && !InClass(textAlignment, {1, 5, 6})) {
                textArea.left = picture.right;
                // The picture now lies outside the text area, so its rectangle is emptied.
                picture.right = picture.left;
            } else if (InClass(own, {2, 7, 8}) && !InClass(textAlignment, {2, 7, 8})) {
                textArea.right = picture.left;
                picture.right = picture.left;
            } else if (InClass(own, {3, 5, 7}) && !InClass(textAlignment, {3, 5, 7})) {
                textArea.top = picture.bottom;
                picture.bottom = picture.top;
            } else if (InClass(own, {4, 6, 8}) && !InClass(textAlignment, {4, 6, 8})) {
                textArea.bottom = picture.top;
                picture.bottom = picture.top;
            }
        }
        // The picture's rectangle is passed on relative to the text area's corner.
        OffsetRect(&picture, -textArea.left, -textArea.top);
    }

    switch (kind) {
    case kCellText: DrawText(text.get(), dc, &textArea, &picture, info); break;
    case kCellBarcode: {
        // Zint symbols are painted by DrawImage, which would blend them like a picture if this
        // flag stayed set.
        const bool blended = info->blendedPicture;
        info->blendedPicture = false;
        DrawBarcode(text.get(), dc, &textArea, &picture, info);
        info->blendedPicture = blended;
        break;
    }
    case kCellSeparator: DrawSeparatorLine(dc, &textArea, info); break;
    default: break;
    }

    if (turned) {
        // GDI leaves advanced mode only while the transform is the identity, so the mode is reset
        // last.
        ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
        SetWorldTransform(dc, &savedTransform);
        SetGraphicsMode(dc, savedGraphicsMode);
    }
    info->contentRect = savedContent;

    if (IsSelected() && design && !info->printing) {
        DrawSelection(dc, &cell);
        DrawBorders(dc, &cell, info, false);
    } else if (info->focusCell && !info->printing) {
        DrawFocusFrame(dc, &cell);
    } else {
        DrawBorders(dc, &cell, info, info->printing);
    }

    // A null region removes clipping altogether, as it was when the DC had none. SelectClipRgn
    // copies the region, so both handles can be deleted afterwards.
    SelectClipRgn(dc, hadClip ? previous : nullptr);
    DeleteObject(previous);
    DeleteObject(clip);
}
