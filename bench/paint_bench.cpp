// Painting through the window layer, headless and on an X server (a
// private Xvfb), each beside plain cairo drawing the same pixels in the
// same run:
//   controls: a 1200x800 window with 300 child controls (a face, a raised
//     3D edge and a centred caption each) painted again after one
//     invalidation of the parent (RedrawWindow with RDW_ALLCHILDREN, then
//     UpdateWindow);
//   grid: a 2000x1400 window of 10,000 cells (100 x 100; a fill, two grid
//     lines and a number each) painted again whole; then one cell
//     invalidated: its time, and how many cells and pixels were painted
//     (and, on X, sent to the server).
// On X each frame ends when the server has the pixels (XSync), for both.
// Goal: the window layer within 1.5 x of plain cairo, by the medians. An
// optional argument sets the number of runs of each figure (9 by default).
#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11display.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// g_runs runs of `frames` frames, in seconds a frame: min, median and max.
int g_runs = 9;  // set from the size argument
// Each run times a whole batch of frames and the spread is then divided down, so that short frames
// are measured over a longer stretch: a run of 10 frames taking 25 ms counts as 2.5 ms a frame.
// frames must not be 0.
bench::Spread PerFrame(int frames, const std::function<void()>& frame)
{
    frame();  // fonts, glyph caches and surfaces warm
    bench::Spread s = bench::WallSpread(g_runs, [&] {
        for (int f = 0; f < frames; ++f)
            frame();
    });
    s.min /= frames;
    s.median /= frames;
    s.max /= frames;
    return s;
}

// ---- what is drawn --------------------------------------------------------------------------------

constexpr int kControlsW = 1200, kControlsH = 800;
// With the steps in ControlRect, the last control (column 19, row 14) ends at 1183 x 782, inside
// the 1200 x 800 parent. Larger counts need a larger parent.
constexpr int kCols = 20, kRows = 15;  // 300 controls
constexpr int kCellW = 20, kCellH = 14, kGridCols = 100, kGridRows = 100;

// Both sides place the controls by this function. Control 21 is column 1, row 1 and gets (67, 60)
// to (121, 106). The steps of 59 and 52 leave gaps of 5 and 6 pixels, where the parent's grey
// shows.
RECT ControlRect(int i)
{
    int col = i % kCols, row = i / kCols;
    int x = 8 + col * 59, y = 8 + row * 52;
    return RECT{x, y, x + 54, y + 46};
}

// The bytes are treated as code page 1251: ControlProc passes them to DrawTextA as they are, while
// MeasurePeer converts them to UTF-8 for cairo.
std::string Caption(int i)
{
    return "Кн " + std::to_string(i + 1);
}

// The font both sides use, as the layer realises it.
struct FontFace {
    HFONT font = nullptr;
    // The face name read back from the device context, which can differ from the one asked for if
    // a substitute was chosen; cairo is given this name.
    char face[LF_FACESIZE] = {};
    TEXTMETRICA tm{};
};

// The font is selected into a memory context only to read its metrics and real face name. The font
// itself stays alive for the whole run, because the window procedures select it at each paint.
FontFace MakeFont()
{
    FontFace f;
    LOGFONTA lf{};
    // A negative height asks for a character height of 11 pixels, without the internal leading; a
    // positive one would set the height of the whole cell.
    lf.lfHeight = -11;
    lf.lfCharSet = RUSSIAN_CHARSET;
    std::strcpy(lf.lfFaceName, "Tahoma");
    f.font = CreateFontIndirectA(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f.font);
    GetTextMetricsA(dc, &f.tm);
    GetTextFaceA(dc, sizeof f.face, f.face);
    // The old font goes back first, so that the context is not deleted while it still holds the
    // font that is kept.
    SelectObject(dc, old);
    DeleteDC(dc);
    return f;
}

// Must be filled before the first window is painted or cairo text is drawn, as ControlProc,
// GridProc and SelectFont all read it.
FontFace g_font;
// GridProc only adds to these two counters; MeasureLayer sets them to zero before the rounds it
// wants counted.
int g_cellsPainted = 0;
long g_pixelsPainted = 0;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Returning 1 says the background is dealt with, so nothing is filled before WM_PAINT and each
    // pixel's background is painted by this procedure alone.
    if (m == WM_ERASEBKGND)
        return 1;
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // The window has WS_CLIPCHILDREN, so this fill leaves out the controls and reaches only
        // the gaps and margins.
        FillRect(dc, &ps.rcPaint, reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

LRESULT CALLBACK ControlProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_ERASEBKGND)
        return 1;
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        // Made at the first paint and then shared by every control, so the timed frames do not
        // include creating a brush.
        static HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &r, face);
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        HGDIOBJ old = SelectObject(dc, g_font.font);
        SetBkMode(dc, TRANSPARENT);
        // The id is the index MakeWindows passed in the menu argument, so control 0 shows the
        // number 1.
        std::string text = Caption(static_cast<int>(GetWindowLongA(h, GWL_ID)));
        DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// Neighbouring cells alternate in colour. GridProc makes its two brushes from cells (0, 0) and (0,
// 1), so its parity test must match this one.
COLORREF CellColour(int row, int col)
{
    return (row + col) % 2 ? RGB(255, 255, 255) : RGB(240, 244, 250);
}

LRESULT CALLBACK GridProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_ERASEBKGND)
        return 1;
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        static HBRUSH even = CreateSolidBrush(CellColour(0, 0)), odd = CreateSolidBrush(CellColour(0, 1)),
                      line = CreateSolidBrush(RGB(200, 200, 200));
        HGDIOBJ old = SelectObject(dc, g_font.font);
        SetBkMode(dc, TRANSPARENT);
        // Only the cells the invalid area reaches, as a grid paints.
        int c0 = ps.rcPaint.left / kCellW, c1 = std::min(kGridCols, (ps.rcPaint.right + kCellW - 1) / kCellW);
        // The start is rounded down and the end up, so a partly touched row is painted whole. For
        // row 41, top 574 gives 41 and bottom 588 gives 601 / 14 = 42, so one row is painted; a
        // bottom of 589 would give 43 and add the next row.
        int r0 = ps.rcPaint.top / kCellH, r1 = std::min(kGridRows, (ps.rcPaint.bottom + kCellH - 1) / kCellH);
        for (int row = r0; row < r1; ++row)
            for (int col = c0; col < c1; ++col) {
                RECT cell{col * kCellW, row * kCellH, (col + 1) * kCellW, (row + 1) * kCellH};
                FillRect(dc, &cell, (row + col) % 2 ? odd : even);
                RECT right{cell.right - 1, cell.top, cell.right, cell.bottom};
                // Stops one pixel short on the right, because the vertical line already covers the
                // corner.
                RECT bottom{cell.left, cell.bottom - 1, cell.right - 1, cell.bottom};
                FillRect(dc, &right, line);
                FillRect(dc, &bottom, line);
                char number[8];
                // The remainder keeps the text to two digits at most, well within the buffer, and
                // lets the cairo side prepare just 100 strings.
                int n = std::snprintf(number, sizeof number, "%d", (row * kGridCols + col) % 100);
                TextOutA(dc, cell.left + 2, cell.top + 1, number, n);
                ++g_cellsPainted;
            }
        // Counts the rectangle that was asked for, not the cells drawn: a whole cell gives 20 x 14
        // = 280.
        g_pixelsPainted += (ps.rcPaint.right - ps.rcPaint.left) * (ps.rcPaint.bottom - ps.rcPaint.top);
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// The same pixels with cairo alone.
void CairoText(cairo_t* cr, const std::string& utf8, double x, double baseline)
{
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, utf8.c_str());
}

void SetColour(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Callers pass whole-number coordinates, so edges fall between pixels and nothing is blended by
// antialiasing.
void Fill(cairo_t* cr, double x, double y, double w, double h, COLORREF c)
{
    SetColour(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// Cairo sizes a font by its em height, which is the cell height without the internal leading. The
// choice belongs to the context, so it is made again for every frame's new context.
void SelectFont(cairo_t* cr)
{
    cairo_select_font_face(cr, g_font.face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, g_font.tm.tmHeight - g_font.tm.tmInternalLeading);
}

// Works in painter's order with no clipping: the grey covers the whole window and the controls are
// then drawn over it.
void CairoControls(cairo_t* cr, const std::vector<std::string>& captions)
{
    Fill(cr, 0, 0, kControlsW, kControlsH, RGB(128, 128, 128));
    SelectFont(cr);
    for (int i = 0; i < kCols * kRows; ++i) {
        RECT r = ControlRect(i);
        double x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
        Fill(cr, x, y, w, h, GetSysColor(COLOR_BTNFACE));
        // The raised edge: two lines of light and dark on each side.
        Fill(cr, x, y, w - 1, 1, GetSysColor(COLOR_3DLIGHT));
        Fill(cr, x, y, 1, h - 1, GetSysColor(COLOR_3DLIGHT));
        Fill(cr, x, y + h - 1, w, 1, GetSysColor(COLOR_3DDKSHADOW));
        Fill(cr, x + w - 1, y, 1, h, GetSysColor(COLOR_3DDKSHADOW));
        Fill(cr, x + 1, y + 1, w - 3, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        Fill(cr, x + 1, y + 1, 1, h - 3, GetSysColor(COLOR_BTNHIGHLIGHT));
        Fill(cr, x + 1, y + h - 2, w - 2, 1, GetSysColor(COLOR_BTNSHADOW));
        Fill(cr, x + w - 2, y + 1, 1, h - 2, GetSysColor(COLOR_BTNSHADOW));
        cairo_text_extents_t e;
        cairo_text_extents(cr, captions[static_cast<size_t>(i)].c_str(), &e);
        // Text is drawn in the current source colour, which the last Fill left at the shadow
        // colour.
        SetColour(cr, RGB(0, 0, 0));
        // The advance, not the inked width, is centred, and the start is rounded down to a whole
        // pixel: an advance of 31 in a width of 54 starts 11 pixels in, not 11.5.
        CairoText(cr, captions[static_cast<size_t>(i)], std::floor(x + (w - e.x_advance) / 2),
                  y + (h - g_font.tm.tmHeight) / 2 + g_font.tm.tmAscent);
    }
}

void CairoGrid(cairo_t* cr, const std::vector<std::string>& numbers)
{
    SelectFont(cr);
    for (int row = 0; row < kGridRows; ++row)
        for (int col = 0; col < kGridCols; ++col) {
            double x = col * kCellW, y = row * kCellH;
            Fill(cr, x, y, kCellW, kCellH, CellColour(row, col));
            Fill(cr, x + kCellW - 1, y, 1, kCellH, RGB(200, 200, 200));
            Fill(cr, x, y + kCellH - 1, kCellW - 1, 1, RGB(200, 200, 200));
            SetColour(cr, RGB(0, 0, 0));
            // cairo_show_text places text by its baseline while TextOutA in GridProc places it by
            // its top, so the ascent is added here to the same offset of 1.
            CairoText(cr, numbers[static_cast<size_t>((row * kGridCols + col) % 100)], x + 2,
                      y + 1 + g_font.tm.tmAscent);
        }
}

// ---- the windows -----------------------------------------------------------------------------------

struct Windows {
    HWND controls = nullptr;
    HWND grid = nullptr;
};

// Called once headless and once on X, but the classes may be registered only once in a process,
// hence the flag. Both top windows start hidden and MeasureLayer shows them; the caller destroys
// them, and the controls go with their parent.
Windows MakeWindows(POINT at)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "BenchParent";
        RegisterClassA(&wc);
        wc.lpfnWndProc = ControlProc;
        wc.lpszClassName = "BenchControl";
        RegisterClassA(&wc);
        wc.lpfnWndProc = GridProc;
        wc.lpszClassName = "BenchGrid";
        RegisterClassA(&wc);
        registered = true;
    }
    Windows w;
    w.controls = CreateWindowExA(0, "BenchParent", "", WS_POPUP | WS_CLIPCHILDREN, at.x, at.y, kControlsW, kControlsH,
                                 nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < kCols * kRows; ++i) {
        RECT r = ControlRect(i);
        // For a child window the menu argument is its id, which ControlProc reads back to choose
        // the caption.
        CreateWindowExA(0, "BenchControl", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, w.controls, reinterpret_cast<HMENU>(static_cast<intptr_t>(i)), nullptr,
                        nullptr);
    }
    w.grid = CreateWindowExA(0, "BenchGrid", "", WS_POPUP, at.x, at.y, kGridCols * kCellW, kGridRows * kCellH, nullptr,
                             nullptr, nullptr, nullptr);
    return w;
}

// Times are in seconds a frame. MeasureLayer returns the layer's figures and MeasurePeer then
// fills in the two peer spreads, so both must have run before Print divides one by the other.
struct Figures {
    bench::Spread controls, controlsPeer, grid, gridPeer;
    double oneCell = 0;
    int oneCellCells = 0;
    long oneCellPixels = 0;
    unsigned long long oneCellSent = 0;
};

// A line of a figure's spread, in milliseconds a frame.
void PrintMs(const char* what, const bench::Spread& s)
{
    std::printf("    %-44s %8.3f %8.3f %8.3f ms\n", what, s.min * 1e3, s.median * 1e3, s.max * 1e3);
}

void Print(const char* where, const Figures& f)
{
    std::printf("  %s (min, median, max a frame)\n", where);
    PrintMs("300 controls after one parent invalidation", f.controls);
    PrintMs("plain cairo, the same pixels", f.controlsPeer);
    bench::GoalAtMost((std::string(where) + ": 300 controls, window layer / plain cairo").c_str(),
                      f.controls.median / f.controlsPeer.median, 1.5);
    PrintMs("10,000-cell window, whole", f.grid);
    PrintMs("plain cairo, the same pixels", f.gridPeer);
    bench::GoalAtMost((std::string(where) + ": 10,000 cells, window layer / plain cairo").c_str(),
                      f.grid.median / f.gridPeer.median, 1.5);
    std::printf("    one cell invalidated                         %8.3f ms: %d cell(s), %ld pixels painted",
                f.oneCell * 1e3, f.oneCellCells, f.oneCellPixels);
    // Headless nothing goes to a server and the count is 0, so this part is left out.
    if (f.oneCellSent)
        std::printf(", %llu sent to the server", f.oneCellSent);
    std::printf("\n");
}

// The window layer's frames; `settle` ends a frame (on X: the server has
// the pixels).
Figures MeasureLayer(const Windows& w, const std::function<void()>& settle)
{
    Figures f;
    ShowWindow(w.controls, SW_SHOWNA);
    // Paints at once instead of waiting for a message loop, so the first showing is finished
    // before timing starts.
    UpdateWindow(w.controls);
    settle();
    f.controls = PerFrame(10, [&] {
        // RDW_ALLCHILDREN is needed because the parent clips its children: without it only the
        // gaps would be invalidated and the controls not painted again.
        RedrawWindow(w.controls, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        UpdateWindow(w.controls);
        settle();
    });
    // Both windows sit at the same position, so one is hidden before the other is shown and
    // neither covers the other while it is timed.
    ShowWindow(w.controls, SW_HIDE);
    ShowWindow(w.grid, SW_SHOWNA);
    UpdateWindow(w.grid);
    settle();
    f.grid = PerFrame(3, [&] {
        InvalidateRect(w.grid, nullptr, FALSE);
        UpdateWindow(w.grid);
        settle();
    });
    // Column 37, row 41: (740, 574) to (760, 588). The edges match the cell's exactly, so
    // GridProc's rounding brings in no neighbour.
    RECT one{37 * kCellW, 41 * kCellH, 38 * kCellW, 42 * kCellH};
    // The count keeps running over the program, so only its growth during the rounds below is
    // used.
    unsigned long long sentBefore = X11PixelsSent();
    // The whole-grid frames just measured have also added to these counters.
    g_cellsPainted = 0;
    g_pixelsPainted = 0;
    const int kRounds = 200;
    // One cell is too quick to time alone, so 200 rounds are timed together and this figure is a
    // mean, not a median. The grid frames before it have already warmed the glyphs.
    f.oneCell = bench::WallSeconds([&] {
                    for (int i = 0; i < kRounds; ++i) {
                        InvalidateRect(w.grid, &one, FALSE);
                        UpdateWindow(w.grid);
                        settle();
                    }
                }) /
                kRounds;
    // Whole-number division: 200 cells in 200 rounds give 1, and a few extra cells would be
    // rounded away.
    f.oneCellCells = g_cellsPainted / kRounds;
    f.oneCellPixels = g_pixelsPainted / kRounds;
    f.oneCellSent = (X11PixelsSent() - sentBefore) / kRounds;
    ShowWindow(w.grid, SW_HIDE);
    return f;
}

// Plain cairo on a surface (an image, or an X window's) of each size.
void MeasurePeer(Figures* f, const std::function<cairo_surface_t*(int, int)>& make,
                 const std::function<void(cairo_surface_t*)>& settle)
{
    // The strings are made before timing, so converting captions to UTF-8 is not counted against
    // cairo.
    std::vector<std::string> captions, numbers;
    for (int i = 0; i < kCols * kRows; ++i)
        captions.push_back(Cp1251ToUtf8(Caption(i)));
    for (int i = 0; i < 100; ++i)
        numbers.push_back(std::to_string(i));
    // The surface is made once and reused by all frames; only the drawing context is new each
    // time.
    cairo_surface_t* controls = make(kControlsW, kControlsH);
    f->controlsPeer = PerFrame(10, [&] {
        cairo_t* cr = cairo_create(controls);
        CairoControls(cr, captions);
        cairo_destroy(cr);
        settle(controls);
    });
    cairo_surface_destroy(controls);
    cairo_surface_t* grid = make(kGridCols * kCellW, kGridRows * kCellH);
    f->gridPeer = PerFrame(3, [&] {
        cairo_t* cr = cairo_create(grid);
        CairoGrid(cr, numbers);
        cairo_destroy(cr);
        settle(grid);
    });
    cairo_surface_destroy(grid);
}

}  // namespace

int main(int argc, char** argv)
{
    g_runs = static_cast<int>(bench::SizeArgument(argc, argv, 9));
    std::printf("paint_bench: repainting through the window layer, beside plain cairo\n");
    // Comes before any window is made, since painting needs the font. It is used both headless and
    // on X.
    g_font = MakeFont();
    std::printf("  font %s %d px; controls %dx%d in %dx%d; grid %dx%d cells of %dx%d; %d runs each; load average %s\n",
                g_font.face, 11, kCols, kRows, kControlsW, kControlsH, kGridCols, kGridRows, kCellW, kCellH, g_runs,
                bench::LoadAverage().c_str());

    // The headless part must come first and destroy its windows, because UseX11Display below
    // switches the layer to the X server.
    Windows headless = MakeWindows(POINT{0, 0});
    // Nothing has to be waited for here: the painting is over when UpdateWindow returns.
    Figures h = MeasureLayer(headless, [] {});
    MeasurePeer(
        &h, [](int w, int ht) { return cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, ht); },
        [](cairo_surface_t* s) { cairo_surface_flush(s); });
    Print("headless", h);
    DestroyWindow(headless.controls);
    DestroyWindow(headless.grid);

    testsupport::XvfbServer server;
    // The screen must hold the 2000 x 1400 grid at (0, 0), or part of the window would lie off
    // screen.
    if (!testsupport::OnPath("Xvfb") || !server.Start("2100x1500x24")) {
        std::printf("  on X: Xvfb is not installed or did not start (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    if (!UseX11Display(server.name().c_str())) {
        std::printf("  on X: the display %s cannot be opened\n", server.name().c_str());
        return 1;
    }
    Windows onX = MakeWindows(POINT{0, 0});
    Figures x = MeasureLayer(onX, [] { X11Sync(); });
    DestroyWindow(onX.controls);
    DestroyWindow(onX.grid);
    // Makes sure the layer's windows are gone from the server before the peer's are mapped at the
    // same place.
    X11Sync();
    // The peer draws straight onto X windows of its own connection.
    Display* dpy = XOpenDisplay(server.name().c_str());
    MeasurePeer(
        &x,
        [dpy](int w, int ht) {
            XSetWindowAttributes a{};
            // Keeps any window manager out, so the window appears at the position and size given.
            a.override_redirect = True;
            Window win =
                XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(ht), 0,
                              CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
            // Destroying a cairo surface leaves its window open, so the controls window is still
            // there when the grid is made; raising puts the new one on top. Closing the connection
            // removes both.
            XMapRaised(dpy, win);
            // Creation and mapping are finished on the server before the first frame, so they do
            // not count in its time.
            XSync(dpy, False);
            return cairo_xlib_surface_create(dpy, win, DefaultVisual(dpy, DefaultScreen(dpy)), w, ht);
        },
        [dpy](cairo_surface_t* s) {
            cairo_surface_flush(s);
            // Waits until the server has handled the drawing, matching the X11Sync that ends the
            // layer's frames; False leaves queued events in place.
            XSync(dpy, False);
        });
    // MeasurePeer has destroyed its surfaces by now, as it must before their connection closes.
    XCloseDisplay(dpy);
    Print("on X (Xvfb)", x);
    // Closed here while the server still runs; the server object is destroyed only when main
    // returns.
    CloseX11Display();
    return 0;
}
