// The window layer's speed, headless, in one run:
//   messages: SendMessage to a window of the same thread, and PostMessage
//     followed by PeekMessage + DispatchMessage (goal: above 1,000,000
//     messages a second each);
//   text: a 1000x800 window full of text lines painted with DrawText
//     through a window DC, beside the same lines drawn with cairo directly
//     on the same surface (cairo_show_text with the same font and size);
//     goal: DrawText within 1.5 x of plain cairo;
//   background: FillRect with a solid brush over the whole 1000x800 window
//     beside cairo_paint of the same surface, and the same fill through the
//     per-pixel path of patterned brushes.
// Each figure is the min, median and max of several runs (a goal counts by
// the median). The first argument sets the messages per run (2,000,000 by
// default).
#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile LRESULT g_sink = 0;

LRESULT CALLBACK CountingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER)
        return static_cast<LRESULT>(w) + 1;
    return DefWindowProcA(h, m, w, l);
}

HWND MakeWindow(int width, int height)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "WindowsBench";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "WindowsBench", "bench", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                           nullptr);
}

// Messages per second of kMessageRuns runs of `count` messages: min,
// median and max.
constexpr int kMessageRuns = 3;
template <class Run>
bench::Spread Rate(int count, Run run)
{
    const bench::Spread s = bench::WallSpread(kMessageRuns, [&] { run(count); });
    return {count / s.max, count / s.median, count / s.min};
}

bool Messages(int count)
{
    HWND h = MakeWindow(100, 100);
    const bench::Spread sent = Rate(count, [&](int n) {
        for (int i = 0; i < n; ++i)
            g_sink = SendMessageA(h, WM_USER, static_cast<WPARAM>(i), 0);
    });
    const bench::Spread posted = Rate(count, [&](int n) {
        const int kBatch = 1000;
        MSG m;
        for (int i = 0; i < n; i += kBatch) {
            for (int j = 0; j < kBatch; ++j)
                PostMessageA(h, WM_USER, static_cast<WPARAM>(j), 0);
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                g_sink = DispatchMessageA(&m);
        }
    });
    DestroyWindow(h);
    std::printf("  messages, %d per run, %d runs: min, median, max msg/s\n", count, kMessageRuns);
    std::printf("    SendMessage (same thread)          %12.0f %12.0f %12.0f\n", sent.min, sent.median, sent.max);
    std::printf("    PostMessage + Peek + Dispatch      %12.0f %12.0f %12.0f\n", posted.min, posted.median, posted.max);
    bench::GoalAtLeast("SendMessage, same thread", sent.median, 1e6, "msg/s");
    bench::GoalAtLeast("PostMessage + PeekMessage + DispatchMessage", posted.median, 1e6, "msg/s");
    return true;
}

std::vector<std::string> TextLines(int count)
{
    std::vector<std::string> lines;
    char buffer[400];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buffer, sizeof buffer,
                      "%3d  Счёт № %05d от 14.12.2026; Иванов Пётр Сергеевич; сумма %d %03d,%02d руб.; "
                      "Order %d shipped to Tver, qty %d",
                      i + 1, 10000 + i * 7, 12 + i, (i * 37) % 1000, i % 100, 500 + i, i % 9 + 1);
        lines.push_back(buffer);
    }
    return lines;
}

bool Text()
{
    const int kWidth = 1000, kHeight = 800, kFontHeight = -13;
    HWND h = MakeWindow(kWidth, kHeight);
    LOGFONTA lf{};
    lf.lfHeight = kFontHeight;
    lf.lfCharSet = RUSSIAN_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&lf);
    // The line step and the number of lines that fill the window.
    HDC probe = GetDC(h);
    HGDIOBJ old = SelectObject(probe, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(probe, &tm);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(probe, sizeof face, face);
    SelectObject(probe, old);
    ReleaseDC(h, probe);
    const int step = tm.tmHeight;
    const int count = kHeight / step;
    std::vector<std::string> lines = TextLines(count);
    std::vector<std::string> utf8;
    for (const auto& l : lines)
        utf8.push_back(Cp1251ToUtf8(l));

    auto gdiFrame = [&] {
        HDC dc = GetDC(h);
        HGDIOBJ was = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        for (int i = 0; i < count; ++i) {
            RECT r{4, i * step, kWidth - 4, (i + 1) * step};
            DrawTextA(dc, lines[static_cast<size_t>(i)].c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        }
        SelectObject(dc, was);
        ReleaseDC(h, dc);
    };
    // The DC's default: each line's cell is filled with the background
    // colour under the text.
    auto gdiOpaqueFrame = [&] {
        HDC dc = GetDC(h);
        HGDIOBJ was = SelectObject(dc, font);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 0));
        for (int i = 0; i < count; ++i) {
            RECT r{4, i * step, kWidth - 4, (i + 1) * step};
            DrawTextA(dc, lines[static_cast<size_t>(i)].c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        }
        SelectObject(dc, was);
        ReleaseDC(h, dc);
    };
    cairo_surface_t* surface = GetWindowSurface(h);
    // Cairo's font size is the em size: the font's height less its
    // internal leading, as the GDI font has it.
    const double emSize = tm.tmHeight - tm.tmInternalLeading;
    auto cairoFrame = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, emSize);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int i = 0; i < count; ++i) {
            cairo_move_to(cr, 4, i * step + tm.tmAscent);
            cairo_show_text(cr, utf8[static_cast<size_t>(i)].c_str());
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    };
    // The same with each line's cell filled first, as the opaque DC does.
    auto cairoOpaqueFrame = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, emSize);
        for (int i = 0; i < count; ++i) {
            const char* text = utf8[static_cast<size_t>(i)].c_str();
            cairo_text_extents_t e;
            cairo_text_extents(cr, text, &e);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, 4, i * step, std::ceil(e.x_advance), step);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 4, i * step + tm.tmAscent);
            cairo_show_text(cr, text);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    };
    // Seconds per frame of each of 5 runs of 40 frames, after a frame that
    // warms the fonts and glyph caches; recorded as the peer of the timing
    // before when peerOfPrevious.
    const int kFrameRuns = 5, kFrames = 40;
    auto perFrame = [&](const std::function<void()>& frame, bool peerOfPrevious) {
        frame();
        return bench::SpreadOf(bench::ReportedRuns(
            kFrameRuns,
            [&] {
                return bench::WallSeconds([&] {
                           for (int f = 0; f < kFrames; ++f)
                               frame();
                       }) /
                       kFrames;
            },
            peerOfPrevious));
    };
    // The background is the same for both and is timed apart: the text is
    // drawn over whatever the window holds.
    auto gdiFill = [&] {
        HDC dc = GetDC(h);
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(h, dc);
    };
    // The same fill through the general per-pixel path (a hatch brush whose
    // lines and gaps are both white), to show what row fills save.
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 255, 255));
    auto gdiPixelFill = [&] {
        HDC dc = GetDC(h);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(255, 255, 255));
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc, &all, hatch);
        ReleaseDC(h, dc);
    };
    auto cairoFill = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    };
    const bench::Spread gdiBackground = perFrame(gdiFill, false);
    const bench::Spread plainBackground = perFrame(cairoFill, true);
    const bench::Spread pixelBackground = perFrame(gdiPixelFill, false);
    DeleteObject(hatch);
    const bench::Spread gdi = perFrame(gdiFrame, false);
    const bench::Spread plain = perFrame(cairoFrame, true);
    const bench::Spread gdiOpaque = perFrame(gdiOpaqueFrame, false);
    const bench::Spread plainOpaque = perFrame(cairoOpaqueFrame, true);
    DeleteObject(font);
    DestroyWindow(h);
    auto line = [](const char* what, const bench::Spread& s) {
        std::printf("    %-34s %8.3f %8.3f %8.3f ms/frame\n", what, s.min * 1e3, s.median * 1e3, s.max * 1e3);
    };
    std::printf("  text: %dx%d window, %d lines of %zu characters, %s %d px, %d runs of %d frames: min, median, "
                "max; ratios of the medians\n",
                kWidth, kHeight, count, lines[0].size(), face, -kFontHeight, kFrameRuns, kFrames);
    line("DrawText through a window DC", gdi);
    line("plain cairo (cairo_show_text)", plain);
    bench::GoalAtMost("DrawText / plain cairo", gdi.median / plain.median, 1.5);
    std::printf("  the same lines on an opaque background (each line's cell filled first)\n");
    line("DrawText, OPAQUE background mode", gdiOpaque);
    line("plain cairo, fill + show_text", plainOpaque);
    bench::GoalAtMost("DrawText, opaque background / plain cairo", gdiOpaque.median / plainOpaque.median, 1.5);
    std::printf("  background of the same window (apart from the text)\n");
    line("FillRect with the white brush", gdiBackground);
    line("cairo_paint", plainBackground);
    std::printf("    FillRect / cairo_paint             %8.2f x\n", gdiBackground.median / plainBackground.median);
    line("FillRect, pixel by pixel (hatch)", pixelBackground);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::printf("windows_bench: the headless window layer\n");
    bool ok = Messages(static_cast<int>(bench::SizeArgument(argc, argv, 2000000)));
    ok = Text() && ok;
    return ok ? 0 : 1;
}
