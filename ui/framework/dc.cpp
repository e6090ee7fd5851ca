/*
 * Forwards drawing and state changes to one or two GDI device contexts. State setters go through
 * Both, which reaches the output DC and the attribute DC, so that the two stay in step when they
 * differ. Drawing and visibility tests use the output DC alone, and text is measured on the
 * attribute DC. A missing handle makes a call answer its failure value instead of reaching GDI.
 * The free functions at the end paint on a bare handle or combine rectangles.
 */
#include "ui/framework/dc.h"

#include "ui/framework/drawprims.h"

#include "platform/print/printdc.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <cstring>

CG_IMPLEMENT_DYNCREATE(CGDC, CObject)

CGDC::~CGDC()
{
    // Detach clears both members before the handle is deleted. Only the output DC is deleted; a
    // separate attribute DC remains its owner's business.
    if (m_hDC)
        ::DeleteDC(Detach());
}

// A handle already held is overwritten and not deleted, so it has to be detached first. Null is
// refused and changes nothing.
BOOL CGDC::Attach(HDC dc)
{
    if (!dc)
        return FALSE;
    m_hDC = dc;
    SetAttributeDC(dc);
    return TRUE;
}

// The caller owns the returned handle from here on; the destructor will no longer delete it.
HDC CGDC::Detach()
{
    HDC dc = m_hDC;
    ReleaseAttributeDC();
    m_hDC = nullptr;
    return dc;
}

// When both handles are the same the call runs once; otherwise a relative change such as
// OffsetViewportOrg would be applied twice. `failure` comes back only when neither DC is set.
template <class R, class F>
R CGDC::Both(R failure, F call)
{
    R result = failure;
    if (m_hDC && m_hDC != m_hAttribDC)
        result = call(m_hDC);
    if (m_hAttribDC)
        result = call(m_hAttribDC);
    return result;
}

int CGDC::SaveDC()
{
    int level = m_hAttribDC ? ::SaveDC(m_hAttribDC) : 0;
    // The two DCs may be at different depths, say levels 3 and 5, which one number cannot name; -1
    // makes RestoreDC undo the latest save on each.
    if (m_hDC && m_hDC != m_hAttribDC && ::SaveDC(m_hDC) != 0)
        level = -1;
    return level;
}

BOOL CGDC::RestoreDC(int level)
{
    BOOL ok = TRUE;
    // The call stands before `&& ok`, so the second DC is restored even when the first one failed.
    if (m_hDC && m_hDC != m_hAttribDC)
        ok = ::RestoreDC(m_hDC, level) && ok;
    if (m_hAttribDC)
        ok = ::RestoreDC(m_hAttribDC, level) && ok;
    return ok;
}

HGDIOBJ CGDC::SelectStockObject(int index)
{
    HGDIOBJ stock = ::GetStockObject(index);
    return Both<HGDIOBJ>(nullptr, [&](HDC dc) { return ::SelectObject(dc, stock); });
}

// The object returned is the one the attribute DC held. Selecting it back puts it into both DCs,
// whatever the output DC held before.
HGDIOBJ CGDC::SelectObject(HGDIOBJ object)
{
    return Both<HGDIOBJ>(nullptr, [&](HDC dc) { return ::SelectObject(dc, object); });
}

COLORREF CGDC::SetBkColor(COLORREF colour)
{
    return Both<COLORREF>(CLR_INVALID, [&](HDC dc) { return ::SetBkColor(dc, colour); });
}

COLORREF CGDC::SetTextColor(COLORREF colour)
{
    return Both<COLORREF>(CLR_INVALID, [&](HDC dc) { return ::SetTextColor(dc, colour); });
}

int CGDC::SetMapMode(int mode)
{
    return Both(0, [&](HDC dc) { return ::SetMapMode(dc, mode); });
}

int CGDC::SetBkMode(int mode)
{
    return Both(0, [&](HDC dc) { return ::SetBkMode(dc, mode); });
}

int CGDC::SetPolyFillMode(int mode)
{
    return Both(0, [&](HDC dc) { return ::SetPolyFillMode(dc, mode); });
}

int CGDC::SetROP2(int rop2)
{
    return Both(0, [&](HDC dc) { return ::SetROP2(dc, rop2); });
}

int CGDC::SetStretchBltMode(int mode)
{
    return Both(0, [&](HDC dc) { return ::SetStretchBltMode(dc, mode); });
}

UINT CGDC::SetTextAlign(UINT align)
{
    return Both<UINT>(GDI_ERROR, [&](HDC dc) { return ::SetTextAlign(dc, align); });
}

// The rectangle is read without a test, so it must not be null whenever a DC is set.
int CGDC::ExcludeClipRect(const RECT* r)
{
    return Both(0, [&](HDC dc) { return ::ExcludeClipRect(dc, r->left, r->top, r->right, r->bottom); });
}

int CGDC::IntersectClipRect(const RECT* r)
{
    return Both(0, [&](HDC dc) { return ::IntersectClipRect(dc, r->left, r->top, r->right, r->bottom); });
}

// The operations answering a previous point or size fill it from each call
// in turn, so the attribute DC's value is the one left.
POINT CGDC::SetViewportOrg(int x, int y)
{
    POINT old{0, 0};
    Both(0, [&](HDC dc) { return ::SetViewportOrgEx(dc, x, y, &old); });
    return old;
}

// The offset is added to each DC's own origin, so two origins that already differ keep their
// distance.
POINT CGDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old{0, 0};
    Both(0, [&](HDC dc) { return ::OffsetViewportOrgEx(dc, dx, dy, &old); });
    return old;
}

POINT CGDC::SetWindowOrg(int x, int y)
{
    POINT old{0, 0};
    Both(0, [&](HDC dc) { return ::SetWindowOrgEx(dc, x, y, &old); });
    return old;
}

POINT CGDC::MoveTo(int x, int y)
{
    POINT old{0, 0};
    Both(0, [&](HDC dc) { return ::MoveToEx(dc, x, y, &old); });
    return old;
}

SIZE CGDC::SetViewportExt(int cx, int cy)
{
    SIZE old{0, 0};
    Both(0, [&](HDC dc) { return ::SetViewportExtEx(dc, cx, cy, &old); });
    return old;
}

// GDI multiplies before it divides: an extent of 100 scaled by 3 / 2 becomes 150.
SIZE CGDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    SIZE old{0, 0};
    Both(0, [&](HDC dc) { return ::ScaleViewportExtEx(dc, xNum, xDenom, yNum, yDenom, &old); });
    return old;
}

SIZE CGDC::SetWindowExt(int cx, int cy)
{
    SIZE old{0, 0};
    Both(0, [&](HDC dc) { return ::SetWindowExtEx(dc, cx, cy, &old); });
    return old;
}

SIZE CGDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    SIZE old{0, 0};
    Both(0, [&](HDC dc) { return ::ScaleWindowExtEx(dc, xNum, xDenom, yNum, yDenom, &old); });
    return old;
}

// The attribute DC draws nothing; only its current position moves to the end point, so that it
// agrees with the output DC for the next line. The result tells only about the output DC.
BOOL CGDC::LineTo(int x, int y)
{
    if (m_hAttribDC && m_hAttribDC != m_hDC)
        ::MoveToEx(m_hAttribDC, x, y, nullptr);
    return m_hDC && ::LineTo(m_hDC, x, y);
}

int CGDC::GetClipBox(RECT* rect) const
{
    // ERROR is 0 and so differs from NULLREGION (1), the answer for an empty clip area.
    return m_hDC ? ::GetClipBox(m_hDC, rect) : ERROR;
}

BOOL CGDC::PtVisible(int x, int y) const
{
    return m_hDC && ::PtVisible(m_hDC, x, y);
}

BOOL CGDC::RectVisible(const RECT* rect) const
{
    return m_hDC && ::RectVisible(m_hDC, rect);
}

BOOL CGDC::TextOut(int x, int y, const char* text, int count)
{
    return m_hDC && ::TextOutA(m_hDC, x, y, text, count);
}

BOOL CGDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* widths)
{
    return m_hDC && ::ExtTextOutA(m_hDC, x, y, options, rect, text, count, widths);
}

SIZE CGDC::TabbedTextOut(int x, int y, const char* text, int count, int tabCount, const int* tabStops, int tabOrigin)
{
    if (!m_hDC)
        return SIZE{0, 0};
    auto extent = static_cast<DWORD>(::TabbedTextOutA(m_hDC, x, y, text, count, tabCount, tabStops, tabOrigin));
    // A raw result of 0x00100050 becomes cx 80 and cy 16.
    return SIZE{static_cast<LONG>(extent & 0xFFFF), static_cast<LONG>(extent >> 16)};
}

int CGDC::DrawText(const char* text, int count, RECT* rect, UINT format)
{
    return m_hDC ? ::DrawTextA(m_hDC, text, count, rect, format) : 0;
}

// A given procedure receives only the DC, the data and the count; x and y apply to the plain text
// case. The old text colour is put back on every path, including the one for a null text.
BOOL CGDC::GrayString(HBRUSH, BOOL (*outputProc)(HDC, LPARAM, int), LPARAM data, int count, int x, int y, int, int)
{
    if (!m_hDC)
        return FALSE;
    COLORREF old = ::SetTextColor(m_hDC, GetSysColor(COLOR_GRAYTEXT));
    BOOL ok;
    if (outputProc) {
        ok = outputProc(m_hDC, data, count);
    } else {
        const auto* text = reinterpret_cast<const char*>(data);
        if (!text)
            return ::SetTextColor(m_hDC, old), FALSE;
        // A count of 0 means the text is zero-terminated and is measured here.
        if (count == 0)
            count = static_cast<int>(std::strlen(text));
        ok = ::TextOutA(m_hDC, x, y, text, count);
    }
    ::SetTextColor(m_hDC, old);
    return ok;
}

int CGDC::Escape(int escape, int inSize, const char* inData, void* outData)
{
    return m_hDC ? ::Escape(m_hDC, escape, inSize, inData, outData) : 0;
}

// Measures with the font selected in the attribute DC; a null text or a missing DC gives (0, 0).
SIZE CGDC::GetTextExtent(const char* text) const
{
    SIZE size{0, 0};
    if (m_hAttribDC && text)
        ::GetTextExtentPoint32A(m_hAttribDC, text, static_cast<int>(std::strlen(text)), &size);
    return size;
}

void CGDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    if (m_hDC)
        ::FillSolidRect(m_hDC, x, y, cx, cy, colour);
}

// The top and left lines stop one pixel short, leaving the shared corners to the other colour. The
// right and bottom lines are drawn backwards from the outer edge: with x 10 and cx 20 the right
// one spans 30 to 29, which is column 29, the last inside.
void CGDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL FillSolidRect(HDC dc, int x, int y, int cx, int cy, COLORREF colour)
{
    ::SetBkColor(dc, colour);
    // Opaque text output without any characters paints the rectangle in the background colour, so
    // no brush has to be made. That colour stays set in the DC.
    RECT r{x, y, x + cx, y + cy};
    return ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void DrawFilledFrame(HDC dc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight, COLORREF fill)
{
    const RECT r{x, y, x + cx, y + cy};
    Draw3dRect(dc, &r, topLeft, bottomRight);
    // Inset by one pixel per side to keep the frame: 20 by 10 leaves a fill of 18 by 8.
    FillSolidRect(dc, x + 1, y + 1, cx - 2, cy - 2, fill);
}

// In the bounding case `a` and `b` are read again after `*out` is written, so `out` must not be
// one of them.
BOOL IntersectOrBoundRect(RECT* out, const RECT* a, const RECT* b)
{
    if (a->left != a->right && a->top != a->bottom && b->left != b->right && b->top != b->bottom)
        return ::IntersectRect(out, a, b);
    RECT bound{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
               std::max(a->bottom, b->bottom)};
    *out = bound;
    // The sizes add up to at least the bound exactly when no gap lies between. Widths 0..10 and
    // 10..30 give 10 + 20 = 30 against 30, which passes; 0..10 and 12..30 give 28 against 30,
    // which fails.
    LONG widths = (a->right - a->left) + (b->right - b->left);
    LONG heights = (a->bottom - a->top) + (b->bottom - b->top);
    return widths >= bound.right - bound.left && heights >= bound.bottom - bound.top;
}
