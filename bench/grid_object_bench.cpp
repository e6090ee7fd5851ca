// Scripts reading a grid through its automation object: 10^6 reads of
// grid.recno and 10^6 reads of a field member (grid.price, the current
// row's value) in a script loop, beside python3 reading an attribute
// through __getattr__ and Lua 5.4 through an __index metamethod the same
// number of times; CPU time, 5 runs each (min, median, max; the goals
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

// Times a script loop that reads one grid object and sets it beside the same loop in python3 and
// Lua, run as child processes. The grid sits on a one-record cursor whose price is 7, the constant
// both peers return as well, so the loops add the same numbers. The main function binds the object
// to an evaluator variable, checks what each script returns, and divides the medians for the
// goals. The variable goes before the object is released, as the evaluator lives until main ends.
constexpr const char* kProgram = "bench_grid_object";

// G defines no price, so normal lookup fails on each pass and Python falls back to __getattr__.
// The snippet travels inside single quotes on a shell command line and so must not contain one
// itself. It prints its five CPU times on one line, which are parsed and reduced to the median.
double Python(const std::string& n)
{
    const std::string python = "import time\n"
                               "class G:\n"
                               "    def __getattr__(self, name):\n"
                               "        return 7\n"
                               "g = G()\n"
                               "times = []\n"
                               "for run in range(5):\n"
                               "    t = time.process_time()\n"
                               "    s = 0\n"
                               "    i = 0\n"
                               "    while i < " +
                               n +
                               ":\n"
                               "        s = s + g.price\n"
                               "        i += 1\n"
                               "    times.append(time.process_time() - t)\n"
                               "print(*times)\n";
    return bench::SpreadOf(
               bench::PeerTimes(kProgram, bench::CommandOutput(kProgram, "/usr/bin/python3 -c '" + python + "'")))
        .median;
}

// The table stays empty, so g.price misses and calls the __index function on each pass. Here too
// the source stands in single quotes for the shell; os.clock gives CPU seconds.
double Lua(const std::string& n)
{
    const std::string lua = "local g = setmetatable({}, {__index = function(t, k) return 7 end}) "
                            "local times = {} "
                            "for run = 1, 5 do "
                            "local t = os.clock() local s = 0 local i = 0 "
                            "while i < " +
                            n +
                            " do s = s + g.price i = i + 1 end "
                            "times[#times + 1] = os.clock() - t end "
                            "print(table.unpack(times))";
    return bench::SpreadOf(
               bench::ParseTimes(kProgram, bench::CommandOutput(kProgram, "/usr/bin/lua5.4 -e '" + lua + "'")))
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
    // The factory fills a void pointer, so the cast names IDispatch first and steps down to
    // IObject from there; going straight to IObject would skip any pointer adjustment between the
    // two.
    auto* object = static_cast<IObject*>(static_cast<IDispatch*>(made));
    // The dynamic cast gives null when the wrapped control is not a grid; the check below tests
    // that before it creates the cursor's table.
    auto* grid = dynamic_cast<CGridCtrl*>(object->CreateWrapped(9, "", "", "Grid1", nullptr));
    auto* cursor = new CDataCursor;
    if (!grid || cursor->Create("goods(name char(20), price int)") != 0)
        bench::Fail(kProgram, "no grid");
    cursor->AppendBlank();
    cursor->Go(0);
    // Field 1 is price, counted from 0. The value has to match the 7 in the sum check below.
    cursor->SetInt(1, 7);
    grid->SetDataCursor(cursor, true);
    object->SetEvaluator(&ev);
    CEvalValue value;
    SetEvalDispatch(&value, object);
    ev.SetVariable("G", &value);
    const std::string n = std::to_string(count);
    const double recno = bench::MedianCpu(5, [&] {
        // The script ends in i, so its result is the number of passes, not the sum of the record
        // numbers.
        const std::string script = "s = 0; i = 0; WHILE (i < " + n + ") { s = s + g.recno; i += 1; } i";
        if (bench::ScriptInt(kProgram, ev, script) != count)
            bench::Fail(kProgram, "wrong count");
    });
    const double field = bench::MedianCpu(5, [&] {
        // Ending in s makes the result the sum: 1,000,000 passes over a price of 7 must give
        // 7,000,000.
        const std::string script = "s = 0; i = 0; WHILE (i < " + n + ") { s = s + g.price; i += 1; } s";
        if (bench::ScriptInt(kProgram, ev, script) != 7 * count)
            bench::Fail(kProgram, "wrong sum");
    });
    const double python = Python(n);
    const double lua = Lua(n);
    std::printf("%d reads through the grid object (CPU time, medians of 5)\n", count);
    // Seconds over the whole loop become nanoseconds per pass: 0.25 s for 1,000,000 reads is 250
    // ns. That includes the addition, the comparison and the increment, as it does for the peers.
    std::printf("  script s = s + g.recno (grid)    %8.3f s  %7.1f ns each\n", recno, recno * 1e9 / count);
    std::printf("  script s = s + g.price (field)   %8.3f s  %7.1f ns each\n", field, field * 1e9 / count);
    std::printf("  python3 g.price (__getattr__)    %8.3f s  %7.1f ns each\n", python, python * 1e9 / count);
    std::printf("  lua5.4 g.price (__index)         %8.3f s  %7.1f ns each\n", lua, lua * 1e9 / count);
    bench::GoalAtMost("grid object field read / python3 __getattr__", field / python, 3);
    bench::GoalAtMost("grid object recno read / python3 __getattr__", recno / python, 3);
    ev.RemoveVariable("G");
    object->Release();
    return 0;
}
