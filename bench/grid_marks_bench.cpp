// The grid's row sets at a million rows: a header sort by a text column
// (SortByColumn), beside Python's sorted() of the same values and SQLite's
// in-memory ORDER BY (both in python3, timed there in CPU time); then
// SelectAllLines and MarkAll(1) without an EVENT_MARK script, with and
// without a sort order (and MarkAll under a filter that leaves gaps between
// the records), beside Python building the same sorted set; and the
// same at twice the rows for how the time grows. Each figure is the median
// of three runs in CPU time (Python times its own runs); the sort's ratios
// to both peers end the output. An optional argument sets the rows
// (1,000,000 by default).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"

namespace {

const char* kProgram = "grid_marks";

std::string Name(int i)
{
    // Pseudo-random names of 12 letters, so the sort has work to do.
    unsigned v = static_cast<unsigned>(i) * 2654435761u;
    std::string s;
    for (int k = 0; k < 12; ++k) {
        s += static_cast<char>('a' + v % 26);
        v = v * 1103515245u + 12345u;
    }
    return s;
}

struct Grid {
    CGridCtrl grid;
    explicit Grid(int rows)
    {
        auto* cursor = new CDataCursor;
        if (cursor->Create("goods(name char(12), qty int)") != 0)
            bench::Fail(kProgram, "cursor");
        for (int i = 0; i < rows; ++i) {
            cursor->AppendBlank();
            cursor->Go(i);
            cursor->SetText(0, Name(i).c_str());
            cursor->SetInt(1, i);
        }
        grid.SetDataCursor(cursor, true);
        grid.SetMarking(true);
        if (!grid.ApplyDescription(
                "<G><ColumnDescription><Id>1</Id><Cell><FieldName>name</FieldName></Cell></ColumnDescription></G>", 0))
            bench::Fail(kProgram, "description");
    }
};

// The median of python3's own CPU timings of a snippet over the names file
// (three runs; recorded as the peer of the timing before, or on their own).
double Python(const std::string& file, const std::string& setup, const std::string& work, bool peer = true)
{
    const std::string script = "import sys, time, sqlite3\n"
                               "names = open(sys.argv[1]).read().split()\n"
                               "for _ in range(3):\n"
                               "    " +
                               setup +
                               "\n"
                               "    t = time.process_time()\n"
                               "    " +
                               work +
                               "\n"
                               "    print(time.process_time() - t)\n";
    const std::string path = file + ".py";
    std::ofstream(path) << script;
    const std::vector<double> times =
        bench::ParseTimes(kProgram, bench::CommandOutput(kProgram, "python3 " + path + " " + file));
    bench::RecordRuns(times, peer);
    return bench::SpreadOf(times).median;
}

struct SetTimes {
    double selectAll, markAll, selectSorted, markSorted, markFiltered, python;
    int filteredRows;
};

SetTimes MeasureSets(int rows, const std::string& file)
{
    Grid g(rows);
    SetTimes t{};
    t.selectAll = bench::MedianCpu(3, [&] { g.grid.SelectAllLines(); });
    t.markAll = bench::MedianCpu(3, [&] { g.grid.MarkAll(1); });
    g.grid.SortByColumn(0, 0, 1);
    t.selectSorted = bench::MedianCpu(3, [&] { g.grid.SelectAllLines(); });
    t.markSorted = bench::MedianCpu(3, [&] { g.grid.MarkAll(1); });
    // A filter leaves gaps between the records: the marks become a list.
    DataCursorFilter filter;
    filter.fieldName = "name";
    filter.conditionFrom = kFilterContains;
    filter.valueFrom = "a";
    g.grid.ClearSorting();
    g.grid.GetDataCursor()->ApplyFilter(&filter);
    t.filteredRows = g.grid.GetDataCursor()->GetRecordCount();
    t.markFiltered = bench::MedianCpu(3, [&] { g.grid.MarkAll(1); });
    t.python = Python(file, "pass", "s = sorted(set(range(" + std::to_string(rows) + ")))");
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const char* tmp = std::getenv("TMPDIR");
    const std::string file = std::string(tmp ? tmp : "/tmp") + "/grid_marks_names.txt";
    {
        std::ofstream out(file);
        for (int i = 0; i < rows; ++i)
            out << Name(i) << '\n';
    }
    Grid g(rows);
    const double ours = bench::MedianCpu(3, [&] {
        g.grid.ClearSorting();
        g.grid.SortByColumn(0, 0, 1);
    });
    const double sortedPy = Python(file, "pass", "s = sorted(names)");
    const double sqlite = Python(file,
                                 "db = sqlite3.connect(':memory:'); db.execute('create table g(name text)'); "
                                 "db.executemany('insert into g values (?)', ((n,) for n in names))",
                                 "r = db.execute('select name from g order by name').fetchall()", false);
    std::printf("grid_marks: %d rows\n", rows);
    std::printf("  header sort by text:   grid %.3f s   python sorted() %.3f s   sqlite ORDER BY %.3f s\n", ours,
                sortedPy, sqlite);
    const SetTimes one = MeasureSets(rows, file);
    const SetTimes two = MeasureSets(rows * 2, file);
    // The grid's set figures in milliseconds: they are far below Python's.
    std::printf("  SelectAllLines:        grid %.2f ms (sorted %.2f ms)   python sorted set %.3f s\n",
                one.selectAll * 1e3, one.selectSorted * 1e3, one.python);
    std::printf("  MarkAll(1):            grid %.2f ms (sorted %.2f ms)\n", one.markAll * 1e3, one.markSorted * 1e3);
    std::printf("  MarkAll(1) filtered:   grid %.2f ms (%d rows left)   at %d rows %.2f ms (%d left, x%.2f)\n",
                one.markFiltered * 1e3, one.filteredRows, rows * 2, two.markFiltered * 1e3, two.filteredRows,
                two.markFiltered / one.markFiltered);
    std::printf("  at %d rows:       SelectAllLines %.2f ms (x%.2f)   MarkAll(1) %.2f ms (x%.2f)   python %.3f s "
                "(x%.2f)\n",
                rows * 2, two.selectAll * 1e3, two.selectAll / one.selectAll, two.markAll * 1e3,
                two.markAll / one.markAll, two.python, two.python / one.python);
    bench::NoGoal("header sort by text / python3 sorted()", ours / sortedPy);
    bench::NoGoal("header sort by text / SQLite ORDER BY", ours / sqlite);
    return 0;
}
