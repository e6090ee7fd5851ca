// A price list pasted from a spreadsheet into a grid: 10,000 lines of ten
// tab-separated columns (integers, doubles, dates, texts) pasted at the
// first cell of an empty grid that may append, every value stored through
// SetCellValueFromText; once without VALID scripts and once with one per
// column. Beside it, python3 reads the same text with csv.reader and
// converts each value by its column's type into a list of rows. Wall time;
// min, median and max of 5 runs taken in turns, and the load average; the
// goal (scripts within 2x of the plain paste) counts by the medians. An
// optional argument sets the number of lines.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridprogram.h"
#include "script/evaluate.h"

namespace {

constexpr const char* kProgram = "grid_paste_bench";
int g_lines = 10000;  // set from the size argument
constexpr const char* kTypes[10] = {"int",    "double",   "datetime", "char(20)", "int",
                                    "double", "datetime", "char(20)", "int",      "double"};

std::string MakeText()
{
    std::string text;
    char field[64];
    for (int i = 0; i < g_lines; ++i) {
        for (int c = 0; c < 10; ++c) {
            switch (c % 4) {
            case 0: std::snprintf(field, sizeof field, "%d", i * 7 + c); break;
            case 1: std::snprintf(field, sizeof field, "%d.%02d", i % 1000, c * 3); break;
            case 2: std::snprintf(field, sizeof field, "%02d.%02d.20%02d", 1 + i % 28, 1 + c % 12, 10 + i % 15); break;
            default: std::snprintf(field, sizeof field, "item %d-%d", i, c); break;
            }
            text += field;
            text += c == 9 ? "\r\n" : "\t";
        }
    }
    return text;
}

// Seconds of one paste into a new grid, and the records it made.
double Paste(const std::string& text, bool withScripts, int* records)
{
    CEvaluate evaluator;
    CGridCtrl grid;
    grid.m_evaluator = &evaluator;
    std::string definition = "prices(";
    for (int c = 0; c < 10; ++c)
        definition += std::string(c ? ", " : "") + "f" + std::to_string(c) + " " + kTypes[c];
    definition += ")";
    auto* cursor = new CDataCursor;
    if (cursor->Create(definition.c_str()) != 0)
        bench::Fail(kProgram, "cannot create the cursor");
    grid.SetDataCursor(cursor, true);
    std::string columns;
    for (int c = 0; c < 10; ++c) {
        const std::string valid =
            withScripts ? "<ValidEvent>!EMPTY(_FIELDVALUE) OR _FIELDVALUE == _FIELDVALUE</ValidEvent>" : "";
        columns += "<ColumnDescription><Id>" + std::to_string(c + 1) + "</Id><Cell><FieldName>f" + std::to_string(c) +
                   "</FieldName>" + valid + "</Cell></ColumnDescription>";
    }
    if (!grid.ApplyDescription(("<G>" + columns + "</G>").c_str(), 0))
        bench::Fail(kProgram, "the description failed");
    grid.m_allowAppend = true;
    grid.SetCurrentCell(GridCellAddress{0, 0, 1, false, false});
    const double seconds = bench::Best(1, [&] {
        if (!grid.PasteText(text.c_str()))
            bench::Fail(kProgram, "the paste failed");
    });
    *records = grid.GetDataCursor()->GetRecordCount();
    // Every value must have passed its check and been stored: the last
    // record's text field holds its pasted text.
    CDataCursor* pasted = grid.GetDataCursor();
    pasted->Go(g_lines - 1, true);
    const std::string last = pasted->GetText(3).GetText();
    if (last.find("item " + std::to_string(g_lines - 1) + "-3") == std::string::npos)
        bench::Fail(kProgram,
                    std::string("the values were not stored (") + last + "): " + GridErrorText(&evaluator).GetText());
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    g_lines = static_cast<int>(bench::SizeArgument(argc, argv, 10000));
    const std::string text = MakeText();
    const std::string file = "/tmp/grid_paste_bench.tsv";
    std::ofstream(file, std::ios::binary) << text;
    int records = 0;
    constexpr int kRuns = 5;
    std::vector<double> plainTimes;
    std::vector<double> scriptedTimes;
    // In turns, so that a change in the machine's load falls on both alike.
    for (int run = 0; run < kRuns; ++run) {
        plainTimes.push_back(Paste(text, false, &records));
        if (records != g_lines)
            bench::Fail(kProgram, "the paste made " + std::to_string(records) + " records");
        scriptedTimes.push_back(Paste(text, true, &records));
        if (records != g_lines)
            bench::Fail(kProgram, "the scripted paste made " + std::to_string(records) + " records");
    }
    const bench::Spread plain = bench::SpreadOf(plainTimes);
    const bench::Spread scripted = bench::SpreadOf(scriptedTimes);
    const std::string python = bench::CommandOutput(
        kProgram,
        "python3 -c '\n"
        "import csv, time, datetime\n"
        "def d(s):\n"
        "    a = s.split(\".\")\n"
        "    return datetime.date(int(a[2]), int(a[1]), int(a[0]))\n"
        "conv = [int, float, d, str] * 3\n"
        "times = []\n"
        "for run in range(" +
            std::to_string(kRuns) +
            "):\n"
            "    start = time.perf_counter()\n"
            "    with open(\"" +
            file +
            "\", newline=\"\") as f:\n"
            "        rows = [[conv[i](v) for i, v in enumerate(r)] for r in csv.reader(f, delimiter=\"\\t\")]\n"
            "    times.append(time.perf_counter() - start)\n"
            "times.sort()\n"
            "print(\"%d %.6f %.6f %.6f\" % (len(rows), times[0], times[len(times) // 2], times[-1]))\n'");
    int pyRows = 0;
    bench::Spread py;
    if (std::sscanf(python.c_str(), "%d %lf %lf %lf", &pyRows, &py.min, &py.median, &py.max) != 4 || pyRows != g_lines)
        bench::Fail(kProgram, "python3 printed " + python);
    std::printf("grid paste: %d lines x 10 columns of tab-separated text, appended "
                "(min / median / max of %d runs; load average %s)\n",
                g_lines, kRuns, bench::LoadAverage().c_str());
    const auto row = [](const char* what, const bench::Spread& t) {
        std::printf("  %-32s %8.3f %8.3f %8.3f s\n", what, t.min, t.median, t.max);
    };
    row("paste without VALID scripts", plain);
    row("paste with a VALID per column", scripted);
    row("Python csv.reader + conversions", py);
    std::printf("  medians: paste vs Python %.2fx; scripts cost %.2fx (goal: at most 2)\n", plain.median / py.median,
                scripted.median / plain.median);
    bench::GoalAtMost("paste with VALID scripts / plain paste", scripted.median / plain.median, 2);
    bench::NoGoal("plain paste / Python csv.reader", plain.median / py.median);
    return 0;
}
