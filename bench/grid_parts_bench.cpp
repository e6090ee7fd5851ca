// Scripts reading a grid's parts through part objects: 10^6 reads of
// a column's width (grid.column(2).width) and of a cell's value
// (grid.cell(5, 3).value) in a script loop, a column or cell object made
// per read and its member read in the same expression, beside python3
// doing the same with an object made per access whose attribute comes
// from __getattr__; CPU time, 5 runs each (min, median, max; the goals
// count by the medians). An optional argument scales the
// count.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "automation/factory.h"
#include "automation/gridobject.h"
#include "automation/object.h"
#include "bench_script.h"
#include "bench_timing.h"
#include "core/cursor/datacursor.h"
#include "core/value/oleobject.h"
#include "forms/grid/gridctrl.h"

namespace {

// Times script loops in which each pass makes a column or cell object and reads one member of it.
// The grid has three columns of width 7, all showing a price that is 7 in ten records, so both
// loops must add up to seven times the count. The evaluator is shared by the grid, its automation
// object and the scripts. Python runs its loop twice, once per kind of part, and each script
// median is divided by the Python median for the same expression.
constexpr const char* kProgram = "bench_grid_parts";

// Both call and member are pasted into the loop as source text: "column(2)" and "width" give s = s
// + g.column(2).width. A Part stores just g and i, so either member name misses and ends in
// __getattr__. As the code is passed to the shell in single quotes, neither argument may contain
// one.
double Python(const std::string& n, const char* call, const char* member)
{
    const std::string python = "import time\n"
                               "class Part:\n"
                               "    def __init__(self, g, i):\n"
                               "        self.g = g\n"
                               "        self.i = i\n"
                               "    def __getattr__(self, name):\n"
                               "        return 7\n"
                               "class G:\n"
                               "    def column(self, i):\n"
                               "        return Part(self, i)\n"
                               "    def cell(self, r, c):\n"
                               "        return Part(self, c)\n"
                               "g = G()\n"
                               "times = []\n"
                               "for run in range(5):\n"
                               "    t = time.process_time()\n"
                               "    s = 0\n"
                               "    i = 0\n"
                               "    while i < " +
                               n +
                               ":\n"
                               "        s = s + g." +
                               call + "." + member +
                               "\n"
                               "        i += 1\n"
                               "    times.append(time.process_time() - t)\n"
                               "print(*times)\n";
    return bench::SpreadOf(
               bench::PeerTimes(kProgram, bench::CommandOutput(kProgram, "/usr/bin/python3 -c '" + python + "'")))
        .median;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    CEvaluate ev;
    void* made = nullptr;
    if (ObjectFactory(IID_IGridCtrl, &made) != S_OK)
        bench::Fail(kProgram, "no grid object");
    auto* object = static_cast<IObject*>(static_cast<IDispatch*>(made));
    auto* grid = dynamic_cast<CGridCtrl*>(object->CreateWrapped(9, "", "", "Grid1", nullptr));
    auto* cursor = new CDataCursor;
    if (!grid || cursor->Create("goods(name char(20), price int)") != 0)
        bench::Fail(kProgram, "no grid");
    // Records count from 0, and each is made current before its price is set. The name field is
    // left unset, as no column shows it.
    for (int i = 0; i < 10; ++i) {
        cursor->AppendBlank();
        cursor->Go(i);
        cursor->SetInt(1, 7);
    }
    // The loop leaves the cursor on the last record, so it goes back to the first before the grid
    // takes it.
    cursor->Go(0);
    grid->m_evaluator = &ev;
    grid->SetDataCursor(cursor, true);
    // Ids run from 1 and positions from 0, so id 3 lands at position 2. With the same width and
    // the same field in all three columns, the expected value is 7 for either kind of read.
    for (int id : {1, 2, 3})
        grid->AddColumn(("<ColumnDescription><Id>" + std::to_string(id) +
                         "</Id><Width>7</Width><Cell><FieldName>price</FieldName></Cell></ColumnDescription>")
                            .c_str(),
                        id - 1);
    // Ten lines shown, their cells filled from the records.
    grid->SetDisplayedRowCount(10);
    // Filling comes after the columns and the row count are set, because those decide which cells
    // there are to fill.
    grid->FillDisplayedRows(nullptr, -1);
    // The automation object gets the same evaluator as the grid above, so scripts and grid work in
    // one set of variables.
    object->SetEvaluator(&ev);
    CEvalValue value;
    SetEvalDispatch(&value, object);
    ev.SetVariable("G", &value);
    const std::string n = std::to_string(count);
    const double width = bench::MedianCpu(5, [&] {
        // The result is the sum of the widths, 7,000,000 for the default count; a wrong width in a
        // single pass would normally show up here.
        const std::string script = "s = 0; i = 0; WHILE (i < " + n + ") { s = s + g.column(2).width; i += 1; } s";
        if (bench::ScriptInt(kProgram, ev, script) != 7 * count)
            bench::Fail(kProgram, "wrong sum");
    });
    const double cell = bench::MedianCpu(5, [&] {
        // Row 5 and column 3 lie within the ten lines and three columns prepared above, so the
        // read finds a filled cell.
        const std::string script = "s = 0; i = 0; WHILE (i < " + n + ") { s = s + g.cell(5, 3).value; i += 1; } s";
        if (bench::ScriptInt(kProgram, ev, script) != 7 * count)
            bench::Fail(kProgram, "wrong cell sum");
    });
    // The two Python runs use the same count as the scripts, so the ratios below compare equal
    // numbers of reads.
    const double python = Python(n, "column(2)", "width");
    const double pythonCell = Python(n, "cell(5, 3)", "value");
    std::printf("%d reads through a grid's part objects (CPU time, medians of 5)\n", count);
    std::printf("  script g.column(2).width         %8.3f s  %7.1f ns each\n", width, width * 1e9 / count);
    std::printf("  python3 g.column(2).width        %8.3f s  %7.1f ns each\n", python, python * 1e9 / count);
    bench::GoalAtMost("script g.column(2).width / python3", width / python, 3);
    std::printf("  script g.cell(5, 3).value        %8.3f s  %7.1f ns each\n", cell, cell * 1e9 / count);
    std::printf("  python3 g.cell(5, 3).value       %8.3f s  %7.1f ns each\n", pythonCell, pythonCell * 1e9 / count);
    bench::GoalAtMost("script g.cell(5, 3).value / python3", cell / pythonCell, 3);
    // The variable refers to the object, so it is taken out of the evaluator before the object is
    // released.
    ev.RemoveVariable("G");
    object->Release();
    return 0;
}
