// Script access through the dispatch path: a script loop of 10^6
// increments of a dynamic property of an automation object (o.n = o.n + 1,
// each a name lookup, a property get and a property put through IDispatch)
// beside the same loop in python3 on an attribute of a plain object, both
// timed in CPU time, 5 runs each (min, median, max); the goal counts by
// the medians. An optional argument scales the count.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "automation/factory.h"
#include "automation/object.h"
#include "bench_script.h"
#include "bench_timing.h"
#include "core/value/oleobject.h"

namespace {

constexpr const char* kProgram = "bench_dispatch";

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    CEvaluate ev;
    void* made = nullptr;
    if (ObjectFactory(IID_IObject, &made) != S_OK)
        bench::Fail(kProgram, "no object");
    auto* object = static_cast<IObject*>(static_cast<IDispatch*>(made));
    CEvalValue value;
    SetEvalDispatch(&value, object);
    ev.SetVariable("O", &value);
    const std::string n = std::to_string(count);
    const std::string script = "o.n = 0; i = 0; WHILE (i < " + n + ") { o.n = o.n + 1; i += 1; } o.n";
    const std::string python = "import time\n"
                               "class O: pass\n"
                               "o = O()\n"
                               "times = []\n"
                               "for run in range(5):\n"
                               "    t = time.process_time()\n"
                               "    o.n = 0\n"
                               "    i = 0\n"
                               "    while i < " +
                               n +
                               ":\n"
                               "        o.n = o.n + 1\n"
                               "        i += 1\n"
                               "    times.append(time.process_time() - t)\n"
                               "    assert o.n == " +
                               n + "\nprint(*times)\n";
    double peer = 0;
    const double ours = bench::MedianCpu(5, [&] {
        if (bench::ScriptInt(kProgram, ev, script) != count)
            bench::Fail(kProgram, "wrong count");
    });
    peer = bench::SpreadOf(
               bench::PeerTimes(kProgram, bench::CommandOutput(kProgram, "/usr/bin/python3 -c '" + python + "'")))
               .median;
    std::printf("%d increments of a property through the object's dispatch (CPU time, medians of 5)\n", count);
    std::printf("  script o.n = o.n + 1 (IObject)   %8.3f s  %7.1f ns each\n", ours, ours * 1e9 / count);
    std::printf("  python3 o.n = o.n + 1            %8.3f s  %7.1f ns each\n", peer, peer * 1e9 / count);
    bench::GoalAtMost("property increments through the dispatch / python3", ours / peer, 3);
    ev.RemoveVariable("O");
    object->Release();
    return 0;
}
