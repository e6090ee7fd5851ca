/*
 * Keeps a screen DC in step with a printer DC, so that a page drawn in printer units appears at
 * the chosen zoom. Mapping setters change the printer DC, then a Mirror method reads the result
 * back and reproduces it on the screen; colours and non-font stock objects go to both directly.
 * The extents cached by MirrorMapMode feed the origin, clipping and font code, so they must be
 * current before any of those run. SetAttributeDC and SetOutputDC supply the two DCs, and
 * ReleaseOutputDC gives the window's back. Text without caller widths passes through LayoutText,
 * which turns printer widths into screen advances.
 */
#include "ui/framework/previewdc.h"

#include "platform/kernel/muldiv.h"
#include "platform/print/printdc.h"

#include <climits>
#include <cstdlib>
#include <cstring>

CG_IMPLEMENT_DYNCREATE(CGPreviewDC, CGDC)

namespace {

// Stands in m_saveDifference for "the last SaveDC had no screen DC". The member starts with the
// same value in the header, so the two must change together.
constexpr int kNoScreenSave = 0x7FFF;

// Every printer DC of this platform draws in 24-bit colour: a colour is
// its own nearest.
COLORREF NearestPrinterColour(HDC, COLORREF colour)
{
    return colour & 0x00FFFFFFu;
}

// The stock font indices are contiguous except for DEFAULT_PALETTE, which lies inside the range
// and has to be excluded.
bool IsStockFont(int index)
{
    return index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE;
}

}  // namespace

int MultMultDivDiv(int factor, int a, int b, int c, int d)
{
    // Three 32-bit factors need at most 96 bits, so neither product can overflow here. 1 * 16384 *
    // 96 / (1 * 600) is 2621.44 and gives 2621.
    const __int128 num = static_cast<__int128>(factor) * a * b;
    const __int128 den = static_cast<__int128>(c) * d;
    if (den == 0)
        return num < 0 ? INT_MIN : INT_MAX;
    const bool negative = (num < 0) != (den < 0);
    const auto n = static_cast<unsigned __int128>(num < 0 ? -num : num);
    const auto m = static_cast<unsigned __int128>(den < 0 ? -den : den);
    // Adding half the denominator before dividing rounds to nearest: 5/2 becomes (5 + 1) / 2 = 3.
    // Working on magnitudes and applying the sign last makes -5/2 come out as -3.
    const unsigned __int128 q = (n + m / 2) / m;
    if (q > static_cast<unsigned __int128>(INT_MAX))
        return negative ? INT_MIN : INT_MAX;
    return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

CGPreviewDC::CGPreviewDC() = default;

// GDI does not delete a font that is still selected into a DC, so the output DC should have been
// released before the object goes away.
CGPreviewDC::~CGPreviewDC()
{
    if (m_screenFont)
        ::DeleteObject(m_screenFont);
    // The output DC is the window's: never deleted here.
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
}

// Opens a screen DC of its own, so the resolution is available before an output DC has been set.
// 96 is the fallback when the DC cannot be created or reports nothing positive.
int CGPreviewDC::ScreenDpi(int index) const
{
    HDC screen = CreateScreenDC();
    const int dpi = screen ? GetDeviceCaps(screen, index) : 96;
    if (screen)
        DeleteDC(screen);
    return dpi > 0 ? dpi : 96;
}

void CGPreviewDC::SetAttributeDC(HDC printer)
{
    m_hAttribDC = printer;
    // The mapping comes first because MirrorFont compares heights through the extents it computes.
    // With no output DC yet, this only fills the cached extents and makes sure a printer font is
    // selected.
    MirrorMapMode(true);
    MirrorFont();
    MirrorAttributes();
}

void CGPreviewDC::SetOutputDC(HDC screen)
{
    // Saved before anything is selected or mapped, so that ReleaseOutputDC hands the window its DC
    // back as it was.
    m_savedScreenLevel = screen ? ::SaveDC(screen) : 0;
    m_hDC = screen;
    if (m_hAttribDC && m_hDC) {
        MirrorMapMode(false);
        // A font made for an earlier output DC is reused; it is built only if there is none yet.
        if (!m_screenFont)
            MirrorFont();
        else
            ::SelectObject(m_hDC, m_screenFont);
        MirrorAttributes();
    }
}

void CGPreviewDC::ReleaseOutputDC()
{
    // Restoring also takes m_screenFont out of the DC, which allows it to be deleted later. The
    // font itself is kept for the next SetOutputDC.
    if (m_hDC)
        ::RestoreDC(m_hDC, m_savedScreenLevel);
    m_hDC = nullptr;
}

int CGPreviewDC::SaveDC()
{
    const int level = m_hAttribDC ? ::SaveDC(m_hAttribDC) : 0;
    if (m_hDC) {
        // The screen font is ours: the saved state must not hold it.
        ::SelectObject(m_hDC, ::GetStockObject(SYSTEM_FONT));
        // The two DCs number their saves separately. If the printer returns level 1 while the
        // screen, already saved once by SetOutputDC, returns 2, the difference is 1, and
        // RestoreDC(1) restores the screen to level 2. MirrorFont deletes the old font when it
        // builds a new one, so a saved state holding it would end up with a dead handle.
        const int screenLevel = ::SaveDC(m_hDC);
        m_saveDifference = screenLevel - level;
        if (m_screenFont)
            ::SelectObject(m_hDC, m_screenFont);
    } else {
        m_saveDifference = kNoScreenSave;
    }
    return level;
}

BOOL CGPreviewDC::RestoreDC(int level)
{
    BOOL ok = m_hAttribDC ? ::RestoreDC(m_hAttribDC, level) : FALSE;
    if (ok && m_hDC && m_saveDifference != kNoScreenSave) {
        // -1 means "the latest save" to both DCs and is passed on unshifted; other levels are
        // moved by the recorded difference.
        ok = ::RestoreDC(m_hDC, level == -1 ? -1 : level + m_saveDifference);
        // Restoring may have brought back another printer font, so the handle is read again from
        // the DC. The screen came back with the system font that SaveDC had put in, hence the
        // rebuild.
        m_printerFont = static_cast<HFONT>(::GetCurrentObject(m_hAttribDC, OBJ_FONT));
        MirrorFont();
    }
    return ok;
}

HGDIOBJ CGPreviewDC::SelectStockObject(int index)
{
    HGDIOBJ stock = ::GetStockObject(index);
    // A stock font cannot go to the screen directly: it is selected into the printer, and
    // MirrorFont builds a screen font from the metrics the printer reports. Other stock objects
    // are selected into both DCs as they are.
    if (IsStockFont(index)) {
        HGDIOBJ old = m_hAttribDC ? ::SelectObject(m_hAttribDC, stock) : nullptr;
        if (stock != m_printerFont) {
            m_printerFont = static_cast<HFONT>(stock);
            MirrorFont();
        }
        return old;
    }
    if (m_hDC)
        ::SelectObject(m_hDC, stock);
    return m_hAttribDC ? ::SelectObject(m_hAttribDC, stock) : nullptr;
}

HGDIOBJ CGPreviewDC::SelectFont(HFONT font)
{
    if (!font)
        return nullptr;
    HGDIOBJ old = m_hAttribDC ? ::SelectObject(m_hAttribDC, font) : nullptr;
    // Rebuilding the screen font is costly, so it is skipped when the printer font has not
    // changed.
    if (font != m_printerFont) {
        m_printerFont = font;
        MirrorFont();
    }
    return old;
}

COLORREF CGPreviewDC::SetBkColor(COLORREF colour)
{
    // The screen gets the low 24 bits, the printer the value as passed. The result is the
    // printer's previous colour, or CLR_INVALID without a printer.
    if (m_hDC)
        ::SetBkColor(m_hDC, NearestPrinterColour(m_hAttribDC, colour));
    return m_hAttribDC ? ::SetBkColor(m_hAttribDC, colour) : CLR_INVALID;
}

COLORREF CGPreviewDC::SetTextColor(COLORREF colour)
{
    if (m_hDC)
        ::SetTextColor(m_hDC, NearestPrinterColour(m_hAttribDC, colour));
    return m_hAttribDC ? ::SetTextColor(m_hAttribDC, colour) : CLR_INVALID;
}

int CGPreviewDC::SetMapMode(int mode)
{
    // The mode is given to the printer alone. The screen stays in MM_ANISOTROPIC, and
    // MirrorMapMode reproduces the effect of the mode through the extents.
    const int old = m_hAttribDC ? ::SetMapMode(m_hAttribDC, mode) : 0;
    MirrorMapMode(true);
    return old;
}

// The arguments and the returned origin are in printer device units; MirrorViewportOrg converts
// them for the screen. Without a printer the result is (0, 0).
POINT CGPreviewDC::SetViewportOrg(int x, int y)
{
    POINT old{0, 0};
    if (m_hAttribDC)
        ::SetViewportOrgEx(m_hAttribDC, x, y, &old);
    MirrorViewportOrg();
    return old;
}

POINT CGPreviewDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old{0, 0};
    if (m_hAttribDC)
        ::OffsetViewportOrgEx(m_hAttribDC, dx, dy, &old);
    MirrorViewportOrg();
    return old;
}

// An extent change alters the ratio between the DCs, so the cached extents are recomputed, which
// also places the origin again. The same holds for the three extent setters below.
SIZE CGPreviewDC::SetViewportExt(int cx, int cy)
{
    SIZE old{0, 0};
    if (m_hAttribDC)
        ::SetViewportExtEx(m_hAttribDC, cx, cy, &old);
    MirrorMapMode(true);
    return old;
}

SIZE CGPreviewDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    SIZE old{0, 0};
    if (m_hAttribDC)
        ::ScaleViewportExtEx(m_hAttribDC, xNum, xDenom, yNum, yDenom, &old);
    MirrorMapMode(true);
    return old;
}

SIZE CGPreviewDC::SetWindowExt(int cx, int cy)
{
    SIZE old{0, 0};
    if (m_hAttribDC)
        ::SetWindowExtEx(m_hAttribDC, cx, cy, &old);
    MirrorMapMode(true);
    return old;
}

SIZE CGPreviewDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    SIZE old{0, 0};
    if (m_hAttribDC)
        ::ScaleWindowExtEx(m_hAttribDC, xNum, xDenom, yNum, yDenom, &old);
    MirrorMapMode(true);
    return old;
}

void CGPreviewDC::SetScaleRatio(int numerator, int denominator)
{
    m_scaleNum = numerator;
    m_scaleDen = denominator;
    // Without a printer the ratio is just stored, and SetAttributeDC applies it later. The font is
    // rebuilt as well, because its fit is judged in screen pixels, which depend on the zoom.
    if (m_hAttribDC) {
        MirrorMapMode(true);
        MirrorFont();
    }
}

void CGPreviewDC::SetTopLeftOffset(POINT offset)
{
    m_topLeft = offset;
    MirrorViewportOrg();
}

// The window extent appears above and below the line and cancels out, leaving point * screen
// extent / printer extent. With extents 2621 and 16384, 600 printer pixels become 95.98, so 96. No
// origin is added, so sizes can be converted too.
POINT CGPreviewDC::PrinterDPtoScreenDP(POINT point) const
{
    return POINT{MultMultDivDiv(point.x, m_printerWindowExt.cx, m_screenViewportExt.cx, m_printerViewportExt.cx,
                                m_printerWindowExt.cx),
                 MultMultDivDiv(point.y, m_printerWindowExt.cy, m_screenViewportExt.cy, m_printerViewportExt.cy,
                                m_printerWindowExt.cy)};
}

// With recompute, reads the printer's extents and derives the screen's; without it, reapplies the
// cached ones, which is enough when only the output DC or its mapping has changed.
void CGPreviewDC::MirrorMapMode(bool recompute)
{
    if (!m_hAttribDC)
        return;
    if (recompute) {
        SIZE viewport{1, 1}, window{1, 1};
        ::GetViewportExtEx(m_hAttribDC, &viewport);
        ::GetWindowExtEx(m_hAttribDC, &window);
        // Doubled while small, so that the screen's rounding stays fine.
        const auto grow = [](LONG& w, LONG& v) {
            // From extents of 1 by 1, a 600 dpi printer and a 96 dpi screen at ratio 1/1 would
            // give 0.16, rounded to 0. Doubled to 16384 the result is 2621. Both values double
            // together, so their ratio holds. The zero tests keep the loop from running forever
            // when both are 0.
            while (w > -0x4000 && w < 0x4000 && v > -0x4000 && v < 0x4000 && w != 0 && v != 0) {
                w *= 2;
                v *= 2;
            }
        };
        grow(window.cx, viewport.cx);
        grow(window.cy, viewport.cy);
        m_printerWindowExt = window;
        m_printerViewportExt = viewport;
        const int printerX = GetDeviceCaps(m_hAttribDC, LOGPIXELSX), printerY = GetDeviceCaps(m_hAttribDC, LOGPIXELSY);
        m_screenViewportExt.cx =
            MultMultDivDiv(m_scaleNum, viewport.cx, ScreenDpi(LOGPIXELSX), m_scaleDen, printerX > 0 ? printerX : 1);
        m_screenViewportExt.cy =
            MultMultDivDiv(m_scaleNum, viewport.cy, ScreenDpi(LOGPIXELSY), m_scaleDen, printerY > 0 ? printerY : 1);
    }
    // The extents take effect only in a mode that allows them, so MM_ANISOTROPIC is set first. The
    // origin comes last because its conversion uses the new screen extent.
    if (m_hDC) {
        ::SetMapMode(m_hDC, MM_ANISOTROPIC);
        ::SetWindowExtEx(m_hDC, m_printerWindowExt.cx, m_printerWindowExt.cy, nullptr);
        ::SetViewportExtEx(m_hDC, m_screenViewportExt.cx, m_screenViewportExt.cy, nullptr);
        MirrorViewportOrg();
    }
}

void CGPreviewDC::MirrorViewportOrg()
{
    if (!m_hAttribDC || !m_hDC)
        return;
    POINT viewport{0, 0}, window{0, 0};
    ::GetViewportOrgEx(m_hAttribDC, &viewport);
    ::GetWindowOrgEx(m_hAttribDC, &window);
    // The viewport origin is in device pixels and must be converted, then shifted by the page's
    // place in the window. The window origin is in logical units, which both DCs share, and is
    // copied unchanged.
    const POINT screen = PrinterDPtoScreenDP(viewport);
    ::SetViewportOrgEx(m_hDC, screen.x + m_topLeft.x, screen.y + m_topLeft.y, nullptr);
    ::SetWindowOrgEx(m_hDC, window.x, window.y, nullptr);
}

void CGPreviewDC::ClipToPage()
{
    if (!m_hAttribDC || !m_hDC)
        return;
    // The left and top offsets are each taken off twice, treating the margins as symmetric. A
    // width of 5100 with an offset of 100 leaves 4900 printer pixels, or 784 on the screen with
    // extents 2621 and 16384.
    const POINT size = PrinterDPtoScreenDP(
        POINT{GetDeviceCaps(m_hAttribDC, PHYSICALWIDTH) - 2 * GetDeviceCaps(m_hAttribDC, PHYSICALOFFSETX),
              GetDeviceCaps(m_hAttribDC, PHYSICALHEIGHT) - 2 * GetDeviceCaps(m_hAttribDC, PHYSICALOFFSETY)});
    ::SetMapMode(m_hDC, MM_TEXT);
    ::SetWindowOrgEx(m_hDC, 0, 0, nullptr);
    ::SetViewportOrgEx(m_hDC, m_topLeft.x, m_topLeft.y, nullptr);
    ::IntersectClipRect(m_hDC, -1, -1, size.x + 2, size.y + 2);
    // IntersectClipRect takes logical coordinates, so MM_TEXT was set to clip in pixels. The clip
    // region is kept in device units and survives the return to the page mapping. It can only
    // narrow what was already there.
    MirrorMapMode(false);
}

void CGPreviewDC::MirrorFont()
{
    if (!m_hAttribDC)
        return;
    if (!m_printerFont) {
        // SelectStockObject records the font and calls back into this method, which then finds
        // m_printerFont set and continues. If the stock font were null, it would not call back, so
        // the recursion ends either way.
        SelectStockObject(DEVICE_DEFAULT_FONT);
        return;
    }
    if (!m_hDC)
        return;
    // Starts from the font's own description for what the metrics do not report, such as
    // escapement. The face, size and style are then replaced by what the printer actually
    // selected.
    LOGFONTA lf{};
    ::GetObjectA(m_printerFont, sizeof lf, &lf);
    char face[LF_FACESIZE] = {};
    ::GetTextFaceA(m_hAttribDC, LF_FACESIZE, face);
    std::memcpy(lf.lfFaceName, face, LF_FACESIZE);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    TEXTMETRICA tm{};
    ::GetTextMetricsA(m_hAttribDC, &tm);
    // A negative lfHeight asks for character height without internal leading: a tmHeight of 120
    // with leading 20 gives -100.
    lf.lfHeight = tm.tmHeight < 0 ? tm.tmHeight : tm.tmInternalLeading - tm.tmHeight;
    lf.lfWidth = tm.tmAveCharWidth;
    lf.lfWeight = tm.tmWeight;
    lf.lfItalic = tm.tmItalic;
    lf.lfUnderline = tm.tmUnderlined;
    lf.lfStrikeOut = tm.tmStruckOut;
    lf.lfCharSet = tm.tmCharSet;
    lf.lfPitchAndFamily = tm.tmPitchAndFamily;
    HFONT font = ::CreateFontIndirectA(&lf);
    ::SelectObject(m_hDC, font);
    TEXTMETRICA screen{};
    ::GetTextMetricsA(m_hDC, &screen);
    const int screenHeight = screen.tmHeight < 0 ? -screen.tmHeight : screen.tmHeight - screen.tmInternalLeading;
    const int vp = std::abs(m_screenViewportExt.cy),
              we = std::abs(m_printerWindowExt.cy) ? std::abs(m_printerWindowExt.cy) : 1;
    // Both heights are compared in screen pixels, so a difference lost in rounding does not count.
    // With extents 2621 and 16384, a wanted height of 100 is 16 pixels and an actual one of 110 is
    // 18, which triggers the second choice.
    const int want = MulDiv(-lf.lfHeight, vp, we);
    const int got = MulDiv(screenHeight, vp, we);
    if (want < got) {
        // The face came out too tall on the screen: let the font mapper
        // choose one of the right height.
        const BYTE family = lf.lfPitchAndFamily & 0xF0;
        lf.lfFaceName[0] = 0;
        lf.lfPitchAndFamily = static_cast<BYTE>(DEFAULT_PITCH | (family == FF_DECORATIVE ? FF_DECORATIVE : 0));
        HFONT again = ::CreateFontIndirectA(&lf);
        ::SelectObject(m_hDC, again);
        ::DeleteObject(font);
        font = again;
    }
    // By now the new font is selected into the screen DC, so the old one is free to be deleted.
    // Deleting before selecting would fail on a font still in use.
    if (m_screenFont)
        ::DeleteObject(m_screenFont);
    m_screenFont = font;
}

// Copies the drawing state except the font and the mapping, which have their own methods. Used
// when a DC is attached, since the DCs may differ in anything set before.
void CGPreviewDC::MirrorAttributes()
{
    if (!m_hAttribDC || !m_hDC)
        return;
    ::SelectObject(m_hDC, ::GetCurrentObject(m_hAttribDC, OBJ_PEN));
    ::SelectObject(m_hDC, ::GetCurrentObject(m_hAttribDC, OBJ_BRUSH));
    ::SetROP2(m_hDC, ::GetROP2(m_hAttribDC));
    ::SetBkMode(m_hDC, ::GetBkMode(m_hAttribDC));
    ::SetTextAlign(m_hDC, ::GetTextAlign(m_hAttribDC));
    ::SetPolyFillMode(m_hDC, ::GetPolyFillMode(m_hAttribDC));
    ::SetStretchBltMode(m_hDC, ::GetStretchBltMode(m_hAttribDC));
    ::SetTextColor(m_hDC, NearestPrinterColour(m_hAttribDC, ::GetTextColor(m_hAttribDC)));
    ::SetBkColor(m_hDC, NearestPrinterColour(m_hAttribDC, ::GetBkColor(m_hAttribDC)));
}

// Places each character in a cell of its printer width and returns the advances for ExtTextOutA.
// The state is const, yet with TA_UPDATECP the screen DC's current position is moved.
CGPreviewDC::TextLayout CGPreviewDC::LayoutText(int x, const char* text, int count, bool expandTabs, int tabCount,
                                                const int* tabStops, int tabOrigin) const
{
    TextLayout out;
    out.x = x;
    if (!m_hAttribDC || !text || count <= 0)
        return out;
    TEXTMETRICA printer{}, screen{};
    ::GetTextMetricsA(m_hAttribDC, &printer);
    if (m_hDC)
        ::GetTextMetricsA(m_hDC, &screen);
    SIZE a{0, 0};
    ::GetTextExtentPoint32A(m_hAttribDC, "A", 1, &a);
    out.extent.cy = a.cy;
    // With TA_UPDATECP, GDI draws from the current position and ignores the x passed in, so the
    // layout starts there too.
    if (m_hDC && (::GetTextAlign(m_hAttribDC) & TA_UPDATECP)) {
        POINT pos{0, 0};
        ::GetCurrentPositionEx(m_hDC, &pos);
        x = pos.x;
        out.x = x;
    }
    int tabWidth = 0;
    // A single stop is a repeating width. Otherwise the printer's default tab is used, which also
    // serves past the last of several stops.
    if (tabCount == 1 && tabStops)
        tabWidth = tabStops[0];
    else
        tabWidth = LOWORD(::GetTabbedTextExtentA(m_hAttribDC, "\t", 1, 0, nullptr));
    if (tabWidth <= 0)
        tabWidth = printer.tmAveCharWidth > 0 ? printer.tmAveCharWidth * 8 : 8;

    const auto nextTab = [&](int position) {
        const int rel = position - tabOrigin;
        if (tabCount > 1 && tabStops)
            for (int i = 0; i < tabCount; ++i)
                if (tabStops[i] > rel)
                    return tabOrigin + tabStops[i];
        // A position already on a stop moves to the next: with width 100 and origin 0, both 200
        // and 250 go to 300.
        return tabOrigin + (rel / tabWidth + 1) * tabWidth;
    };

    int leading = 0;        // advance before the first drawn character
    int position = x;       // the printer position the screen has reached
    int breakPosition = x;  // printer position of the last break
    int breakStart = 0;     // index the text since that break starts at
    // Space before a character can only be made by widening the advance of the one before it.
    // Before the first character there is none, so the gain collects in leading and moves the
    // starting point instead.
    const auto addToPrevious = [&](int gain) {
        if (out.advances.empty())
            leading += gain;
        else
            out.advances.back() += gain;
    };
    for (int i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool tab = expandTabs && c == '\t';
        if (c == printer.tmBreakChar || tab) {
            SIZE run{0, 0};
            // At a break the whole run is measured again, which corrects any drift from adding
            // single widths. If "ab" took 10 each and "ab " measures 30, b gains the missing 10
            // and the space is stored with advance 0. A tab is left out of the run and of the
            // output; its width goes to the previous advance.
            if (!tab || i > breakStart)
                ::GetTextExtentPoint32A(m_hAttribDC, text + breakStart, tab ? i - breakStart : i + 1 - breakStart,
                                        &run);
            int after = run.cx + breakPosition - printer.tmOverhang;
            if (tab)
                after = nextTab(after);
            addToPrevious(after - position);
            position = after;
            breakPosition = after;
            breakStart = i + 1;
            if (!tab) {
                out.chars.push_back(static_cast<char>(c));
                out.advances.push_back(0);
            }
            continue;
        }
        int printerWidth = 0, screenWidth = 0;
        if (!::GetCharWidth32A(m_hAttribDC, c, c, &printerWidth))
            printerWidth = printer.tmAveCharWidth;
        printerWidth -= printer.tmOverhang;
        if (!m_hDC || !::GetCharWidth32A(m_hDC, c, c, &screenWidth))
            screenWidth = printerWidth;
        else
            screenWidth -= screen.tmOverhang;
        // Centres the screen glyph in its printer cell. For a printer width of 10 and a screen
        // width of 6, the previous advance gains 2 and this one is 8. A wider screen glyph gives a
        // negative half and starts early.
        const int half = (printerWidth - screenWidth) / 2;
        addToPrevious(half);
        out.chars.push_back(static_cast<char>(c));
        out.advances.push_back(printerWidth - half);
        position += printerWidth;
    }
    out.extent.cx = position - x;
    // GDI aligns by the sum of the advances, which lacks leading. Left-aligned text starts later
    // by all of it, centred text by half. Right-aligned text still ends at x, and the caller uses
    // rightCorrection to move the current position.
    switch (::GetTextAlign(m_hAttribDC) & TA_CENTER) {
    case TA_CENTER: out.x = x + leading / 2; break;
    case TA_RIGHT: out.rightCorrection = leading; break;
    default: out.x = x + leading; break;
    }
    if (m_hDC && (::GetTextAlign(m_hAttribDC) & TA_UPDATECP)) {
        POINT pos{0, 0};
        ::GetCurrentPositionEx(m_hDC, &pos);
        ::MoveToEx(m_hDC, out.x, pos.y, nullptr);
    }
    return out;
}

BOOL CGPreviewDC::TextOut(int x, int y, const char* text, int count)
{
    return ExtTextOut(x, y, 0, nullptr, text, count < 0 ? 0 : static_cast<UINT>(count), nullptr);
}

BOOL CGPreviewDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                             const int* widths)
{
    if (!m_hDC)
        return FALSE;
    if (count == 0)
        return TRUE;
    // Caller widths are used as given, in logical units, and bypass the layout.
    if (widths)
        return ::ExtTextOutA(m_hDC, x, y, options, rect, text, count, widths);
    TextLayout layout = LayoutText(x, text, static_cast<int>(count), false, 0, nullptr, 0);
    const bool updateCp = (::GetTextAlign(m_hAttribDC) & TA_UPDATECP) != 0;
    const BOOL ok = ::ExtTextOutA(m_hDC, layout.x, y, options, rect, layout.chars.data(),
                                  static_cast<UINT>(layout.chars.size()), layout.advances.data());
    // Right-aligned drawing moves the current position left by the drawn width. That width lacks
    // the leading part, which is taken off here.
    if (updateCp && layout.rightCorrection) {
        POINT pos{0, 0};
        ::GetCurrentPositionEx(m_hDC, &pos);
        MoveTo(pos.x - layout.rightCorrection, pos.y);
    }
    return ok;
}

SIZE CGPreviewDC::TabbedTextOut(int x, int y, const char* text, int count, int tabCount, const int* tabStops,
                                int tabOrigin)
{
    if (count <= 0 || !m_hDC)
        return SIZE{0, 0};
    TextLayout layout = LayoutText(x, text, count, true, tabCount, tabStops, tabOrigin);
    const bool updateCp = (::GetTextAlign(m_hAttribDC) & TA_UPDATECP) != 0;
    // Text made of tabs alone leaves nothing to draw, but its extent is still returned.
    if (!layout.chars.empty())
        ::ExtTextOutA(m_hDC, layout.x, y, 0, nullptr, layout.chars.data(), static_cast<UINT>(layout.chars.size()),
                      layout.advances.data());
    if (updateCp && layout.rightCorrection) {
        POINT pos{0, 0};
        ::GetCurrentPositionEx(m_hDC, &pos);
        MoveTo(pos.x - layout.rightCorrection, pos.y);
    }
    return layout.extent;
}

int CGPreviewDC::DrawText(const char* text, int count, RECT* rect, UINT format)
{
    if (!m_hDC)
        return 0;
    // Measuring and line breaking are done by DrawTextA on the screen DC with the mirrored font,
    // not by LayoutText. The position can be copied to the printer as it is, since both DCs use
    // the same logical units.
    const int height = ::DrawTextA(m_hDC, text, count, rect, format);
    if (m_hAttribDC) {
        POINT pos{0, 0};
        ::GetCurrentPositionEx(m_hDC, &pos);
        ::MoveToEx(m_hAttribDC, pos.x, pos.y, nullptr);
    }
    return height;
}

BOOL CGPreviewDC::GrayString(HBRUSH, BOOL (*)(HDC, LPARAM, int), LPARAM data, int count, int x, int y, int, int)
{
    const auto* text = reinterpret_cast<const char*>(data);
    if (!text)
        return FALSE;
    // A count of 0 means the text is null-terminated and is measured here. TextOut would draw
    // nothing for 0.
    if (count == 0)
        count = static_cast<int>(std::strlen(text));
    return TextOut(x, y, text, count);
}

int CGPreviewDC::Escape(int escape, int inSize, const char* inData, void* outData)
{
    // Numbers in the gaps, such as 19 or 33, are not forwarded and answer 0, as does every escape
    // when no printer is attached.
    const bool passed = (escape >= 3 && escape <= 8) || (escape >= 12 && escape <= 14) ||
                        (escape >= 16 && escape <= 18) || (escape >= 20 && escape <= 24) ||
                        (escape >= 26 && escape <= 32) || escape == 34 || escape == 35 ||
                        (escape >= 256 && escape <= 259) || (escape >= 768 && escape <= 772) || escape == 4103 ||
                        escape == 4105 || escape == 4106;
    if (!passed || !m_hAttribDC)
        return 0;
    return ::Escape(m_hAttribDC, escape, inSize, inData, outData);
}
