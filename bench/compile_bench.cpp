// Compiling one 40-character expression 1,000,000 times into a token
// program, beside Lua 5.4's load() (luaL_loadstring of "return <expr>", in
// this process) and Python's compile(expr, "<bench>", "eval") (python3 run
// from here, timing its own loop), the three in turns, kRuns times. An
// optional argument sets the count.
#include <lauxlib.h>
#include <lua.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/common/peer_launcher.h"
#include "script/compiler.h"
#include "script/tokens.h"

namespace {

// The same text has to parse in all three languages. PythonCompile also puts it between single
// quotes in a shell command, so it can hold no single quote itself.
constexpr const char* kExpression = "a * (b + 3) - f(c, 2.5) / 7 + g(d) >= 10";
constexpr int kRuns = 5;

// The compiler is made once, outside the timed part, while each round makes and destroys a program
// of its own, so that cost is in the figure. A failed compile ends the process, so no time of a
// failing loop is reported.
double OwnCompile(int count, int& tokens)
{
    CEvalCompiler compiler;
    return bench::WallSeconds([&] {
        for (int i = 0; i < count; ++i) {
            CEvalProgram program;
            int32_t code = 0, position = 0, length = 0, end = 0;
            if (!compiler.Compile(kExpression, &program, code, position, length, end)) {
                std::fprintf(stderr, "compile failed: %s at %d\n", CEvalCompiler::ErrorKey(code), position);
                std::exit(1);
            }
            tokens = program.GetCount();
        }
    });
}

double LuaLoad(int count)
{
    lua_State* state = luaL_newstate();
    // A Lua chunk is made of statements, so a bare expression would not load; "return " makes it
    // one.
    const std::string chunk = std::string("return ") + kExpression;
    const double seconds = bench::WallSeconds([&] {
        for (int i = 0; i < count; ++i) {
            if (luaL_loadstring(state, chunk.c_str()) != LUA_OK) {
                std::fprintf(stderr, "lua: %s\n", lua_tostring(state, -1));
                std::exit(1);
            }
            // Each load leaves a compiled function on the stack. Without the pop the stack would
            // grow by one entry a round.
            lua_pop(state, 1);
        }
    });
    lua_close(state);
    return seconds;
}

// Seconds Python reports for its loop, or a negative value without python3.
double PythonCompile(int count)
{
    // The script stands in single quotes, so it uses double quotes inside. The clock starts after
    // the imports, which keeps the interpreter's start out of the figure.
    const std::string command = "python3 -c 'import sys, time\n"
                                "e, n = sys.argv[1], int(sys.argv[2])\n"
                                "t = time.perf_counter()\n"
                                "for _ in range(n): compile(e, \"<bench>\", \"eval\")\n"
                                "print(time.perf_counter() - t)' '" +
                                std::string(kExpression) + "' " + std::to_string(count) + " 2>/dev/null";
    std::string out;
    // A missing python3 makes the shell exit with 127, so the status is not 0 and the run counts
    // as -1.
    if (bench::LaunchReading(command, out).status != 0)
        return -1;
    double seconds = -1;
    if (std::sscanf(out.c_str(), "%lf", &seconds) != 1)
        seconds = -1;
    return seconds;
}

// A line of one compiler's runs: the spread and the median per compile.
void Print(const char* who, const std::vector<double>& times, int count)
{
    const bench::Spread s = bench::SpreadOf(times);
    // A single failed run is enough to land here, as its -1 becomes the minimum.
    if (s.min < 0) {
        std::printf("  %-28s  not available\n", who);
        return;
    }
    // For example, a median of 0.5 s over 1,000,000 compiles prints as 500 ns.
    std::printf("  %-28s %8.3f %8.3f %8.3f s  %8.0f ns per compile (median)\n", who, s.min, s.median, s.max,
                s.median * 1e9 / count);
}
}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // atoi gives 0 for text that is no number, so such an argument ends here too.
    if (count <= 0)
        return 2;
    std::printf("compile \"%s\" (%zu characters) %d times, %d runs in turns (min, median, max)\n", kExpression,
                std::string(kExpression).size(), count, kRuns);
    int tokens = 0;
    std::vector<double> own, lua, python;
    for (int run = 0; run < kRuns; ++run) {
        own.push_back(OwnCompile(count, tokens));
        lua.push_back(LuaLoad(count));
        python.push_back(PythonCompile(count));
    }
    bench::RecordRuns(own);
    bench::RecordRuns(lua, true);
    Print("expression compiler", own, count);
    Print("Lua 5.4 load()", lua, count);
    Print("Python compile()", python, count);
    std::printf("  (%d tokens per program)\n", tokens);
    const double ours = bench::SpreadOf(own).median;
    const double peer = bench::SpreadOf(python).median;
    bench::NoGoal("expression compiler / Lua 5.4 load()", bench::MedianRatio(own, lua));
    if (peer > 0) {
        // Recorded without the peer mark: the timing before it is Lua's, not our own.
        bench::RecordRuns(python);
        bench::NoGoal("expression compiler / Python compile()", ours / peer);
    }
    return 0;
}
