// Every script access to a control's member by name costs a name lookup and
// a call: 10^6 reads and 10^6 writes of members by name (GetIDsOfNames +
// Invoke, what a script's member access asks of an object) through three
// objects of the headless backend: a button, a grid showing a data cursor
// (whose fields a name is checked against) and a bare window object. Each
// reads and writes menutransparentcolor, a window member late in the 122
// names every window-like object shares; the button and the grid also their
// own style and gridlinecolor, and the grid a field of its data, qty (the
// current row's value). Beside them python3 getattr and setattr by
// name on an object with as many attributes (and, for reference, python3's
// compiled attribute access w.name), all on the one CPU the program starts
// on. The runs go in rounds: a python3 run of its four loops (the figures
// printed for python3), then each of ours, each just after a python3 run
// of the same kind of access (getattr or setattr) that its ratio is taken
// against, so that a change in how fast the CPU runs (on a shared machine
// it can halve for seconds) falls on both sides of a ratio alike. CPU
// time; min, median and max of the runs and the load average; the ratio
// (goal: within 1.5x) is the median of the rounds' ratios, with their
// least and greatest. An optional argument scales the count.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "automation/catalogue.h"
#include "automation/factory.h"
#include "automation/gridobject.h"
#include "automation/window.h"
#include "bench_timing.h"
#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "script/evaluate.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_window_members";
constexpr int kRounds = 9;

// The window object's 122 names and more, comma separated, each as a
// quoted word.
std::string QuotedNames(const std::vector<const char*>& own)
{
    std::string names;
    for (int32_t kind : {kCatalogueProperties, kCatalogueMethods}) {
        int32_t count = 0;
        const MemberCatalogueEntry* table = WindowCatalogueTable(kind, &count);
        for (int32_t i = 0; i < count; ++i)
            names += std::string(names.empty() ? "" : ",") + "\"" + table[i].name + "\"";
    }
    for (const char* name : own)
        names += std::string(",\"") + name + "\"";
    return names;
}

// One member read or written by name through an object.
struct Access {
    const char* object;  // what the object is
    IDispatch* dispatch;
    const char* member;
    bool write;
};

// count reads or writes of the access's member by name; the values read
// are added to sum.
void Work(const Access& access, BSTR name, int count, long long* sum)
{
    for (int i = 0; i < count; ++i) {
        DISPID id = DISPID_UNKNOWN;
        if (access.dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id) != S_OK)
            bench::Fail(kProgram, std::string("no member ") + access.member);
        VARIANT result;
        VariantInit(&result);
        HRESULT hr = S_OK;
        if (access.write) {
            VARIANT value;
            value.vt = VT_I4;
            value.lVal = i & 0xFFFF;
            DISPID put = DISPID_PROPERTYPUT;
            DISPPARAMS params{&value, &put, 1, 1};
            hr = access.dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
        } else {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            hr = access.dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
            if (result.vt != VT_I4)
                bench::Fail(kProgram, std::string("not an integer: ") + access.member);
            *sum += result.lVal;
        }
        if (hr != S_OK)
            bench::Fail(kProgram, std::string("the access failed: ") + access.member);
    }
}

// The times of one python3 run of the loops named (of getter, setter,
// reader and writer: getattr, setattr, w.name read and w.name write), in
// their order.
std::vector<double> Python(const std::string& names, const std::string& n, const char* loops, size_t count)
{
    const std::string python = "import time\n"
                               "class W: pass\n"
                               "w = W()\n"
                               "for k in [" +
                               names +
                               "]: setattr(w, k, 0)\n"
                               "def timed(f):\n"
                               "    s = time.process_time()\n"
                               "    f()\n"
                               "    print(time.process_time() - s)\n"
                               "def getter():\n"
                               "    s = 0\n"
                               "    for i in range(" +
                               n +
                               "):\n"
                               "        s += getattr(w, \"menutransparentcolor\")\n"
                               "def setter():\n"
                               "    for i in range(" +
                               n +
                               "):\n"
                               "        setattr(w, \"menutransparentcolor\", i & 0xFFFF)\n"
                               "def reader():\n"
                               "    s = 0\n"
                               "    for i in range(" +
                               n +
                               "):\n"
                               "        s += w.menutransparentcolor\n"
                               "def writer():\n"
                               "    for i in range(" +
                               n +
                               "):\n"
                               "        w.menutransparentcolor = i & 0xFFFF\n"
                               "for f in (" +
                               loops + ",): timed(f)\n";
    const std::string out = bench::CommandOutput(kProgram, "/usr/bin/python3 -c '" + python + "'");
    std::vector<double> times;
    const char* at = out.c_str();
    for (size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        times.push_back(std::strtod(at, &end));
        if (end == at)
            bench::Fail(kProgram, "python3 printed: " + out);
        at = end;
    }
    return times;
}

void Row(const char* what, const bench::Spread& s, int count, const bench::Spread* ratio)
{
    std::printf("  %-44s %7.1f %7.1f %7.1f ns", what, s.min * 1e9 / count, s.median * 1e9 / count, s.max * 1e9 / count);
    if (ratio)
        std::printf("  %5.2fx %5.2f..%.2f", ratio->median, ratio->min, ratio->max);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bench::StayOnThisCpu();
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CEvaluate ev;

    // A button, made as a form makes it.
    void* made = nullptr;
    if (ObjectFactory(InterfaceOfControlType(1), &made) != S_OK)
        bench::Fail(kProgram, "no button object");
    auto* button = static_cast<IObject*>(static_cast<IDispatch*>(made));
    button->SetEvaluator(&ev);
    if (!button->CreateWrapped(1, "", "", "Button1", nullptr))
        bench::Fail(kProgram, "no button");

    // A grid showing a cursor of a few fields, as a form's grid does.
    if (ObjectFactory(IID_IGridCtrl, &made) != S_OK)
        bench::Fail(kProgram, "no grid object");
    auto* gridObject = static_cast<IObject*>(static_cast<IDispatch*>(made));
    gridObject->SetEvaluator(&ev);
    auto* grid = dynamic_cast<CGridCtrl*>(gridObject->CreateWrapped(9, "", "", "Grid1", nullptr));
    auto* cursor = new CDataCursor;
    if (!grid || cursor->Create("goods(code char(10), name char(40), price double, qty int, unit char(8))") != 0)
        bench::Fail(kProgram, "no grid");
    cursor->AppendBlank();
    cursor->Go(0);
    grid->SetDataCursor(cursor, true);

    // A bare window object over a plain window.
    if (ObjectFactory(IID_IWindow, &made) != S_OK)
        bench::Fail(kProgram, "no window object");
    auto* window = static_cast<IObject*>(static_cast<IDispatch*>(made));
    window->SetEvaluator(&ev);
    auto* wnd = dynamic_cast<CGWnd*>(window->CreateWrapped(0, "", "", "Window1", nullptr));
    if (!wnd || !wnd->CreateEx(0, "", WS_POPUP, 0, 0, 100, 30, nullptr, 0))
        bench::Fail(kProgram, "no window");

    const Access accesses[] = {
        {"button (BUTTON)", button, "menutransparentcolor", false},
        {"button (BUTTON)", button, "menutransparentcolor", true},
        {"button (BUTTON)", button, "style", false},
        {"button (BUTTON)", button, "style", true},
        {"grid (GRID, 5 fields)", gridObject, "menutransparentcolor", false},
        {"grid (GRID, 5 fields)", gridObject, "menutransparentcolor", true},
        {"grid (GRID, 5 fields)", gridObject, "gridlinecolor", false},
        {"grid (GRID, 5 fields)", gridObject, "gridlinecolor", true},
        {"grid (GRID, 5 fields)", gridObject, "qty", false},
        {"grid (GRID, 5 fields)", gridObject, "qty", true},
        {"window (IWindow)", window, "menutransparentcolor", false},
        {"window (IWindow)", window, "menutransparentcolor", true},
    };
    const std::string names = QuotedNames({"style", "gridlinecolor"});
    const size_t n = std::size(accesses);
    std::vector<BSTR> memberNames;
    long long sum = 0;
    for (const Access& access : accesses) {
        memberNames.push_back(SysAllocStringFromAnsi(access.member));
        Work(access, memberNames.back(), count, &sum);  // once untimed: the first pass warms caches and branches
    }
    // In rounds: python3's four loops, then each of ours once, just after
    // a python3 run of its kind.
    std::vector<std::vector<double>> pythonTimes(4);
    std::vector<std::vector<double>> ourTimes(n);
    std::vector<std::vector<double>> ratios(n);
    const std::string countText = std::to_string(count);
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<double> four = Python(names, countText, "getter, setter, reader, writer", 4);
        for (size_t k = 0; k < 4; ++k)
            pythonTimes[k].push_back(four[k]);
        for (size_t i = 0; i < n; ++i) {
            const double peer = Python(names, countText, accesses[i].write ? "setter" : "getter", 1)[0];
            ourTimes[i].push_back(bench::CpuSeconds([&] { Work(accesses[i], memberNames[i], count, &sum); }));
            ratios[i].push_back(ourTimes[i].back() / peer);
        }
    }
    for (BSTR name : memberNames)
        SysFreeString(name);
    volatile long long kept = sum;  // the reads are used
    (void)kept;
    for (const std::vector<double>& times : ourTimes)
        bench::RecordRuns(times);
    for (const std::vector<double>& times : pythonTimes)
        bench::RecordRuns(times);

    std::printf("%d reads and writes by name (CPU time, min / median / max of %d rounds; load average %s)\n", count,
                kRounds, bench::LoadAverage().c_str());
    std::printf("  %-44s %7s %7s %7s     %s\n", "", "min", "median", "max",
                "/python3 (goal: at most 1.5), the rounds' least..greatest");
    for (size_t i = 0; i < n; ++i) {
        const Access& a = accesses[i];
        const std::string what = std::string(a.object) + (a.write ? " write " : " read  ") + a.member;
        const bench::Spread ratio = bench::SpreadOf(ratios[i]);
        Row(what.c_str(), bench::SpreadOf(ourTimes[i]), count, &ratio);
    }
    for (size_t i = 0; i < n; ++i) {
        const Access& a = accesses[i];
        const std::string what = std::string(a.object) + (a.write ? " write " : " read ") + a.member + " / python3";
        bench::GoalAtMost(what.c_str(), bench::SpreadOf(ratios[i]).median, 1.5);
    }
    std::printf("  python3, one run of the four a round:\n");
    Row("python3 getattr(w, name), 124 attributes", bench::SpreadOf(pythonTimes[0]), count, nullptr);
    Row("python3 setattr(w, name, v)", bench::SpreadOf(pythonTimes[1]), count, nullptr);
    Row("python3 w.name (compiled, for reference)", bench::SpreadOf(pythonTimes[2]), count, nullptr);
    Row("python3 w.name = v (compiled, for reference)", bench::SpreadOf(pythonTimes[3]), count, nullptr);

    wnd->DestroyWindow();
    window->Release();
    gridObject->Release();
    button->Release();
    return 0;
}
