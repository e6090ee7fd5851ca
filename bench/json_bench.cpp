// JSON reading beside Python's json.loads and nlohmann-json's parse, on the
// same documents in the same run (Cyrillic texts written as \u escapes, so
// that the bytes are plain ASCII for every reader):
//   - 50 MB, an array of row objects with numbers, a nested array and a
//     nested object;
//   - 1,000,000 flat row objects (a number, a text, a decimal, a logical).
//   JsonToTable: one record per array element (its raw JSON).
//   JsonImport:  one record per row object through the variables.
// Python runs as a program that times json.loads alone (not its start-up).
// The first argument sets the flat rows (1,000,000 by default); the nested
// document's megabytes follow them (50 at the default).
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/common/bench_size.h"
#include "bench/common/peer_launcher.h"
#include "core/formats/json.h"
#include "core/tables/table.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

double PythonSeconds(const std::filesystem::path& file, int& count)
{
    std::filesystem::path script = file.parent_path() / "load.py";
    std::ofstream(script) << "import json, sys, time\n"
                             "data = open(sys.argv[1], 'rb').read()\n"
                             "t = time.perf_counter()\n"
                             "v = json.loads(data)\n"
                             "print(time.perf_counter() - t, len(v))\n";
    std::filesystem::path out = file.parent_path() / "python.txt";
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string command = std::string(python) + " " + script.string() + " " + file.string() + " > " + out.string();
    if (bench::System(command) != 0)
        return -1;
    std::ifstream in(out);
    double seconds = -1;
    in >> seconds >> count;
    return seconds;
}

void Row(const char* what, double seconds, double megabytes, long long count)
{
    std::printf("  %-36s %8.3f s %9.1f MB/s  %lld\n", what, seconds, megabytes / seconds, count);
}

// The seconds of each reader, in the order they run.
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
    std::printf("%s: %.1f MB, %d row objects (figures: time, throughput, items read)\n", title, megabytes, rows);

    bool ok = true;
    {
        CTable table;
        auto start = Clock::now();
        bool r = JsonToTable(doc.c_str(), &table);
        double s = Seconds(start);
        ok = ok && r && table.GetRecCount() == rows;
        t.toTable = s;
        Row("JsonToTable (one record per element)", s, megabytes, table.GetRecCount());
    }
    {
        CTable table;
        table.Create(importTable, true);
        JsonVariableStore variables;
        auto start = Clock::now();
        // The elements of the outermost array are the rows; the members of
        // nested objects fill the fields named after them.
        bool r = JsonImport(&table, doc.c_str(), nullptr, nullptr, kJsonRootName, nullptr, &variables);
        double s = Seconds(start);
        ok = ok && r && table.GetRecCount() == rows;
        t.import = s;
        Row("JsonImport (rows through variables)", s, megabytes, table.GetRecCount());
    }
    {
        auto start = Clock::now();
        nlohmann::json v = nlohmann::json::parse(doc);
        double s = Seconds(start);
        ok = ok && static_cast<int>(v.size()) == rows;
        t.nlohmann = s;
        Row("nlohmann::json::parse", s, megabytes, static_cast<long long>(v.size()));
    }
    {
        int count = 0;
        double s = PythonSeconds(file, count);
        if (s < 0) {
            std::printf("  python json.loads: failed to run\n");
            ok = false;
        } else {
            ok = ok && count == rows;
            t.python = s;
            Row("python json.loads", s, megabytes, count);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!ok)
        std::printf("  a reader failed or counted wrong\n");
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
