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
// The first argument sets the messages per run (2,000,000 by default).
#include "bench/common/bench_size.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

// Best of three runs of `count` messages, in messages per second.
template <class Run>
double Rate(int count, Run run)
{
    double best = 1e9;
    for (int r = 0; r < 3; ++r) {
        auto start = Clock::now();
        run(count);
        best = std::min(best, Seconds(start));
    }
    return count / best;
}

bool Messages(int count)
{
    HWND h = MakeWindow(100, 100);
    double sent = Rate(count, [&](int n) {
        for (int i = 0; i < n; ++i)
            g_sink = SendMessageA(h, WM_USER, static_cast<WPARAM>(i), 0);
    });
    double posted = Rate(count, [&](int n) {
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
    std::printf("  messages, %d per run, best of 3\n", count);
    std::printf("    SendMessage (same thread)          %12.0f msg/s\n", sent);
    std::printf("    PostMessage + Peek + Dispatch      %12.0f msg/s\n", posted);
    std::printf("    goal: above 1,000,000 msg/s each   %s\n", sent > 1e6 && posted > 1e6 ? "met" : "NOT MET");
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
    auto perFrame = [](auto frame) {
        frame();  // fonts and glyph caches warm
        double best = 1e9;
        for (int r = 0; r < 5; ++r) {
            const int kFrames = 40;
            auto start = Clock::now();
            for (int f = 0; f < kFrames; ++f)
                frame();
            best = std::min(best, Seconds(start) / kFrames);
        }
        return best;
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
    double gdiBackground = perFrame(gdiFill);
    double plainBackground = perFrame(cairoFill);
    double pixelBackground = perFrame(gdiPixelFill);
    DeleteObject(hatch);
    double gdi = perFrame(gdiFrame);
    double plain = perFrame(cairoFrame);
    double gdiOpaque = perFrame(gdiOpaqueFrame);
    double plainOpaque = perFrame(cairoOpaqueFrame);
    DeleteObject(font);
    DestroyWindow(h);
    std::printf("  text: %dx%d window, %d lines of %zu characters, %s %d px, best of 5 x 40 frames\n", kWidth, kHeight,
                count, lines[0].size(), face, -kFontHeight);
    std::printf("    DrawText through a window DC       %8.3f ms/frame\n", gdi * 1e3);
    std::printf("    plain cairo (cairo_show_text)      %8.3f ms/frame\n", plain * 1e3);
    std::printf("    DrawText / plain cairo             %8.2f x  (goal: at most 1.5 x)\n", gdi / plain);
    std::printf("  the same lines on an opaque background (each line's cell filled first)\n");
    std::printf("    DrawText, OPAQUE background mode   %8.3f ms/frame\n", gdiOpaque * 1e3);
    std::printf("    plain cairo, fill + show_text      %8.3f ms/frame\n", plainOpaque * 1e3);
    std::printf("    DrawText / plain cairo             %8.2f x  (goal: at most 1.5 x)\n", gdiOpaque / plainOpaque);
    std::printf("  background of the same window (apart from the text)\n");
    std::printf("    FillRect with the white brush      %8.3f ms/frame\n", gdiBackground * 1e3);
    std::printf("    cairo_paint                        %8.3f ms/frame\n", plainBackground * 1e3);
    std::printf("    FillRect / cairo_paint             %8.2f x\n", gdiBackground / plainBackground);
    std::printf("    FillRect, pixel by pixel (hatch)   %8.3f ms/frame\n", pixelBackground * 1e3);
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
