// Every script access to a window member by name costs a name lookup and a
// call: 10^6 reads of menutransparentcolor (late in the window object's
// 122 names) through GetIDsOfNames + Invoke on a window object of the
// headless backend, beside python3 getattr by name on an object with 122
// attributes and lua5.4 field access by name on a table of 122 fields, all
// in CPU time, best of 5. An optional argument scales the count.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "automation/catalogue.h"
#include "automation/factory.h"
#include "automation/window.h"
#include "bench_timing.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_window_members";

// The window object's 122 names, comma separated, each as a quoted word.
std::string QuotedNames()
{
    std::string names;
    for (int32_t kind : {kCatalogueProperties, kCatalogueMethods}) {
        int32_t count = 0;
        const MemberCatalogueEntry* table = WindowCatalogueTable(kind, &count);
        for (int32_t i = 0; i < count; ++i)
            names += std::string(names.empty() ? "" : ",") + "\"" + table[i].name + "\"";
    }
    return names;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    auto* wnd = new CGWnd;
    IObject* object = AttachAutomationObject(wnd, 1, "", "", "Button1");
    if (!object || !wnd->CreateEx(0, "", WS_POPUP, 0, 0, 100, 30, nullptr, 0))
        bench::Fail(kProgram, "no window object");
    BSTR name = SysAllocStringFromAnsi("menutransparentcolor");
    long long sum = 0;
    const double ours = bench::BestCpu(5, [&] {
        for (int i = 0; i < count; ++i) {
            DISPID id = DISPID_UNKNOWN;
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            VARIANT result;
            VariantInit(&result);
            if (object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id) != S_OK ||
                object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr) != S_OK)
                bench::Fail(kProgram, "the read failed");
            if (result.vt != VT_I4)
                bench::Fail(kProgram, "not an integer");
            sum += result.lVal;
        }
    });
    SysFreeString(name);
    volatile long long kept = sum;  // the reads are used
    (void)kept;
    const std::string n = std::to_string(count);
    const std::string names = QuotedNames();
    const std::string python = "import time\n"
                               "class W: pass\n"
                               "w = W()\n"
                               "for k in [" +
                               names +
                               "]: setattr(w, k, 0)\n"
                               "best = 1e9\n"
                               "for run in range(5):\n"
                               "    t = time.process_time()\n"
                               "    s = 0\n"
                               "    for i in range(" +
                               n +
                               "):\n"
                               "        s += getattr(w, \"menutransparentcolor\")\n"
                               "    best = min(best, time.process_time() - t)\n"
                               "print(best)\n";
    const std::string lua = "local w = {} for _, k in ipairs({" + names +
                            "}) do w[k] = 0 end "
                            "local best = 1e9 "
                            "for run = 1, 5 do local t = os.clock() local s = 0 "
                            "for i = 1, " +
                            n +
                            " do s = s + w.menutransparentcolor end "
                            "best = math.min(best, os.clock() - t) end print(best)";
    const double py = std::atof(bench::CommandOutput(kProgram, "/usr/bin/python3 -c '" + python + "'").c_str());
    const double lu = std::atof(bench::CommandOutput(kProgram, "lua5.4 -e '" + lua + "'").c_str());
    std::printf("%d reads of menutransparentcolor by name (CPU time, best of 5)\n", count);
    std::printf("  GetIDsOfNames + Invoke (IWindow)   %8.3f s  %7.1f ns each\n", ours, ours * 1e9 / count);
    std::printf("  python3 getattr, 122 attributes    %8.3f s  %7.1f ns each\n", py, py * 1e9 / count);
    std::printf("  lua5.4 field, 122 fields           %8.3f s  %7.1f ns each\n", lu, lu * 1e9 / count);
    std::printf("  ratio ours / python3               %8.2f  (goal: at most 3)\n", ours / py);
    wnd->DestroyWindow();
    object->Release();
    return 0;
}
