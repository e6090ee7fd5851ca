// Painting a report template in the template view (800 x 600 client, off
// screen): templates of 10 framed text cells in each page area, 100 pages
// and 10,000 pages (100,000 cells), at 100 % zoom (top left and the middle
// of the template) and at 10 % zoom. Beside each, in the same run, a plain
// cairo loop fills and frames the same visible cell rectangles and draws
// their texts. Goal: at 100 % the time does not grow with the number of
// pages, and stays within 3x of the plain loop, by the medians. An optional argument sets
// the large template's side in pages (100: 100 x 100 pages).
#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "report/templateview.h"
#include "ui/framework/dc.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kRuns = 7;

struct View : CBlankovarTemplateView {
    SIZE ViewClientSize() const override { return SIZE{kWidth, kHeight}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
    void AnnounceZoom(int32_t) override {}
};

// pagesAcross x pagesDown page areas of 10 cells each (two columns of
// five), framed, with a text.
void Fill(View& view, int across, int down)
{
    view.Doc().m_showGrid = 0;
    const SIZE page = view.GetPrintablePaperSize();
    for (int py = 0; py < down; ++py)
        for (int px = 0; px < across; ++px)
            for (int i = 0; i < 10; ++i) {
                const int x = px * page.cx + 500 + (i % 2) * 9000, y = py * page.cy + 500 + (i / 2) * 2000;
                const CellId id = view.AddCell(RECT{x, y, x + 8000, y + 1500});
                view.SetCellText(id, ("Ячейка " + std::to_string(py * across + px) + "." + std::to_string(i)).c_str(),
                                 false);
                for (int side = 0; side < 4; ++side)
                    view.SetCellBorderStyle(id, side, 1);
            }
}

struct Visible {
    RECT rect;
    std::string text;
};

// The cells the view draws: client rectangles meeting the client area.
std::vector<Visible> VisibleCells(View& view)
{
    std::vector<Visible> out;
    for (int32_t p = 0; p < view.GetPageCount(); ++p) {
        const CLVPage& page = *view.GetPage(p);
        for (int32_t i = 0; i < page.m_count; ++i) {
            if (page.m_cells[i].IsEmpty())
                continue;
            RECT r;
            page.m_cells[i].GetRect(&r);
            view.DocToViewRect(&r);
            if (r.right < 0 || r.bottom < 0 || r.left > kWidth || r.top > kHeight)
                continue;
            const CBTreeNode* value = page.m_cells[i].GetContent();
            // Cell texts are CP1251; cairo takes UTF-8.
            out.push_back({r, Cp1251ToUtf8(value && value->data ? static_cast<const char*>(value->data) : "")});
        }
    }
    return out;
}

double PaintView(View& view)
{
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ old = SelectObject(screen, bitmap);
    const RECT all{0, 0, kWidth, kHeight};
    auto frame = [&] {
        CGDC dc(screen);
        view.OnDraw(&dc, all, all);
        dc.Detach();
    };
    frame();
    const double seconds = bench::Median(kRuns, frame);
    SelectObject(screen, old);
    DeleteObject(bitmap);
    DeleteDC(screen);
    return seconds;
}

double PaintPlain(const std::vector<Visible>& cells)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    auto frame = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 12);
        cairo_set_line_width(cr, 1);
        for (const Visible& c : cells) {
            const RECT& r = c.rect;
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_stroke(cr);
            cairo_save(cr);
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_clip(cr);
            cairo_move_to(cr, r.left + 2, r.top + 12);
            cairo_show_text(cr, c.text.c_str());
            cairo_restore(cr);
        }
        // A context in error draws nothing more: the figure would be void.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            bench::Fail("bench_templateview_bench",
                        std::string("plain cairo loop: ") + cairo_status_to_string(cairo_status(cr)));
        cairo_destroy(cr);
        cairo_t* copy = cairo_create(target);  // the one blit to the window
        cairo_set_source_surface(copy, surface, 0, 0);
        cairo_paint(copy);
        cairo_destroy(copy);
    };
    frame();
    const double seconds = bench::Median(kRuns, frame);
    cairo_surface_destroy(surface);
    cairo_surface_destroy(target);
    return seconds;
}

// One view's paint beside the plain loop (medians); goal > 0: the view
// within goal times the plain loop. Returns the view's median.
double Row(const char* what, View& view, double goal)
{
    const std::vector<Visible> cells = VisibleCells(view);
    const double ours = PaintView(view), plain = PaintPlain(cells);
    std::printf("%-44s %6zu cells shown  view %8.3f ms  plain cairo %8.3f ms\n", what, cells.size(), ours * 1e3,
                plain * 1e3);
    const std::string name = std::string("template view paint, ") + what + " / plain cairo";
    if (goal > 0)
        bench::GoalAtMost(name.c_str(), ours / plain, goal);
    else
        bench::NoGoal(name.c_str(), ours / plain);
    return ours;
}

}  // namespace

int main(int argc, char** argv)
{
    // The large template's side in pages (its pages are side x side).
    const int side = static_cast<int>(std::max(2L, bench::SizeArgument(argc, argv, 100)));
    View small, large;
    Fill(small, 10, 10);
    Fill(large, side, side);
    const std::string pages = std::to_string(side * side) + " pages (" + std::to_string(side * side * 10) + " cells)";
    std::printf("template view paint, %dx%d client, medians of %d\n", kWidth, kHeight, kRuns);
    const double smallTop = Row("100 pages (1,000 cells), 100 %, top left", small, 3);
    const double largeTop = Row((pages + ", 100 %, top left").c_str(), large, 3);
    bench::NoGoal(("template view paint at 100 %, " + pages + " / 100 pages").c_str(), largeTop / smallTop);
    const SIZE page = large.GetPrintablePaperSize();
    large.m_scrollX = page.cx * (side / 2);
    large.m_scrollY = page.cy * (side / 2);
    Row((pages + ", 100 %, middle").c_str(), large, 3);
    large.m_scrollX = large.m_scrollY = 0;
    large.SetZoom(10);
    large.RecalcSectionPixels();
    Row((pages + ", 10 %").c_str(), large, 0);
    return 0;
}
