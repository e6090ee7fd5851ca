// JSON reading beside Python's json.loads and nlohmann-json's parse, on the
// same documents in the same run (Cyrillic texts written as \u escapes, so
// that the bytes are plain ASCII for every reader):
//   - 50 MB, an array of row objects with numbers, a nested array and a
//     nested object;
//   - 1,000,000 flat row objects (a number, a text, a decimal, a logical).
//   JsonToTable: one record per array element (its raw JSON).
//   JsonImport:  one record per row object through the variables.
// Python runs as a program that times json.loads alone (not its start-up).
// Each reader reads each document kRuns times; the figures are the spread
// of those runs (min, median, max) and the throughput at the median.
// The first argument sets the flat rows (1,000,000 by default); the nested
// document's megabytes follow them (50 at the default).
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "bench/common/peer_launcher.h"
#include "core/formats/json.h"
#include "core/tables/table.h"

namespace {

constexpr int kRuns = 3;

std::string MakeFlatDocument(int rows)
{
    std::string doc = "[";
    char buffer[256];
    for (int i = 0; i < rows; ++i) {
        std::snprintf(buffer, sizeof buffer,
                      "%s\n{\"id\":%d,\"name\":\"\\u041f\\u0435\\u0442\\u0440\\u043e\\u0432 %d\",\"sum\":%d.%02d,"
                      "\"ok\":%s}",
                      i ? "," : "", i, i, i % 100000, i % 100, i % 3 ? "true" : "false");
        doc += buffer;
    }
    doc += "\n]\n";
    return doc;
}

std::string MakeDocument(size_t targetBytes, int& rows)
{
    std::string doc = "[";
    rows = 0;
    char buffer[512];
    while (doc.size() < targetBytes) {
        int i = rows++;
        std::snprintf(buffer, sizeof buffer,
                      "%s\n{\"id\":%d,\"name\":\"\\u0418\\u0432\\u0430\\u043d\\u043e\\u0432 %d\","
                      "\"sum\":%d.%02d,\"ok\":%s,\"tags\":[%d,%d,%d],"
                      "\"addr\":{\"city\":\"\\u0422\\u0432\\u0435\\u0440\\u044c\",\"zip\":\"17%04d\"},"
                      "\"note\":\"line one\\nline \\\"two\\\" \\\\ %d\"}",
                      i ? "," : "", i, i, i % 100000, i % 100, i % 2 ? "true" : "false", i % 7, i % 11, i % 13,
                      i % 10000, i);
        doc += buffer;
    }
    doc += "\n]\n";
    return doc;
}

// The seconds of each of Python's kRuns reads of the file, recorded as
// the peer of the timing before; empty when Python failed.
std::vector<double> PythonRuns(const std::filesystem::path& file, int& count)
{
    std::filesystem::path script = file.parent_path() / "load.py";
    std::ofstream(script) << "import json, sys, time\n"
                             "data = open(sys.argv[1], 'rb').read()\n"
                             "for _ in range(int(sys.argv[2])):\n"
                             "    t = time.perf_counter()\n"
                             "    v = json.loads(data)\n"
                             "    print(time.perf_counter() - t, len(v))\n"
                             "    v = None\n";
    std::filesystem::path out = file.parent_path() / "python.txt";
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string command = std::string(python) + " " + script.string() + " " + file.string() + " " +
                          std::to_string(kRuns) + " > " + out.string();
    if (bench::System(command) != 0)
        return {};
    std::ifstream in(out);
    std::vector<double> times;
    double seconds = 0;
    while (in >> seconds >> count)
        times.push_back(seconds);
    if (times.size() != static_cast<size_t>(kRuns))
        return {};
    bench::RecordRuns(times, true);
    return times;
}

void Row(const char* what, const std::vector<double>& times, double megabytes, long long count)
{
    const bench::Spread s = bench::SpreadOf(times);
    std::printf("  %-36s %8.3f %8.3f %8.3f s %9.1f MB/s  %lld\n", what, s.min, s.median, s.max, megabytes / s.median,
                count);
}

// The median seconds of each reader, in the order they run.
struct Times {
    double toTable = 0, import = 0, nlohmann = 0, python = 0;
};

// Every reader on one document; false when one fails or counts wrong.
bool RunDocument(const std::string& doc, int rows, const char* title, const char* importTable, Times* times = nullptr)
{
    Times t;
    double megabytes = static_cast<double>(doc.size()) / (1 << 20);
    char pattern[] = "/tmp/jsonbench.XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return false;
    }
    std::filesystem::path dir = pattern;
    std::filesystem::path file = dir / "doc.json";
    std::ofstream(file, std::ios::binary) << doc;
    std::printf("%s: %.1f MB, %d row objects (figures: min, median and max of %d runs, throughput at the median, "
                "items read)\n",
                title, megabytes, rows, kRuns);

    bool ok = true;
    {
        int count = 0;
        const std::vector<double> times = bench::ReportedRuns(kRuns, [&] {
            CTable table;
            const double s = bench::WallSeconds([&] { ok = JsonToTable(doc.c_str(), &table) && ok; });
            count = table.GetRecCount();
            return s;
        });
        ok = ok && count == rows;
        t.toTable = bench::SpreadOf(times).median;
        Row("JsonToTable (one record per element)", times, megabytes, count);
    }
    {
        long long count = 0;
        const std::vector<double> times = bench::ReportedRuns(
            kRuns,
            [&] {
                nlohmann::json v;
                const double s = bench::WallSeconds([&] { v = nlohmann::json::parse(doc); });
                count = static_cast<long long>(v.size());
                return s;
            },
            true);
        ok = ok && count == rows;
        t.nlohmann = bench::SpreadOf(times).median;
        Row("nlohmann::json::parse", times, megabytes, count);
    }
    {
        int count = 0;
        const std::vector<double> times = bench::ReportedRuns(kRuns, [&] {
            CTable table;
            table.Create(importTable, true);
            JsonVariableStore variables;
            // The elements of the outermost array are the rows; the members
            // of nested objects fill the fields named after them.
            const double s = bench::WallSeconds([&] {
                ok = JsonImport(&table, doc.c_str(), nullptr, nullptr, kJsonRootName, nullptr, &variables) && ok;
            });
            count = table.GetRecCount();
            return s;
        });
        ok = ok && count == rows;
        t.import = bench::SpreadOf(times).median;
        Row("JsonImport (rows through variables)", times, megabytes, count);
    }
    {
        int count = 0;
        const std::vector<double> times = PythonRuns(file, count);
        if (times.empty()) {
            std::printf("  python json.loads: failed to run\n");
            ok = false;
        } else {
            ok = ok && count == rows;
            t.python = bench::SpreadOf(times).median;
            Row("python json.loads", times, megabytes, count);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!ok)
        std::printf("  a reader failed or counted wrong\n");
    else {
        bench::NoGoal((std::string(title) + ": JsonToTable / python json.loads").c_str(), t.toTable / t.python);
        bench::NoGoal((std::string(title) + ": JsonImport / python json.loads").c_str(), t.import / t.python);
    }
    if (times)
        *times = t;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto flatRows = static_cast<int>(std::max(16L, bench::SizeArgument(argc, argv, 1000000)));
    int rows = 0;
    std::string nested =
        MakeDocument(static_cast<size_t>((50ull << 20) * static_cast<uint64_t>(flatRows) / 1000000u), rows);
    bool ok = RunDocument(nested, rows, "JSON document",
                          "rows(id int, name text, sum double, ok logical, tags text, city text, zip text, note text)");
    nested = std::string();
    // The flat document at 1/16 of the rows and whole: each reader's time
    // should grow about 16x.
    const char* flatTable = "rows(id int, name text, sum double, ok logical)";
    Times small, large;
    ok = RunDocument(MakeFlatDocument(flatRows / 16), flatRows / 16, "Flat JSON document, 1/16", flatTable, &small) &&
         ok;
    ok = RunDocument(MakeFlatDocument(flatRows), flatRows, "Flat JSON document", flatTable, &large) && ok;
    if (ok)
        std::printf("  growth for 16x the rows: JsonToTable %.1fx, JsonImport %.1fx, nlohmann %.1fx, python %.1fx\n",
                    large.toTable / small.toTable, large.import / small.import, large.nlohmann / small.nlohmann,
                    large.python / small.python);
    return ok ? 0 : 1;
}
