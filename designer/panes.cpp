/*
 * Draws and runs the bars around a list view: a ruler, draggable splitters and panes for frozen
 * columns or rows. The ruler converts document units to pixels through the view's document,
 * leaving gaps where section strips lie, and paints its numbers, ticks and strips itself. A
 * splitter does not move anything: it reports the pointer's screen position to its parent by
 * message. A frozen pane paints nothing either, but lends its device context to the view. The
 * ruler and the splitter answer the frame's layout message by adding their own size to a shared
 * record.
 */
#include "designer/panes.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/muldiv.h"
#include "platform/window/sysparams.h"
#include "platform/window/winuser.h"
#include "ui/framework/dc.h"
#include "ui/framework/wndclass.h"
#include "ui/listview/listview.h"

namespace {

// Steps in document units: a short tick, a long tick and a number. Each must divide the next,
// because CollectMarks drops duplicates by remainder.
constexpr int32_t kSmallStep = 250;
constexpr int32_t kLargeStep = 500;
constexpr int32_t kLabelStep = 1000;
constexpr COLORREF kBandColour = RGB(0, 0, 128);
// Message numbers for the parent (split) and the view (frozen drawing); the receiving windows must
// handle the same values.
constexpr UINT kSplitMessageX = 1176;
constexpr UINT kSplitMessageY = 1177;
constexpr UINT kDrawFrozenColumns = 1174;
constexpr UINT kDrawFrozenRows = 1175;

// A pane's part of the frame's layout: a vertical pane takes its width, a
// horizontal one its height.
LRESULT AddPaneToLayout(HWND wnd, bool vertical, LPARAM lParam)
{
    auto* layout = reinterpret_cast<CGLayoutRecord*>(lParam);
    // A hidden pane adds nothing, so it takes no room.
    if (!layout || !IsWindowVisible(wnd))
        return 0;
    RECT r{};
    GetWindowRect(wnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (vertical) {
        // Sizes add up along the stacking direction and the largest counts across it: vertical
        // panes 20 by 300 and 5 by 400 give 25 by 400.
        layout->size.cx += w;
        layout->size.cy = std::max<LONG>(layout->size.cy, h);
    } else {
        layout->size.cy += h;
        layout->size.cx = std::max<LONG>(layout->size.cx, w);
    }
    return 0;
}

const char* PaneClass()
{
    return CG_WNDCLASS_WINDOW;
}

}  // namespace

// ---- ruler ----

CBlankovarRuler::CBlankovarRuler()
{
    MakeFont();
}

// The delegated constructor makes the font first, so it is ready before the window can paint.
CBlankovarRuler::CBlankovarRuler(CGWnd* frame, CCListView* view) : CBlankovarRuler()
{
    CreateRuler(frame, view);
}

CBlankovarRuler::~CBlankovarRuler()
{
    if (m_font)
        DeleteObject(m_font);
}

bool CBlankovarRuler::CreateRuler(CGWnd* frame, CCListView* view)
{
    m_view = view;
    // Created hidden and with no size; it has to be sized and shown before anything appears.
    return CreateEx(0, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, frame, 0, nullptr,
                    PaneClass()) != FALSE;
}

void CBlankovarRuler::MakeFont()
{
    // Frees the previous font, since this runs again after each change of direction or zoom.
    if (m_font)
        DeleteObject(m_font);
    NONCLIENTMETRICSA metrics{};
    // The size must be filled in, or Windows rejects the call and Arial is used.
    metrics.cbSize = sizeof metrics;
    LOGFONTA font{};
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font = metrics.lfMessageFont;
    else
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
    font.lfHeight = FontHeight();
    font.lfWidth = 0;
    // Angles are in tenths of a degree, so 900 turns the text to run upwards. The direction is
    // part of the font, which is why SetVertical has to rebuild it.
    font.lfEscapement = font.lfOrientation = m_vertical ? 900 : 0;
    m_font = CreateFontIndirectA(&font);
}

// The negative sign asks GDI for character height rather than cell height. At 100 percent the
// result is -9, at 50 percent -5; the minimum of 1 avoids 0, which would make GDI choose a default
// size.
int32_t CBlankovarRuler::FontHeight() const
{
    // 7 points at the screen's 96 pixels an inch, scaled.
    return -std::max(1, MulDiv(MulDiv(7, 96, 72), m_fontScale, 100));
}

bool CBlankovarRuler::InsertBand(int32_t index, int32_t extent, int32_t thickness)
{
    // An index equal to the count appends; a full table or an index outside the range changes
    // nothing.
    if (m_bandCount >= kMaxBands || index < 0 || index > m_bandCount)
        return false;
    // Shifts from the end down, so that no band is overwritten before it is copied.
    for (int32_t i = m_bandCount; i > index; --i)
        m_bands[i] = m_bands[i - 1];
    m_bands[index] = Band{extent, thickness};
    ++m_bandCount;
    return true;
}

void CBlankovarRuler::SetSkipPosition(int32_t position)
{
    // Ticks at this position are left out by CollectMarks, though a number there is still drawn.
    m_skip = position;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CBlankovarRuler::SetScrollPosition(int32_t position)
{
    if (position == m_scroll)
        return;
    // Cells and strips are converted to pixels separately, then added. Without a view or strips,
    // going from 1000 to 1500 gives 150 - 100 = 50 pixels.
    const int32_t delta = ToPixels(position - ShownGapSum(position)) - ToPixels(m_scroll - ShownGapSum(m_scroll)) +
                          ToPixels(ShownGapSum(position)) - ToPixels(ShownGapSum(m_scroll));
    // Stored even without a window, so a later first paint starts at the right place.
    m_scroll = position;
    if (!m_hWnd)
        return;
    // Moves the existing picture and invalidates just the uncovered part; UpdateWindow then paints
    // that part at once, before another scroll can shift it.
    if (m_vertical)
        ::ScrollWindowEx(m_hWnd, 0, -delta, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    else
        ::ScrollWindowEx(m_hWnd, -delta, 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    ::UpdateWindow(m_hWnd);
}

void CBlankovarRuler::SetPixelOffset(int32_t pixels)
{
    if (pixels == m_offset)
        return;
    // The offset moves the strip's start and all marks together, so the whole window is repainted.
    m_offset = pixels;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CBlankovarRuler::SetVertical(bool vertical)
{
    m_vertical = vertical;
    MakeFont();
}

void CBlankovarRuler::SetZoom(int32_t percent)
{
    // The font shrinks with the zoom but never grows past its normal size: 50 stays 50, 150
    // becomes 100.
    m_fontScale = std::min(percent, 100);
    MakeFont();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int32_t CBlankovarRuler::ToPixels(int32_t units) const
{
    // Without a view, ten units make one pixel, so 1000 units become 100 pixels.
    if (!m_view)
        return units / 10;
    return m_vertical ? m_view->Doc().LogicalToScreenY(units) : m_view->Doc().LogicalToScreenX(units);
}

// Sums the thickness of the strips that lie before a position. With bands of extent 1000 and 500
// and strips of 100 and 50, position 1550 gives 150 when it excludes strips, but 100 when shown is
// true, because the second band then ends at 1600.
int32_t CBlankovarRuler::StripsBefore(int32_t position, bool shown) const
{
    // Cells lie in document units without the strips: a band ends at the
    // sum of the extents so far, as the view measures it. A shown position
    // counts the earlier strips as well.
    int32_t end = 0, gaps = 0;
    for (int32_t i = 0; i < m_bandCount; ++i) {
        end += m_bands[i].extent;
        // A position exactly at a band's end already counts that band's strip.
        if (position < end)
            break;
        gaps += m_bands[i].thickness;
        if (shown)
            end += m_bands[i].thickness;
    }
    return gaps;
}

int32_t CBlankovarRuler::PositionToPixel(int32_t position) const
{
    // The position excludes strips while m_scroll includes them, so the gaps are added before
    // subtracting. With no view or strips, scroll 500 and offset 20, position 1000 lands on pixel
    // 70.
    return ToPixels(position + GapSum(position) - m_scroll) + m_offset;
}

void CBlankovarRuler::CollectMarks(int32_t length, void (*add)(void*, const Mark&), void* argument) const
{
    // Takes the strips out of the scroll position, because marks are counted in units without
    // them.
    const int32_t start = m_scroll - ShownGapSum(m_scroll);
    for (const int32_t step : {kSmallStep, kLargeStep, kLabelStep}) {
        // Rounds down to a step, also for negative values, then goes one step further back so that
        // a number cut by the edge is still drawn. With step 1000, start 1300 gives 0 and start
        // -300 gives -2000.
        int32_t p = (start >= 0 ? start / step : (start - step + 1) / step) * step - step;
        for (;; p += step) {
            const int32_t pixel = PositionToPixel(p);
            // The only way out of the inner loop, so pixels must grow with the position; OnDraw
            // checks the document's scale before calling.
            if (pixel > length)
                break;
            // Finer steps give way to coarser ones: 2000 gets just its number, and 500 gets the
            // long tick rather than the short one as well.
            if (step != kLabelStep && (p % kLabelStep == 0 || p == m_skip))
                continue;
            if (step == kSmallStep && p % kLargeStep == 0)
                continue;
            // The kind doubles as the tick's length in pixels, 2 or 5; 0 stands for a number.
            add(argument, Mark{p, pixel, step == kLabelStep ? 0 : (step == kSmallStep ? 2 : 5)});
        }
    }
}

BOOL CBlankovarRuler::OnEraseBkgnd(HDC dc)
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // TRUE tells Windows that the background is done.
    return TRUE;
}

void CBlankovarRuler::OnDraw(CGDC* cdc, const RECT& client, const RECT&)
{
    HDC dc = cdc->GetSafeHdc();
    // Selected before the metrics are read, as the strip's thickness comes from this font.
    HGDIOBJ oldFont = SelectObject(dc, m_font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int32_t across = m_vertical ? client.right : client.bottom;
    const int32_t length = m_vertical ? client.bottom : client.right;
    // The strip is as thick as a line of text but no thicker than the window. With 21 pixels
    // across and a text height of 11, it runs from 5 to 16.
    const int32_t thick = std::min<int32_t>(tm.tmHeight, across);
    const int32_t from = (across - thick) / 2;
    RECT strip = m_vertical ? RECT{from, m_offset, from + thick, length} : RECT{m_offset, from, length, from + thick};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &strip, face);
    DeleteObject(face);
    // Keeps ticks, numbers and strips inside the grey strip.
    HRGN clip = CreateRectRgnIndirect(&strip);
    SelectClipRgn(dc, clip);
    // The callback is a plain function pointer and its lambda can capture nothing, so its data
    // travels through this structure.
    struct Context {
        HDC dc;
        const CBlankovarRuler* ruler;
        int32_t centre;
    } context{dc, this, from + thick / 2};
    // A document without a scale could map all positions to one pixel, and CollectMarks would then
    // never reach its end.
    const bool metricsReady = !m_view || m_view->Doc().UnitsPerInch() > 0;
    SetBkMode(dc, TRANSPARENT);
    if (metricsReady)
        CollectMarks(
            length,
            [](void* arg, const Mark& mark) {
                auto* c = static_cast<Context*>(arg);
                const bool vertical = c->ruler->IsVertical();
                if (mark.kind) {
                    // LineTo leaves out its end point, so a tick of 5 covers centre - 2 to centre
                    // + 2.
                    const int half = mark.kind / 2;
                    if (vertical) {
                        MoveToEx(c->dc, c->centre - half, mark.pixel, nullptr);
                        LineTo(c->dc, c->centre - half + mark.kind, mark.pixel);
                    } else {
                        MoveToEx(c->dc, mark.pixel, c->centre - half, nullptr);
                        LineTo(c->dc, mark.pixel, c->centre - half + mark.kind);
                    }
                    return;
                }
                // Numbers count whole label steps, so position 3000 shows as 3.
                const std::string text = std::to_string(mark.position / kLabelStep);
                SIZE size{};
                GetTextExtentPoint32A(c->dc, text.c_str(), static_cast<int>(text.size()), &size);
                if (vertical) {
                    // The turned text runs upwards from its start point.
                    TextOutA(c->dc, c->centre - size.cy / 2, mark.pixel + size.cx / 2, text.c_str(),
                             static_cast<int>(text.size()));
                } else {
                    TextOutA(c->dc, mark.pixel - size.cx / 2, c->centre - size.cy / 2, text.c_str(),
                             static_cast<int>(text.size()));
                }
            },
            &context);
    // The section strips: a navy block after each band's end.
    HBRUSH navy = CreateSolidBrush(kBandColour);
    // Here end includes the strips already passed, so m_scroll can be subtracted directly, without
    // the gap functions.
    int32_t end = 0;
    for (int32_t i = 0; i < m_bandCount; ++i) {
        end += m_bands[i].extent;
        // Without a view, with scroll 0 and offset 20, a band of 1000 and a strip of 100 fill
        // pixels 121 to 130; the extra 1 leaves the band's last line free.
        const int32_t a = ToPixels(end - m_scroll) + m_offset + 1;
        const int32_t b = a + ToPixels(m_bands[i].thickness);
        end += m_bands[i].thickness;
        RECT block = m_vertical ? RECT{strip.left, a, strip.right, b} : RECT{a, strip.top, b, strip.bottom};
        FillRect(dc, &block, navy);
    }
    DeleteObject(navy);
    // The clip must be lifted, because the next fill lies outside the strip.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    // Everything outside the strip.
    HRGN outside = CreateRectRgnIndirect(&client);
    HRGN inside = CreateRectRgnIndirect(&strip);
    CombineRgn(outside, outside, inside, RGN_DIFF);
    HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRgn(dc, outside, background);
    DeleteObject(background);
    DeleteObject(inside);
    DeleteObject(outside);
    // Takes m_font out of the DC, so that MakeFont or the destructor can delete it later.
    SelectObject(dc, oldFont);
}

LRESULT CBlankovarRuler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CGM_LAYOUTBAR)
        return AddPaneToLayout(m_hWnd, m_vertical, lParam);
    return CGWindow::WindowProc(message, wParam, lParam);
}

// ---- splitter ----

CBlankovarSplitter::CBlankovarSplitter(bool vertical, CCListView* view) : m_vertical(vertical), m_view(view) {}

bool CBlankovarSplitter::CreateSplitter(CGWnd* frame)
{
    return CreateEx(0, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, frame,
                    m_vertical ? kVerticalSplitterId : kHorizontalSplitterId, nullptr, CG_WNDCLASS_BUTTON) != FALSE;
}

const COLORREF* CBlankovarSplitter::LineColours(bool hover)
{
    // The index is the line's distance from the left or top edge, darkest first.
    static const COLORREF normal[5] = {RGB(205, 215, 230), RGB(215, 225, 235), RGB(225, 235, 240), RGB(235, 240, 245),
                                       RGB(240, 245, 250)};
    static const COLORREF over[5] = {RGB(30, 150, 200), RGB(110, 155, 235), RGB(165, 215, 240), RGB(200, 230, 245),
                                     RGB(230, 240, 250)};
    return hover ? over : normal;
}

void CBlankovarSplitter::OnDraw(CGDC* cdc, const RECT& client, const RECT&)
{
    HDC target = cdc->GetSafeHdc();
    const int w = client.right, h = client.bottom;
    // An empty bar needs no picture, and a bitmap of that size would be useless.
    if (w <= 0 || h <= 0)
        return;
    // Draws into a bitmap first, so that the bar appears in one step without flicker.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF* colours = LineColours(IsHover());
    // Five lines across the bar, from the outer colour to the inner one.
    const int along = m_vertical ? h : w;
    for (int line = 0; line < 5; ++line) {
        const COLORREF c = colours[line];
        // Gradient colours have 16 bits a channel with the value in the high byte: 205 (0xCD)
        // becomes 0xCD00.
        auto component = [](COLORREF v, int shift) { return static_cast<COLOR16>(((v >> shift) & 0xFF) << 8); };
        TRIVERTEX v[3] = {};
        // Each line fades from white to its colour at the middle and back to white.
        for (int i = 0; i < 3; ++i) {
            const COLORREF value = i == 1 ? c : RGB(255, 255, 255);
            v[i].Red = component(value, 0);
            v[i].Green = component(value, 8);
            v[i].Blue = component(value, 16);
        }
        const int mid = along / 2;
        if (m_vertical) {
            v[0].x = line, v[0].y = 0, v[1].x = line + 1, v[1].y = mid;
            GRADIENT_RECT r{0, 1};
            GradientFill(dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
            // One gradient rectangle joins just two colours, so the second half is a fill of its
            // own. It starts with the middle colour, whose corner is moved to the upper left of
            // the new rectangle.
            TRIVERTEX second[2] = {v[1], v[2]};
            second[0].x = line, second[0].y = mid, second[1].x = line + 1, second[1].y = along;
            GradientFill(dc, second, 2, &r, 1, GRADIENT_FILL_RECT_V);
        } else {
            v[0].x = 0, v[0].y = line, v[1].x = mid, v[1].y = line + 1;
            GRADIENT_RECT r{0, 1};
            GradientFill(dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H);
            TRIVERTEX second[2] = {v[1], v[2]};
            second[0].x = mid, second[0].y = line, second[1].x = along, second[1].y = line + 1;
            GradientFill(dc, second, 2, &r, 1, GRADIENT_FILL_RECT_H);
        }
    }
    BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    // The bitmap has to be deselected before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

BOOL CBlankovarSplitter::OnSetCursor(HWND, UINT, UINT)
{
    SetCursor(LoadCursorA(nullptr, m_vertical ? IDC_SIZEWE : IDC_SIZENS));
    // TRUE stops further handling that would set another cursor.
    return TRUE;
}

void CBlankovarSplitter::OnLButtonDown(UINT, int x, int y)
{
    ::SetCapture(m_hWnd);
    // Kept in screen coordinates, because the bar may move under the pointer during the drag and
    // client coordinates would shift with it.
    m_last = POINT{x, y};
    ::ClientToScreen(m_hWnd, &m_last);
}

// The coordinate can be negative on a monitor left of or above the main one, so the receiver has
// to read WPARAM as signed.
void CBlankovarSplitter::SendToFrame(POINT screen)
{
    if (HWND frame = GetParent(m_hWnd))
        SendMessageA(frame, m_vertical ? kSplitMessageX : kSplitMessageY,
                     static_cast<WPARAM>(m_vertical ? screen.x : screen.y), 0);
}

void CBlankovarSplitter::OnMouseMove(UINT flags, int x, int y)
{
    // Leave tracking works once per request, so it is asked for again on the first move after each
    // leave.
    if (m_hover != 1) {
        m_hover = 1;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    // Without capture no drag is running, and the move goes to the base class.
    if (GetCapture() != m_hWnd) {
        CGControl::OnMouseMove(flags, x, y);
        return;
    }
    POINT screen{x, y};
    ::ClientToScreen(m_hWnd, &screen);
    const int moved = m_vertical ? screen.x - m_last.x : screen.y - m_last.y;
    // Measured from the last reported point, so slow moves add up: from 100, a pointer at 102
    // sends nothing and at 103 sends.
    if (moved > 2 || moved < -2) {
        m_last = screen;
        SendToFrame(screen);
    }
}

void CBlankovarSplitter::OnLButtonUp(UINT, int x, int y)
{
    // A release without a drag begun here is ignored.
    if (GetCapture() != m_hWnd)
        return;
    ReleaseCapture();
    POINT screen{x, y};
    ::ClientToScreen(m_hWnd, &screen);
    // Sends the final position even when it is within 2 pixels of the last one reported.
    SendToFrame(screen);
}

LRESULT CBlankovarSplitter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSELEAVE) {
        // Any value but 1 makes the next mouse move start the tracking again.
        m_hover = 8;
        if (m_hWnd)
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    }
    if (message == CGM_LAYOUTBAR)
        return AddPaneToLayout(m_hWnd, m_vertical, lParam);
    return CGControl::WindowProc(message, wParam, lParam);
}

// ---- frozen panes ----

CBlankovarFixed::CBlankovarFixed(bool left, CCListView* view) : m_left(left), m_view(view) {}

bool CBlankovarFixed::CreatePane(CGWnd* frame)
{
    return CreateEx(0, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, frame,
                    m_left ? kLeftFixedId : kTopFixedId, nullptr, PaneClass()) != FALSE;
}

void CBlankovarFixed::OnDraw(CGDC* dc, const RECT& client, const RECT&)
{
    // Without a view window there is nobody to draw the pane.
    if (!m_view || !m_view->GetSafeHwnd())
        return;
    // Width in the low 16 bits and height above them: 800 by 200 is packed as 200 * 65536 + 800.
    const LPARAM size = (static_cast<LPARAM>(client.bottom) << 16) | (client.right & 0xFFFF);
    // SendMessage returns after the view has handled the message, so the DC stays valid while it
    // draws.
    SendMessageA(m_view->GetSafeHwnd(), m_left ? kDrawFrozenColumns : kDrawFrozenRows,
                 reinterpret_cast<WPARAM>(dc->GetSafeHdc()), size);
}

void CBlankovarFixed::OnSize(UINT type, int cx, int cy)
{
    CGWindow::OnSize(type, cx, cy);
    // The view draws for the full size of the pane, so a new size repaints all of it.
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
