// "Выделить все найденные ячейки" in the template view over a template of
// 100,000 cells, half of them numbers shown through "1 234,00" and half
// dates shown through "16.04.2001", twenty to a page area. Beside it, in
// the same run, `grep -c` counts the same match over the same formatted
// texts written to a file, one a line. Goal: within 20x of grep. The first
// argument sets the rows of page areas (100 by default, 1,000 cells each).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "core/text/datetime.h"
#include "report/cell_search.h"
#include "report/templateview.h"
#include "ui/listview/listview.h"

namespace {

constexpr const char* kProgram = "bench_template_find";
constexpr int kAcross = 50, kPerPage = 20;
constexpr int kRuns = 5;

struct View : CBlankovarTemplateView {
    SIZE ViewClientSize() const override { return SIZE{800, 600}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
    void AnnounceZoom(int32_t) override {}
    void SendStatusText(const char*, WPARAM) override {}
};

void Fill(View& view, int down)
{
    view.Doc().m_noPrompts = 1;
    const SIZE page = view.GetPrintablePaperSize();
    int n = 0;
    for (int py = 0; py < down; ++py)
        for (int px = 0; px < kAcross; ++px)
            for (int i = 0; i < kPerPage; ++i, ++n) {
                const int x = px * page.cx + 500 + (i % 2) * 9000, y = py * page.cy + 500 + (i / 2) * 1200;
                const CellId id = view.AddCell(RECT{x, y, x + 8000, y + 1000});
                if (i % 2 == 0) {
                    view.SetCellDoubleValue(id, n * 37.25, false);
                    view.SetCellFormatIndex(id, 2);  // "1 234,00"
                } else {
                    const int year = 2020 + n % 6, month = 1 + n % 12, day = 1 + n % 28;
                    view.SetCellDateTimeValue(id, CDateTime(static_cast<uint32_t>(year << 16 | month << 8 | day), 0),
                                              false);
                    view.SetCellFormatIndex(id, 6);  // "16.04.2001"
                }
            }
}

}  // namespace

int main(int argc, char** argv)
{
    View view;
    Fill(view, static_cast<int>(bench::SizeArgument(argc, argv, 100)));
    int cells = 0;
    char path[] = "/tmp/bench-template-find-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        bench::Fail(kProgram, "cannot make a scratch file");
    std::FILE* file = fdopen(fd, "w");
    for (int32_t p = 0; p < view.GetPageCount(); ++p)
        for (int32_t i = 0; i < view.GetPage(p)->m_count; ++i) {
            const CCell& cell = view.GetPage(p)->m_cells[i];
            if (cell.IsEmpty())
                continue;
            ++cells;
            std::fprintf(file, "%s\n", ShownCellText(view, cell).GetText());
        }
    std::fclose(file);
    // Dates of 2023 and numbers with "23" in them alike: a plain substring.
    const char* found = "23";
    const std::string grep = std::string("grep -c -F -- '") + found + "' " + path;
    int32_t ours = 0;
    std::string theirs;
    const auto [oursSeconds, grepSeconds] = bench::MedianInTurns(
        kRuns, [&] { ours = SelectMatchingCells(view, found); },
        [&] { theirs = bench::CommandOutput(kProgram, grep); });
    unlink(path);
    if (ours != std::stoi(theirs))
        bench::Fail(kProgram, "the counts differ: " + std::to_string(ours) + " and " + theirs);
    std::printf("select all found cells, %d cells on %d pages, %d found (medians of %d in turns)\n", cells,
                view.GetPageCount(), ours, kRuns);
    std::printf("  template view   %8.3f s\n", oursSeconds);
    std::printf("  grep -c -F      %8.3f s\n", grepSeconds);
    bench::GoalAtMost("select all found cells / grep -c -F", oursSeconds / grepSeconds, 20);
    return 0;
}
