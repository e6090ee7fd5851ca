// GETJSON of 100,000 context rows (from an SQLite file, through the SQLite
// ODBC driver, loaded into the context beforehand) beside Python's
// json.dumps of the same rows as dicts; and PARSEXML of a 50 MB file whose
// every event calls a script function that counts it, beside Python's
// expat calling a counting handler. Python times itself; both sides' counts
// are compared first. Optional arguments: the row count, the XML size in MB.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_timing.h"
#include "core/odbc/database.h"
#include "core/value/evalvalue.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"

namespace {

constexpr const char* kProgram = "bench_export";

// The script's path goes into the shell command unquoted, so the temporary directory's name must
// hold no spaces. What Python prints comes back as one string for main to split into lines.
std::string RunPython(const std::string& file, const std::string& code)
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. A named stream would still be open when Python starts and could leave it a partly
    // written script.
    std::ofstream(file) << code;
    return bench::CommandOutput(kProgram, "python3 " + file);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 50;
    const std::string dir = testsupport::TempDir();
    const std::string file = dir + "/export.sqlite";
    const std::string xmlFile = dir + "/big.xml";
    // This has to run first, because the script also creates the SQLite table and the XML file
    // that the rest of main reads; its commit makes the rows visible to the ODBC connection. Row
    // 9, for instance, is 'item "9"', qty 2, price 2.25, so every name has quotes to escape in
    // JSON. Each XML row gives 10 events: four element starts, two attributes and four ends. With
    // the root's start and end, n rows give 10n + 2. Text between tags is not counted, and the
    // file is read into memory before the clock starts.
    const std::string python = RunPython(
        dir + "/peer.py",
        "import sqlite3, json, time, xml.parsers.expat\n"
        "con = sqlite3.connect('" +
            file +
            "')\n"
            "con.execute('CREATE TABLE items (id integer, name varchar(40), qty integer, price float)')\n"
            "con.executemany('INSERT INTO items VALUES (?, ?, ?, ?)', ((i, 'item \"%d\"' % i, i % 7, (i % 100) / 4.0)"
            " for i in range(" +
            std::to_string(rows) +
            ")))\n"
            "con.commit()\n"
            "cur = con.execute('SELECT id, name, qty, price FROM items')\n"
            "names = [d[0] for d in cur.description]\n"
            "data = [dict(zip(names, r)) for r in cur]\n"
            "jtimes = []\n"
            "for run in range(3):\n"
            "    start = time.perf_counter()\n"
            "    text = json.dumps({'items': data})\n"
            "    jtimes.append(time.perf_counter() - start)\n"
            "part = '<row id=\"%d\" kind=\"goods\"><name>item &amp; \\u0442\\u043e\\u0432\\u0430\\u0440 %d</name>"
            "<qty>7</qty><price>1.25</price></row>\\n'\n"
            "with open('" +
            xmlFile +
            "', 'w', encoding='utf-8') as f:\n"
            "    f.write('<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\n<rows>\\n')\n"
            "    size, i = 0, 0\n"
            "    while size < " +
            std::to_string(megabytes) +
            " * 1000000:\n"
            "        line = part % (i, i); f.write(line); size += len(line.encode()); i += 1\n"
            "    f.write('</rows>\\n')\n"
            "raw = open('" +
            xmlFile +
            "', 'rb').read()\n"
            "xtimes, events = [], 0\n"
            "for run in range(3):\n"
            "    count = [0]\n"
            "    def start_(name, attrs):\n"
            "        count[0] += 1 + len(attrs)\n"
            "    def end_(name):\n"
            "        count[0] += 1\n"
            "    p = xml.parsers.expat.ParserCreate()\n"
            "    p.StartElementHandler, p.EndElementHandler = start_, end_\n"
            "    start = time.perf_counter()\n"
            "    p.Parse(raw, True)\n"
            "    xtimes.append(time.perf_counter() - start)\n"
            "    events = count[0]\n"
            "print(len(data), events)\n"
            "print(*jtimes)\n"
            "print(*xtimes)\n");
    // Its counts, then the times of its runs: JSON, then XML.
    std::istringstream lines(python);
    std::string counts, jsonLine, xmlLine;
    long pyRows = 0, pyEvents = 0;
    // The lines must be read in the order the script prints them. If Python stopped early, a line
    // or a number is missing, and whatever it did print goes into the failure message.
    if (!std::getline(lines, counts) || !std::getline(lines, jsonLine) || !std::getline(lines, xmlLine) ||
        std::sscanf(counts.c_str(), "%ld %ld", &pyRows, &pyEvents) != 2)
        bench::Fail(kProgram, "python3 printed " + python);
    const std::vector<double> pyJsonTimes = bench::ParseTimes(kProgram, jsonLine);
    const std::vector<double> pyXmlTimes = bench::ParseTimes(kProgram, xmlLine);

    CDatabase db;
    if (!db.OpenEx(testsupport::SqliteConnect(file).c_str(), kOpenNoOdbcDialog))
        bench::Fail(kProgram, std::string("ODBC: ") + db.GetErrorText().GetText());
    // Declared after db, the evaluator is destroyed before it, so its database pointer stays valid
    // for its whole life.
    CEvaluate ev;
    ev.m_database = &db;
    // The query runs here, outside the timed part, just as Python builds its list of dicts before
    // its own clock starts.
    if (!ev.Evaluate("ADDCONTEXT('SELECT id, name, qty, price FROM items', 'items', 2)"))
        bench::Fail(kProgram, "the query failed");
    CEvalValue json;
    const double ownJson = bench::Median(3, [&] {
        // GOTOP comes before GETJSON in every run, so that a run does not depend on the position
        // the previous one left. The string check also guards the text read after the timing; json
        // then holds the last run's result.
        if (!ev.Evaluate("GOTOP('items'); GETJSON('<d CONTEXTNAME=\"items\"/>')", &json) || !json.IsString())
            bench::Fail(kProgram, "GETJSON failed");
    });
    bench::RecordRuns(pyJsonTimes, true);
    const double pyJson = bench::SpreadOf(pyJsonTimes).median;
    long ownRows = 0;
    // Counts rows by the quoted key with its colon, which appears once in a row's object; the
    // names cannot match it, since they look like item "9". Stepping p one character past a match
    // keeps strstr from finding the same one again.
    for (const char* p = json.GetText(); (p = std::strstr(p, "\"id\":")) != nullptr; ++p)
        ++ownRows;
    if (ownRows != pyRows)
        bench::Fail(kProgram, "row counts differ: " + std::to_string(ownRows) + " and " + std::to_string(pyRows));

    // Binary mode keeps the bytes as Python wrote them, and loading them here leaves the disk out
    // of the timing, as on Python's side.
    std::ifstream in(xmlFile, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    CEvalValue xml;
    CString text;
    // The length is passed as an int, so the XML size argument has to stay below about 2147 MB.
    text.AssignBytes(bytes.str().data(), static_cast<int>(bytes.str().size()));
    xml.SetCString(text);
    // X is bound before the timed runs, so the script refers to the text by name and the 50 MB are
    // not part of its source.
    ev.SetVariable("X", &xml);
    CEvalValue events;
    const double ownXml = bench::Median(3, [&] {
        // c is public so that f can add to it, and it is set to 0 before each parse, so the result
        // is the count of one pass and not the sum of three. The closing c makes the counter the
        // value of the whole script.
        if (!ev.Evaluate("PUBLIC c; FUNCTION f(p, k, n, v, e) { c += 1; } c = 0; PARSEXML(X, 'f'); c", &events))
            bench::Fail(kProgram, "PARSEXML failed");
    });
    bench::RecordRuns(pyXmlTimes, true);
    const double pyXml = bench::SpreadOf(pyXmlTimes).median;
    // Equality means f was called 10n + 2 times for n rows, that is, as often as Python counted
    // starts, attributes and ends. Without this check the two times could stand for different
    // amounts of work.
    if (events.GetInt() != pyEvents)
        bench::Fail(kProgram,
                    "event counts differ: " + std::to_string(events.GetInt()) + " and " + std::to_string(pyEvents));

    std::printf("GETJSON: %d context rows of four fields (%zu bytes), medians of 3\n", rows,
                std::strlen(json.GetText()));
    std::printf("  GETJSON                   %8.3f s\n", ownJson);
    std::printf("  Python json.dumps         %8.3f s\n", pyJson);
    // The ratio is own time over Python's: 0.5 would mean that GETJSON took half as long.
    bench::NoGoal("GETJSON / Python json.dumps", ownJson / pyJson);
    std::printf("PARSEXML: %d MB of UTF-8, %ld events, each calling a script function\n", megabytes, pyEvents);
    std::printf("  PARSEXML                  %8.3f s\n", ownXml);
    std::printf("  Python expat + handlers   %8.3f s\n", pyXml);
    bench::NoGoal("PARSEXML / Python expat", ownXml / pyXml);
    return 0;
}
