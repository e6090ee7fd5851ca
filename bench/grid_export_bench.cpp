// A grid of 100,000 records x 10 columns (texts, integers, doubles shown
// "TYPE=N;PREC=2;", dates) given to spreadsheets: BuildHtmlTable of the
// whole grid as a windows-1251 document, and the data of a copy of every
// selected line (the tab-separated text and the "HTML Format" text), each
// with the peak resident memory it reached. Beside it python3 builds an
// HTML table of the same values, escaped and with the same per-cell
// attributes, with str.join, and reports its own peak. CPU time, three
// runs each (min, median, max); the goals count by the medians. An optional argument sets the records.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "script/evaluate.h"

namespace {

const char* kProgram = "grid_export";

// Peak resident memory since the last reset, in MB; the reset makes each
// step's peak its own.
double PeakMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeak()
{
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd >= 0) {
        (void)!write(fd, "5", 1);
        close(fd);
    }
}

std::string Name(int i)
{
    char text[40];
    std::snprintf(text, sizeof text, "item %d <%d>", i, i % 97);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = static_cast<int>(bench::SizeArgument(argc, argv, 100000));
    CEvaluate evaluator;
    CGridCtrl grid;
    grid.m_evaluator = &evaluator;
    auto* cursor = new CDataCursor;
    if (cursor->Create("goods(n0 char(24), i1 int, d2 double, t3 datetime, n4 char(24), i5 int, d6 double, "
                       "t7 datetime, n8 char(24), i9 int)") != 0)
        bench::Fail(kProgram, "cursor");
    const std::string values =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/grid_export_values.tsv";
    {
        std::ofstream out(values);
        for (int i = 0; i < rows; ++i) {
            cursor->AppendBlank();
            cursor->Go(i);
            char date[16];
            std::snprintf(date, sizeof date, "%02d.%02d.20%02d", 1 + i % 28, 1 + i % 12, 10 + i % 15);
            for (int f = 0; f < 10; ++f) {
                std::string v;
                switch (f % 4) {
                case 0: v = Name(i + f); break;
                case 1: v = std::to_string(i * 7 + f); break;
                case 2: {
                    char d[32];
                    std::snprintf(d, sizeof d, "%d.%02d", i % 1000, (i + f) % 100);
                    v = d;
                    break;
                }
                default: v = date; break;
                }
                cursor->SetText(f, v.c_str());
                out << v << (f == 9 ? '\n' : '\t');
            }
        }
    }
    std::string columns;
    for (int f = 0; f < 10; ++f) {
        const char* format = f % 4 == 2 ? "<DataFormat>TYPE=N;PREC=2;</DataFormat>" : "";
        columns += "<ColumnDescription><Id>" + std::to_string(f + 1) + "</Id><Width>80</Width><Cell><FieldName>" +
                   cursor->GetFieldName(f).GetText() + "</FieldName>" + format + "</Cell></ColumnDescription>";
    }
    grid.SetDataCursor(cursor, true);
    if (!grid.ApplyDescription(("<G>" + columns + "</G>").c_str(), 0))
        bench::Fail(kProgram, "description");

    size_t tableBytes = 0;
    ResetPeak();
    const double base = PeakMb();
    const double table = bench::MedianCpu(3, [&] { tableBytes = grid.BuildHtmlTable(false, false).GetLength(); });
    const double tablePeak = PeakMb() - base;

    grid.SelectAllLines();
    std::string text, html;
    ResetPeak();
    const double copyBase = PeakMb();
    const double copy = bench::MedianCpu(3, [&] {
        text.clear();
        html.clear();
        if (!grid.BuildClipboardFlavours(&text, &html))
            bench::Fail(kProgram, "nothing to copy");
    });
    const double copyPeak = PeakMb() - copyBase;

    // Python: the same values, each cell escaped, with attributes of the
    // same kind (x:num for numbers, a style per cell), joined once.
    const std::string script =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/grid_export_peer.py";
    std::ofstream(script) << "import sys, time, html, resource\n"
                             "rows = [l.rstrip('\\n').split('\\t') for l in open(sys.argv[1], encoding='utf-8')]\n"
                             "base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
                             "style = ' style=\"text-align:left;vertical-align:top;color:#000000;"
                             "font-family:&quot;Sans&quot;;font-size:9pt;\"'\n"
                             "def cell(i, v):\n"
                             "    k = i % 4\n"
                             "    if k == 1 or k == 2:\n"
                             "        return '<td' + style + ' x:num=\"' + v + '\">' + v + '</td>'\n"
                             "    return '<td' + style + ' x:str=\"' + html.escape(v) + '\">' + html.escape(v) + "
                             "'</td>'\n"
                             "times = []\n"
                             "for _ in range(3):\n"
                             "    t = time.process_time()\n"
                             "    out = '<html><body><table>' + ''.join('<tr height=20>' + ''.join(cell(i, v) for i, "
                             "v in enumerate(r)) + '</tr>\\n' for r in rows) + '</table></body></html>'\n"
                             "    data = out.encode('cp1251')\n"
                             "    times.append(time.process_time() - t)\n"
                             "peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
                             "print(len(data), (peak - base) / 1024.0, *times)\n";
    const std::string python = bench::CommandOutput(kProgram, "python3 " + script + " " + values);
    double pyPeak = 0;
    long pyBytes = 0;
    if (std::sscanf(python.c_str(), "%ld %lf", &pyBytes, &pyPeak) != 2)
        bench::Fail(kProgram, "python3 printed " + python);
    const double pyTime = bench::SpreadOf(bench::PeerTimes(kProgram, python, 2)).median;

    std::printf("grid_export: %d records x 10 columns (medians of 3)\n", rows);
    std::printf("  BuildHtmlTable (document)   %7.3f s  %9zu bytes  peak +%6.1f MB\n", table, tableBytes, tablePeak);
    std::printf("  copy of all lines (2 kinds) %7.3f s  text %zu + html %zu bytes  peak +%6.1f MB\n", copy, text.size(),
                html.size(), copyPeak);
    std::printf("  python3 str.join table      %7.3f s  %9ld bytes  peak +%6.1f MB\n", pyTime, pyBytes, pyPeak);
    bench::GoalAtMost("grid BuildHtmlTable / python3 str.join", table / pyTime, 2);
    bench::GoalAtMost("grid copy of all lines / python3 str.join", copy / pyTime, 2);
    return 0;
}
