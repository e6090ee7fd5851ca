// A desktop form refreshes every line of its panels on each tick: a panel
// of 100 text lines, each an "=" expression over variables (a sum, a
// number formatted, a date), refreshed 1,000 times on the headless
// backend, with the layout after each refresh and without it. Beside it
// Lua 5.4 (linked, in this process) evaluates the same 100 expressions,
// each compiled once, as many times. An optional argument sets the number
// of refreshes. Three turns; the figures and the goals are the medians.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "forms/widget/widgetctrl.h"
#include "script/evaluate.h"

namespace {

constexpr int kCells = 100;

// Line i: the sum of two variables and the line's own share, formatted,
// with the day.
std::string OurExpression(int i)
{
    return "=\"Line " + std::to_string(i) + ": \" + STR(Takings + Orders * " + std::to_string(i) +
           ", 12, 2) + \" on \" + DTOC(Today)";
}

std::string LuaExpression(int i)
{
    return "return \"Line " + std::to_string(i) + ": \" .. string.format(\"%12.2f\", Takings + Orders * " +
           std::to_string(i) + ") .. \" on \" .. os.date(\"%d.%m.%Y\", Today)";
}

struct PanelRun {
    CEvaluate eval;
    CWidgetCtrl panel;
    PanelRun()
    {
        if (!eval.Execute("Takings = 12345.5; Orders = 17; Today = DATE()"))
            bench::Fail("widget_refresh", "variables");
        panel.m_evaluator = &eval;
        panel.m_bodyWidthForTest = 400;
        for (int i = 0; i < kCells; ++i) {
            const int32_t index = panel.AddCell();
            panel.SetCellExpression(index, OurExpression(i).c_str());
        }
        panel.RefreshAllCells();
        if (std::string(panel.GetCell(1)->GetTextValue()).rfind("Line 1: ", 0) != 0)
            bench::Fail("widget_refresh", std::string("unexpected text: ") + panel.GetCell(1)->GetTextValue());
    }
    // With `changing` every line's text changes from one refresh to the
    // next (a variable moves on), so that no measured size is reused.
    double Refreshes(int count, bool layout, bool changing = false)
    {
        return bench::CpuSeconds([&] {
            for (int n = 0; n < count; ++n) {
                if (changing)
                    eval.Execute("Orders = Orders + 1");
                panel.RefreshAllCells();
                if (layout)
                    panel.AdjustSize(true);
            }
        });
    }
};

double LuaRefreshes(int count)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, "Takings = 12345.5; Orders = 17; Today = os.time()") != LUA_OK)
        bench::Fail("widget_refresh", lua_tostring(L, -1));
    int refs[kCells];
    for (int i = 0; i < kCells; ++i) {
        if (luaL_loadstring(L, LuaExpression(i).c_str()) != LUA_OK)
            bench::Fail("widget_refresh", lua_tostring(L, -1));
        refs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    size_t total = 0;
    const double seconds = bench::CpuSeconds([&] {
        for (int n = 0; n < count; ++n)
            for (int i = 0; i < kCells; ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, refs[i]);
                lua_call(L, 0, 1);
                size_t length = 0;
                lua_tolstring(L, -1, &length);
                total += length;
                lua_pop(L, 1);
            }
    });
    lua_close(L);
    if (total == 0)
        bench::Fail("widget_refresh", "Lua gave no text");
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    PanelRun run;
    std::vector<double> refreshes, layouts, luas, movings, movingLayouts;
    for (int turn = 0; turn < 3; ++turn) {
        refreshes.push_back(run.Refreshes(count, false));
        layouts.push_back(run.Refreshes(count, true));
        luas.push_back(LuaRefreshes(count));
        movings.push_back(run.Refreshes(count, false, true));
        movingLayouts.push_back(run.Refreshes(count, true, true));
    }
    // In the order of the turns: ours, then its peer.
    bench::RecordRuns(refreshes);
    bench::RecordRuns(luas, true);
    bench::RecordRuns(layouts);
    bench::RecordRuns(movings);
    bench::RecordRuns(movingLayouts);
    const double refresh = bench::SpreadOf(refreshes).median, layout = bench::SpreadOf(layouts).median,
                 lua = bench::SpreadOf(luas).median, moving = bench::SpreadOf(movings).median,
                 movingLayout = bench::SpreadOf(movingLayouts).median;
    std::printf("widget panel refresh: %d lines, %d refreshes (CPU time of the thread, medians of 3)\n", kCells, count);
    std::printf("  panel, refresh                 %8.3f ms a refresh (%.0f ns a line)\n", refresh / count * 1e3,
                refresh / count / kCells * 1e9);
    std::printf("  panel, refresh and layout      %8.3f ms a refresh\n", layout / count * 1e3);
    std::printf("  Lua 5.4, the same expressions  %8.3f ms a refresh\n", lua / count * 1e3);
    bench::GoalAtMost("widget panel refresh / Lua 5.4", refresh / lua, 3);
    bench::GoalAtMost("widget panel refresh with layout / without", layout / refresh, 1.5);
    std::printf("  every text changing: refresh %.3f ms, with layout %.3f ms, layout added %.2fx\n",
                moving / count * 1e3, movingLayout / count * 1e3, movingLayout / moving);
    return 0;
}
