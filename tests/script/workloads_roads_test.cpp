// The benchmarks' script workloads (bench/interp/*.tav) give the same value
// on the plain road (token by token) and on the fast one (trees, flat
// loops, lean functions), at sizes small enough for a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "interp_helpers.h"

namespace {

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of the workload's script run with SIZE on one road, or
// "fail".
std::string RunWorkload(const std::string& script, int size, bool tokens)
{
    CEvaluate ev;
    ev.m_tokensOnly = tokens;
    ev.SetVariableInt("SIZE", size);
    return Eval(ev, script.c_str());
}

}  // namespace

TEST(WorkloadRoads, EveryBenchmarkScriptGivesOneValueOnBothRoads)
{
    // Sizes that reach every loop's and function's fast form more than
    // once (a run of the fast road takes a loop flat from its second pass).
    const std::map<std::string, int> sizes = {
        {"loop", 3000},  {"array", 700},  {"float", 40}, {"fib", 16},   {"recurse", 300}, {"sort", 70},
        {"sieve", 3000}, {"concat", 600}, {"text", 300}, {"trim", 700}, {"dates", 700},   {"try", 400},
    };
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TAVRO_BENCH_SCRIPTS)) {
        if (entry.path().extension() != ".tav")
            continue;
        const std::string name = entry.path().stem().string();
        const auto size = sizes.find(name);
        ASSERT_NE(size, sizes.end()) << "no test size for the workload " << name;
        const std::string script = ReadText(entry.path());
        for (const int n : {1, 2, size->second}) {
            const std::string plain = RunWorkload(script, n, true);
            EXPECT_NE(plain, "fail") << name << " " << n;
            EXPECT_EQ(RunWorkload(script, n, false), plain) << name << " SIZE=" << n;
        }
        ++seen;
    }
    EXPECT_EQ(seen, static_cast<int>(sizes.size()));
}
