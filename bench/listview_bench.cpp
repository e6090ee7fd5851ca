// A report of 100,000 cells (10,000 rows of 10 columns, texts, integers
// and doubles) in one run:
//   the grid paginated onto printed pages, written as an HTML page and
//   copied as "HTML Format" (the clipboard's UTF-8 text), wall time;
//   beside LibreOffice (soffice --headless --convert-to xlsx) converting
//   the same HTML page, wall time of the command;
//   painting a full screen of cells (1280 x 1024) at 100 % and 50 % zoom;
//   goal: pagination and HTML of 100,000 cells under 1 s.
// Each figure is the min, median and max of kRuns runs; the goal counts by
// the median.
// The first argument sets the rows (10,000 by default).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <cairo.h>

#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/msgbox.h"
#include "ui/framework/dc.h"
#include "ui/listview/listview.h"

namespace {

constexpr int kRuns = 3;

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
    std::vector<double> paginate, write, both;
    for (int run = 0; run < kRuns; ++run) {
        paginate.push_back(bench::WallSeconds([&] {
            if (!grid.PreparePrintPages(false))
                bench::Fail(program, "pagination failed");
            pages = grid.GetPrintPageCount();
        }));
        write.push_back(bench::WallSeconds([&] {
            if (!grid.WriteHtml(html, false, nullptr))
                bench::Fail(program, "HTML failed");
        }));
        both.push_back(paginate.back() + write.back());
    }
    bench::RecordRuns(paginate);
    bench::RecordRuns(write);
    bench::RecordRuns(both);
    grid.SelectAll();
    std::string fragment;
    const auto copy = bench::Runs(
        kRuns,
        [&] {
            if (!grid.WriteHtml(fragment, true, nullptr))
                bench::Fail(program, "fragment failed");
        },
        bench::WallSeconds);
    const auto convert = bench::Runs(
        kRuns, [&] { clip = MakeClipboardHtml(fragment); }, bench::WallSeconds);
    grid.ClearSelection();
    std::printf("report grid, %d cells, %d runs (min, median, max, wall time), load average %s:\n", rows * 10, kRuns,
                bench::LoadAverage().c_str());
    bench::PrintSpread(("paginate (" + std::to_string(pages) + " pages)").c_str(), bench::SpreadOf(paginate));
    bench::PrintSpread(("write HTML page (" + std::to_string(html.size()) + " bytes)").c_str(), bench::SpreadOf(write));
    bench::PrintSpread(("copy: HTML fragment (" + std::to_string(fragment.size()) + " bytes)").c_str(),
                       bench::SpreadOf(copy));
    bench::PrintSpread(("copy: HTML Format (" + std::to_string(clip.size()) + " bytes of UTF-8)").c_str(),
                       bench::SpreadOf(convert));
    bench::PrintSpread("paginate + HTML", bench::SpreadOf(both));

    const std::string dir = "/tmp/bench_listview_" + std::to_string(getpid());
    bench::CommandOutput(program, "mkdir -p " + dir);
    const std::string path = dir + "/report.html";
    std::ofstream(path, std::ios::binary) << html;
    if (bench::System("command -v soffice >/dev/null 2>&1") != 0)
        bench::Fail(program, "soffice (libreoffice-calc-nogui) is needed for the peer");
    const auto office = bench::Runs(
        kRuns,
        [&] {
            bench::CommandOutput(program, "HOME=" + dir +
                                              " soffice --headless --norestore --convert-to xlsx --outdir " + dir +
                                              " " + path + " 2>&1");
        },
        bench::WallSeconds);
    bench::PrintSpread("LibreOffice converting the same HTML to xlsx", bench::SpreadOf(office));
    bench::CommandOutput(program, "rm -rf " + dir);
    bench::GoalAtMost(("paginate + HTML of " + std::to_string(rows * 10) + " cells").c_str(),
                      bench::SpreadOf(both).median, 1, "s");

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 1024);
    HDC dc = CreateSurfaceDC(surface, 0, 0, nullptr);
    for (int zoom : {100, 50}) {
        grid.SetZoom(zoom);
        const bench::Spread paint = bench::WallSpread(kRuns, [&] { PaintScreen(grid, dc); });
        bench::PrintSpread(("paint a 1280x1024 screen at " + std::to_string(zoom) + " %").c_str(), paint);
    }
    DeleteDC(dc);
    cairo_surface_destroy(surface);
    return 0;
}
