// The text of a cell: its formatted value, drawing (with markup, or as one
// turned line for a font with an escapement), measuring and the size the
// content needs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/btree.h"
#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/controls/cells/celltext.h"
#include "ui/framework/fontinfo.h"

namespace {

// The reference points either at the caller's font or at a function-local static, so it stays
// usable after the call. A null info is accepted here, unlike in TextArea.
const CGFontInfo& FontOf(const CCellPaintInfo* info)
{
    static const CGFontInfo systemFont;
    return info && info->font ? *info->font : systemFont;
}

// The text area: the cell less the margins.
CellTextRect TextArea(const RECT* cell, const CCellPaintInfo* info)
{
    // Needs a non-null info, which DrawText, DrawRotatedText and Measure check first. With a cell
    // from 10 to 110 and margins of 2 and 0, left becomes 12 and width 98.
    CellTextRect area;
    area.left = cell->left + info->leftMargin;
    area.top = cell->top;
    area.width = cell->right - cell->left - info->leftMargin - info->rightMargin;
    area.height = cell->bottom - cell->top;
    return area;
}

// Selects a font into a DC for the lifetime of the object.
class ScopedFont {
public:
    ScopedFont(HDC dc, const LOGFONTA& lf) : m_dc(dc), m_font(CreateFontIndirectA(&lf))
    {
        // When the font cannot be created, the DC keeps the font it had and m_old stays null, so
        // the destructor has nothing to put back.
        m_old = m_font ? SelectObject(dc, m_font) : nullptr;
    }
    ~ScopedFont()
    {
        // The former font goes back first, because GDI does not delete a font properly while it is
        // selected into a DC.
        if (m_old)
            SelectObject(m_dc, m_old);
        if (m_font)
            DeleteObject(m_font);
    }
    // A copy would delete the same font handle twice.
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;

private:
    HDC m_dc;
    HFONT m_font;
    // Borrowed from the DC and put back, not deleted here.
    HGDIOBJ m_old;
};

// Lets a unique_ptr own text from FormatTypedValue, which is released through the project's
// allocator and not with delete.
struct TextFree {
    void operator()(char* text) const { MemRealloc(text, 0, false); }
};

// Measures the text in the area; `movedLeft` receives how far the picture
// moved the area's left edge.
SIZE Measure(const CCell& cell, const char* text, HDC dc, const RECT* rect, const RECT* picture,
             const CCellPaintInfo* info, int32_t* movedLeft)
{
    // Set before the checks, so the early returns also leave a defined value.
    if (movedLeft)
        *movedLeft = 0;
    if (!text || !*text || !dc || !rect || !info)
        return SIZE{0, 0};
    const CGFontInfo& font = FontOf(info);
    ScopedFont selected(dc, font.m_logFont);
    CellTextRect area = TextArea(rect, info);
    // Kept because CellLayoutText changes the area in place when it makes room for the picture.
    const int32_t left = area.left;
    CCellTextRuns runs;
    int32_t widest = 0, total = 0;
    if (!CellLayoutText(dc, &area, picture, text, info, cell.GetAlignment(), &runs, &widest, &total))
        return SIZE{0, 0};
    // Just the totals are needed, but after a successful layout the runs belong to the caller. On
    // failure the layout has already emptied them.
    FreeCellTextRuns(&runs);
    if (movedLeft)
        *movedLeft = area.left - left;
    return SIZE{widest, total};
}

}  // namespace

char* CCell::PaintText(CCellPaintInfo* info) const
{
    const CBTreeNode* value = GetContent();
    // A null result means there is no text to draw: no value, a binary value, or a value that is
    // itself the picture.
    if (!value || TypedValueGetType(value) == CBTreeNode::kBinary || info->pictureIsFileImage)
        return nullptr;
    // The format may replace both colours. They travel as plain integers and are written back to
    // info, so a DrawText call that follows with the same info uses the new ones. The returned
    // text must be released by the caller, as TextFree does.
    int32_t fore = static_cast<int32_t>(info->textColor), back = static_cast<int32_t>(info->backColor);
    char* text = FormatTypedValue(value, info->format, &fore, &back);
    info->textColor = static_cast<COLORREF>(fore);
    info->backColor = static_cast<COLORREF>(back);
    return text;
}

void CCell::DrawText(const char* text, HDC dc, const RECT* cell, const RECT* picture, CCellPaintInfo* info) const
{
    if (!text || !*text || !dc || !cell || !info)
        return;
    const CGFontInfo& font = FontOf(info);
    // Layout with runs, wrapping and tabs works on horizontal text, so a turned font takes its own
    // path, where tags are not interpreted and the text is one line.
    if (font.m_logFont.lfEscapement) {
        DrawRotatedText(text, dc, cell, picture, info);
        return;
    }
    // Must come before CellLayoutText, which measures with the font it finds in the DC and selects
    // that one again at the end.
    ScopedFont selected(dc, font.m_logFont);
    CellTextRect area = TextArea(cell, info);
    CCellTextRuns runs;
    int32_t widest = 0, total = 0;
    if (!CellLayoutText(dc, &area, picture, text, info, GetAlignment(), &runs, &widest, &total))
        return;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = SetTextColor(dc, info->textColor), oldBack = GetBkColor(dc);
    // These follow the look of the latest run, so the DC is touched when a value really changes.
    COLORREF textColour = info->textColor, backColour = info->backColor;
    // The font that ScopedFont selected. It has to be back in the DC before the last made font is
    // deleted.
    HGDIOBJ base = GetCurrentObject(dc, OBJ_FONT);
    HFONT made = nullptr;
    // Runs that continue one another in the same font and colours are
    // drawn in one call; glyphs land on the same whole-unit advances.
    std::string pending;
    int32_t pendingX = 0, pendingY = 0, pendingEnd = 0;
    // Draws with the DC's present font and colours, so it must run before one of them is changed
    // for the next run.
    auto flush = [&] {
        if (!pending.empty())
            TextOutA(dc, pendingX, pendingY, pending.data(), static_cast<int>(pending.size()));
        pending.clear();
    };
    for (int32_t i = 0; i < runs.count; ++i) {
        const CCellTextRun* run = runs.runs[i];
        const bool sameLook = !run->fontChanged && run->textColor == textColour && run->backColor == backColour;
        // A run at x 2 with width 30 ends at 32, so a run starting at 32 on the same y joins it.
        // If justification moved that run to 37, the pending text is drawn first and a new piece
        // begins.
        if (!sameLook || run->IsTabs() || run->y != pendingY || run->x != pendingEnd)
            flush();
        if (run->fontChanged) {
            const LOGFONTA lf = CellRunFont(font.m_logFont, font.m_scale, *run);
            // If creation fails, the previous font stays selected and drawing goes on with it.
            if (HFONT next = CreateFontIndirectA(&lf)) {
                SelectObject(dc, next);
                if (made)
                    DeleteObject(made);
                made = next;
            }
        }
        if (run->textColor != textColour) {
            textColour = run->textColor;
            SetTextColor(dc, textColour);
        }
        if (run->backColor != backColour) {
            backColour = run->backColor;
            SetBkColor(dc, backColour);
            // Text on the cell's own back colour is drawn transparent, so what is already painted
            // behind it stays visible. A different back colour has to be filled in behind the
            // glyphs.
            SetBkMode(dc, backColour == info->backColor ? TRANSPARENT : OPAQUE);
        }
        // Skipped after the look is updated, not before: a tag can leave an empty run that carries
        // the font change for the runs behind it.
        if (run->IsTabs() || run->length == 0)
            continue;
        if (pending.empty()) {
            pendingX = run->x;
            pendingY = run->y;
        }
        pending.append(run->text, static_cast<size_t>(run->length));
        pendingEnd = run->x + run->width;
    }
    // The last piece has no following run that would draw it.
    flush();
    SelectObject(dc, base);
    if (made)
        DeleteObject(made);
    FreeCellTextRuns(&runs);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SetBkMode(dc, oldMode);
}

void CCell::DrawRotatedText(const char* text, HDC dc, const RECT* cell, const RECT* picture, CCellPaintInfo* info) const
{
    if (!text || !*text || !dc || !cell || !info)
        return;
    const LOGFONTA& lf = FontOf(info).m_logFont;
    // lfEscapement counts tenths of a degree and the division drops the remainder: 905 is treated
    // as 90, and 5 becomes 0 and takes the last branch below.
    const int32_t angle = lf.lfEscapement / 10;
    CellTextRect area = TextArea(cell, info);
    RECT pic = picture ? *picture : RECT{0, 0, 0, 0};
    const int32_t pw = pic.right - pic.left, ph = pic.bottom - pic.top;
    if (pw > 0 && ph > 0) {
        switch (GetAlignment()) {
        case 1:
            area.left += pic.right + 2;
            area.width -= pw + 2;
            break;
        case 2: area.width -= pw + 2; break;
        case 3: area.top += pic.bottom + 2; break;
        case 4: area.height -= ph + 2; break;
        case 5:
            // Text goes beside the picture if enough width is left, otherwise below it. With width
            // 60 and a picture ending at 20, 40 units remain, so left grows by 22.
            if (area.width - pic.right >= 12) {
                area.left += pic.right + 2;
                area.width -= pw + 2;
            } else {
                area.top += pic.bottom + 2;
            }
            break;
        case 6:
            if (area.height - (ph + 2) >= 10) {
                area.height -= ph + 2;
            } else {
                area.left += pic.right + 2;
                area.width -= pw + 2;
            }
            break;
        case 7:
            if (area.width - (pw + 2) >= 10)
                area.width -= pw + 2;
            else
                area.top += pic.bottom + 2;
            break;
        case 8:
            if (area.height - (ph + 2) >= 10)
                area.height -= ph + 2;
            else
                area.width -= pw + 2;
            break;
        default: break;
        }
    }
    ScopedFont selected(dc, lf);
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    SIZE extent{};
    // The extent is that of the unturned text: cx is its length along the baseline and cy its
    // height, whatever the angle.
    GetTextExtentPoint32A(dc, text, n, &extent);
    const int32_t cx = extent.cx, cy = extent.cy;
    int32_t x, y;
    if (angle >= 1 && angle <= 89) {
        x = area.left;
        y = area.top + cx / 2 + area.height - cy / 2;
    } else if (angle == 90) {
        // Text at 90 degrees runs upward from its start point. For an area at 0, 0 of 50 by 100
        // and an extent of 40 by 16, x is 17 and y is 70, so the text covers 70 up to 30 and is
        // centred both ways.
        x = area.left + cy / 2 + area.width / 2 - cy;
        y = area.top + cx / 2 + area.height / 2;
    } else if (angle > 90) {
        x = area.left + cy / 2 + area.width - cy;
        y = area.top + area.height;
    } else if (angle == -90) {
        // Here the text runs downward. The same numbers give x 33 and y 30, which covers the same
        // centred strip from the other end.
        x = area.left + cy / 2 + area.width / 2;
        y = area.top + cx / 2 + area.height / 2 - cx;
    } else if (angle < -90) {
        x = area.left + area.width - cy / 2;
        y = area.top + cx / 2 + cy / 2;
    } else {
        x = area.left + cy / 2;
        y = area.top + cx / 2;
    }
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = SetTextColor(dc, info->textColor);
    TextOutA(dc, x, y, text, n);
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
}

SIZE CCell::MeasureText(HDC dc, const RECT* rect, const RECT* picture, const CCellPaintInfo* info) const
{
    const CBTreeNode* value = GetContent();
    if (!value)
        return SIZE{0, 0};
    std::unique_ptr<char, TextFree> text(FormatTypedValue(value, nullptr, nullptr, nullptr));
    // Measure answers a zero size for null or empty text, and the unique_ptr releases the text on
    // return.
    return Measure(*this, text.get(), dc, rect, picture, info, nullptr);
}

SIZE CCell::CalcSize(HDC dc, CCellPaintInfo* info) const
{
    if (!info)
        return SIZE{0, 0};
    const int32_t w = info->width, h = info->height;
    // The cell is moved to the origin, since only the size matters, and its width is the one the
    // text wraps at.
    const RECT cell{0, 0, w, h};
    RECT picture{0, 0, 0, 0};
    int32_t allowance = 0, pictureHeight = 0;
    if (info->pictureNumber >= 0) {
        RECT placed{}, source{};
        if (PlaceImage(&cell, info, &placed, &source)) {
            allowance = placed.right - placed.left + 4;
            pictureHeight = placed.bottom - placed.top;
            // The rectangle handed to the layout is already widened by the 4 units of the
            // allowance. A picture 16 wide gives 20, and with alignment 1 ShrinkForImage then
            // moves the text by 24.
            picture = RECT{0, 0, allowance, pictureHeight};
        }
    }
    SIZE content{0, 0};
    int32_t movedLeft = 0;
    switch (GetContentKind()) {
    case kCellText: {
        const CBTreeNode* value = GetContent();
        std::unique_ptr<char, TextFree> text(value ? FormatTypedValue(value, nullptr, nullptr, nullptr) : nullptr);
        content = Measure(*this, text.get(), dc, &cell, &picture, info, &movedLeft);
        break;
    }
    case kCellSeparator: content = SIZE{w, 9}; break;
    case kCellBarcode:
    case 2: content = SIZE{w, h}; break;
    default: break;
    }
    // The text's shift already contains the picture's width, so the larger of the two is added,
    // not their sum: 24 against 20 adds 24. If the picture does not move the left edge, the
    // allowance alone is added.
    return SIZE{content.cx + std::max(movedLeft, allowance), std::max<LONG>(content.cy, pictureHeight)};
}
