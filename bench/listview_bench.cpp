// A report of 100,000 cells (10,000 rows of 10 columns, texts, integers
// and doubles) in one run:
//   the grid paginated onto printed pages, written as an HTML page and
//   copied as "HTML Format" (the clipboard's UTF-8 text), wall time;
//   beside LibreOffice (soffice --headless --convert-to xlsx) converting
//   the same HTML page, wall time of the command;
//   painting a full screen of cells (1280 x 1024) at 100 % and 50 % zoom;
//   goal: pagination and HTML of 100,000 cells under 1 s.
// The first argument sets the rows (10,000 by default).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <cairo.h>

#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/msgbox.h"
#include "ui/framework/dc.h"
#include "ui/listview/listview.h"

namespace {

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct QuietGrid : CCListView {
    SIZE client{1280, 1024};
    SIZE ViewClientSize() const override { return client; }
    int AskLargeExport() override { return IDYES; }  // the uniform layout a user picks for large reports
};

// Paints the screen as the report window does: its OnDraw on the DC.
void PaintScreen(QuietGrid& grid, HDC dc)
{
    CGDC paint(dc);
    const RECT all{0, 0, grid.client.cx, grid.client.cy};
    grid.OnDraw(&paint, all, all);
    paint.Detach();
}

}  // namespace

int main(int argc, char** argv)
{
    const auto rows = static_cast<int>(bench::SizeArgument(argc, argv, 10000));
    const char* program = "bench_listview";
    QuietGrid grid;
    grid.Doc().m_gridStep = 0;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < 10; ++col) {
            const CellId id = grid.AddCell(RECT{col * 1500, row * 500, col * 1500 + 1500, row * 500 + 500});
            if (col == 0)
                grid.SetCellText(id, ("Товар № " + std::to_string(row)).c_str(), false);
            else if (col % 2)
                grid.SetCellIntValue(id, row * 10 + col, false);
            else
                grid.SetCellDoubleValue(id, row + col / 100.0, false);
            grid.SetCellBorderStyle(id, 3, 1);
        }
    }
    grid.RecalcExtents();
    std::string html, clip;
    int pages = 0;
    const double paginate = Seconds([&] {
        if (!grid.PreparePrintPages(false))
            bench::Fail(program, "pagination failed");
        pages = grid.GetPrintPageCount();
    });
    const double write = Seconds([&] {
        if (!grid.WriteHtml(html, false, nullptr))
            bench::Fail(program, "HTML failed");
    });
    grid.SelectAll();
    std::string fragment;
    const double copy = Seconds([&] {
        if (!grid.WriteHtml(fragment, true, nullptr))
            bench::Fail(program, "fragment failed");
    });
    const double convert = Seconds([&] { clip = MakeClipboardHtml(fragment); });
    grid.ClearSelection();
    std::printf("report grid, %d cells (one run, wall time):\n", rows * 10);
    std::printf("  paginate              %8.3f s  (%d pages)\n", paginate, pages);
    std::printf("  write HTML page       %8.3f s  (%zu bytes)\n", write, html.size());
    std::printf("  copy: HTML fragment   %8.3f s  (%zu bytes)\n", copy, fragment.size());
    std::printf("  copy: HTML Format     %8.3f s  (%zu bytes of UTF-8)\n", convert, clip.size());
    std::printf("  paginate + HTML       %8.3f s  (goal under 1 s)\n", paginate + write);

    const std::string dir = "/tmp/bench_listview_" + std::to_string(getpid());
    bench::CommandOutput(program, "mkdir -p " + dir);
    const std::string path = dir + "/report.html";
    std::ofstream(path, std::ios::binary) << html;
    if (std::system("command -v soffice >/dev/null 2>&1") == 0) {
        const double office = Seconds([&] {
            bench::CommandOutput(program, "HOME=" + dir +
                                              " soffice --headless --norestore --convert-to xlsx --outdir " + dir +
                                              " " + path + " 2>&1");
        });
        std::printf("  LibreOffice converting the same HTML to xlsx: %8.3f s\n", office);
    } else {
        bench::Fail(program, "soffice (libreoffice-calc-nogui) is needed for the peer");
    }
    bench::CommandOutput(program, "rm -rf " + dir);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 1024);
    HDC dc = CreateSurfaceDC(surface, 0, 0, nullptr);
    for (int zoom : {100, 50}) {
        grid.SetZoom(zoom);
        const double paint = bench::Best(3, [&] { PaintScreen(grid, dc); });
        std::printf("  paint a 1280x1024 screen at %3d %%: %8.3f s\n", zoom, paint);
    }
    DeleteDC(dc);
    cairo_surface_destroy(surface);
    return 0;
}
