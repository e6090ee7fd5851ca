// The forms repositories at work: 10^6 lookups of cached description
// records among 1000 layered keys, asked in another letter case than they
// were stored, beside the same lookups in a Python dict keyed by casefold();
// and 10^4 translations of a table of 20 conditions into T-SQL beside
// python3-sqlglot's parse_one(read="tsql") of the same 10^4 output texts.
// An optional argument scales both counts.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "forms/metadata.h"
#include "script/evaluate.h"

namespace {

constexpr const char* kProgram = "bench_forms_metadata";

// The timing code below uses the literal 20 for the length of this table, so a condition added or
// removed here needs that number changed as well, or the counts and the time per translation come
// out wrong. Each entry must translate on its own, since one failure ends the benchmark.
const char* const kConditions[] = {
    "A > 5",
    "A >= 1 AND B <> 2",
    "NOT (A OR B)",
    "(A OR B) AND C",
    "A - (B - C) > 2",
    "NAME == 'abc' OR NAME == \"O'Brien\"",
    "ALLTRIM(N) == 'x'",
    "AT(N, 'b') == 2",
    "LEN(N) > 3 AND LEFT(N, 2) == 'ab'",
    "MAX(A, B) > 4",
    "MIN(A, B) < 2 OR SIGN(A) == 1",
    "DAY(D) == 5 AND MONTH(D) == 3",
    "YEAR(GOYEAR(D, 1)) == 2025",
    "MONTHLASTDATE(D) > D",
    "PADL(N, 6) == '   abc'",
    "SUBSTR(N, 2, 2) == 'bc'",
    "DTOC(D) == '05.03.24'",
    "TTOC(D) > '01.01.24'",
    "X = 5; FIELD > X",
    "UPPER(N) == 'ABC' AND RIGHT(N, 1) == 'C'",
};

// Form_7_Window::CL_0 becomes fORM_7_wINDOW::cl_0, so a lookup that compared bytes would miss.
// Digits, colons and underscores stay as they are. The keys are plain ASCII, which lets the Python
// script get the same strings from swapcase.
std::string Swapped(const std::string& key)
{
    std::string out = key;
    // islower needs a value in the range of unsigned char; a negative char would be undefined
    // behaviour.
    for (char& c : out)
        c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    return out;
}

// Writes the script to a temporary file, runs it with dataFile as its first argument and returns
// the median of the times it prints. The script may print nothing else. The file name is the same
// for both calls, which works because each call removes its file before the next one starts.
double PythonSeconds(const std::string& script, const std::string& dataFile)
{
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string path = dir + "/forms_metadata_bench.py";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        bench::Fail(kProgram, "cannot write " + path);
    std::fputs(script.c_str(), f);
    // Closing the file flushes the script to disk, which has to happen before Python opens it.
    std::fclose(f);
    const std::string out = bench::CommandOutput(kProgram, "/usr/bin/python3 " + path + " " + dataFile);
    std::remove(path.c_str());
    return bench::SpreadOf(bench::PeerTimes(kProgram, out)).median;
}

}  // namespace

int main(int argc, char** argv)
{
    // Zero, negative or unreadable arguments count as 1. The scale must not exceed 2147, because
    // the number of lookups is an int and 2148 million would overflow it.
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int lookups = 1000000 * scale;
    const int translations = 10000 * scale;
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";

    // 1000 keys as the layers of 250 objects at 4 levels, stored as run-time
    // records and asked for with every letter's case swapped.
    CMetaData metadata(nullptr, "B01", 3, 1049);
    // The two lists match by index: asked[i] is keys[i] with its case swapped. The metadata object
    // has no data source, so the lookups depend on the records added here.
    std::vector<std::string> keys, asked;
    for (int i = 0; i < 250; ++i)
        for (int level = 0; level < 4; ++level) {
            std::string key = "Form_" + std::to_string(i) + "_Window";
            // Levels 0 to 2 get a suffix and level 3 keeps the bare key. Object 7 gives
            // Form_7_Window::CL_0, ::CL_1, ::CL_2 and then Form_7_Window. In all, 250 * 4 = 1000
            // keys, a number the Python loop relies on in its i % 1000.
            if (level < 3)
                key += "::CL_" + std::to_string(level);
            if (!metadata.AddObject("", key.c_str()))
                bench::Fail(kProgram, "AddObject failed for " + key);
            keys.push_back(key);
            asked.push_back(Swapped(key));
        }
    // Python gets the very same keys, one to a line, and derives the swapped ones itself.
    const std::string keyFile = dir + "/forms_metadata_keys.txt";
    {
        FILE* f = std::fopen(keyFile.c_str(), "w");
        for (const std::string& k : keys)
            std::fprintf(f, "%s\n", k.c_str());
        std::fclose(f);
    }
    size_t found = 0;
    const double ours = bench::Median(3, [&] {
        // Resetting the count in each run lets the check afterwards compare a single run's hits
        // with the number of lookups.
        found = 0;
        for (int i = 0; i < lookups; ++i)
            found += metadata.GetObject(asked[static_cast<size_t>(i) % asked.size()].c_str()) != nullptr;
    });
    if (found != static_cast<size_t>(lookups))
        bench::Fail(kProgram, "a cached key was not found");
    // casefold() is applied inside the timed loop, because folding the asked key is part of a
    // lookup without case; the stored keys are folded once, beforehand. The assertion demands a
    // hit for every lookup, as the check on the own side does.
    const std::string dictScript = "import sys, time\n"
                                   "keys = [l.rstrip('\\n') for l in open(sys.argv[1])]\n"
                                   "cache = {k.casefold(): k for k in keys}\n"
                                   "asked = [k.swapcase() for k in keys]\n"
                                   "n = " +
                                   std::to_string(lookups) +
                                   "\n"
                                   "times = []\n"
                                   "for _ in range(3):\n"
                                   "    t = time.perf_counter(); found = 0\n"
                                   "    for i in range(n):\n"
                                   "        found += asked[i % 1000].casefold() in cache\n"
                                   "    times.append(time.perf_counter() - t)\n"
                                   "assert found == n\n"
                                   "print(*times)\n";
    const double dict = PythonSeconds(dictScript, keyFile);
    std::remove(keyFile.c_str());
    std::printf("%d cached lookups of 1000 layered keys, without case (medians of 3)\n", lookups);
    // Seconds become nanoseconds per lookup: 0.1 s for a million lookups is 100 ns each.
    std::printf("  CMetaData::GetObject            %8.3f s  %7.1f ns each\n", ours, ours * 1e9 / lookups);
    std::printf("  Python dict, casefold() keys    %8.3f s  %7.1f ns each\n", dict, dict * 1e9 / lookups);
    // The goal is met when the cached lookup takes at most twice the dict's time.
    bench::GoalAtMost("cached description lookups / Python dict", ours / dict, 2);

    // Translations of the 20 conditions, and sqlglot's parse of the outputs.
    CEvaluate e;
    // This untimed pass collects the texts for sqlglot and proves that every condition translates,
    // which is why the timed loop below can ignore the return value.
    std::vector<std::string> outputs;
    for (const char* c : kConditions) {
        CString sql;
        if (!e.TranslateToSql(c, "s", sql))
            bench::Fail(kProgram, std::string("no translation of ") + c);
        outputs.push_back(sql.GetText());
    }
    // With the default scale this is 10000 / 20 = 500 rounds over the whole table. Python gets the
    // same number, so both sides handle equally many texts.
    const int rounds = translations / 20;
    const double translate = bench::Median(3, [&] {
        for (int r = 0; r < rounds; ++r)
            for (const char* c : kConditions) {
                // A new string for each call keeps a translation from reusing the previous one's
                // buffer, so its allocation is part of the measured cost.
                CString sql;
                e.TranslateToSql(c, "s", sql);
            }
    });
    // The file holds one translation per line, so an output must not contain a line break; Python
    // would take it for two texts.
    const std::string sqlFile = dir + "/forms_metadata_sql.txt";
    {
        FILE* f = std::fopen(sqlFile.c_str(), "w");
        for (const std::string& s : outputs)
            std::fprintf(f, "%s\n", s.c_str());
        std::fclose(f);
    }
    // The texts are read as code page 1251, and the import of sqlglot and the reading stay outside
    // the clock. A text that parse_one rejects raises an exception, so the script would end
    // without printing times.
    const std::string parseScript = "import sys, time, sqlglot\n"
                                    "texts = [l.rstrip('\\n') for l in open(sys.argv[1], encoding='cp1251')]\n"
                                    "rounds = " +
                                    std::to_string(rounds) +
                                    "\n"
                                    "times = []\n"
                                    "for _ in range(3):\n"
                                    "    t = time.perf_counter()\n"
                                    "    for _ in range(rounds):\n"
                                    "        for s in texts:\n"
                                    "            sqlglot.parse_one(s, read='tsql')\n"
                                    "    times.append(time.perf_counter() - t)\n"
                                    "print(*times)\n";
    const double sqlglot = PythonSeconds(parseScript, sqlFile);
    std::remove(sqlFile.c_str());
    // The count is printed as rounds * 20, the number of translations really made, and the time
    // per translation is divided by the same product.
    std::printf("%d translations of 20 conditions into T-SQL (medians of 3)\n", rounds * 20);
    std::printf("  CEvaluate::TranslateToSql       %8.3f s  %7.1f us each\n", translate,
                translate * 1e6 / (rounds * 20));
    std::printf("  sqlglot parse_one(tsql) of them %8.3f s  %7.1f us each\n", sqlglot, sqlglot * 1e6 / (rounds * 20));
    // The goal asks for a ratio under 1: producing the T-SQL has to take less time than sqlglot
    // needs to parse it.
    bench::GoalBelow("condition translations / sqlglot parse_one", translate / sqlglot, 1);
    return 0;
}
