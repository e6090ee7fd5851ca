// Filling a data grid's displayed rows, the loop that runs before every
// paint: 40 rows x 20 columns from a 1,000-row cursor, every cell
// "price * qty" with three dynamic-format conditions and one image-list
// condition. Beside it Lua 5.4 (linked, in this process) runs the same
// expression and conditions, each compiled once, over the same rows; and
// the grid and Lua again without the conditions. Min, median and max of
// five turns and the load average; the goals count by the medians. An
// optional argument sets the number of refills timed.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "script/evaluate.h"

namespace {

constexpr int kRecords = 1000;
constexpr int kRows = 40;
constexpr int kColumns = 20;
constexpr const char* kExpression = "price * qty";
constexpr const char* kConditions[4] = {"qty > 10", "price < 5", "qty * price > 100", "qty > 50"};

double Price(int i)
{
    return (i % 97) * 0.5 + 1;
}

int Qty(int i)
{
    return i % 113;
}

// A grid over the cursor with its columns; conditions or none.
struct GridRun {
    CEvaluate eval;
    CGridCtrl grid;
    explicit GridRun(bool conditions)
    {
        auto* cursor = new CDataCursor;
        if (cursor->Create("goods(price double, qty int)") != 0)
            bench::Fail("grid_fill", "cursor");
        for (int i = 0; i < kRecords; ++i) {
            cursor->AppendBlank();
            cursor->Go(i);
            cursor->SetDouble(0, Price(i));
            cursor->SetInt(1, Qty(i));
        }
        grid.m_evaluator = &eval;
        grid.SetDataCursor(cursor, true);
        grid.SetClientSize(100000, 2000);
        grid.SetDisplayedRowCount(kRows);
        std::string cell = std::string("<Cell><Expression>") + kExpression + "</Expression>";
        if (conditions) {
            cell += "<Class><ImageList><Image><Condition>" + std::string("qty &gt; 50") +
                    "</Condition><ImageSet>1</ImageSet><ImageNumber>2</ImageNumber></Image></ImageList></Class>"
                    "<Dynamic>"
                    "<Expression><Condition>qty &gt; 10</Condition><BackColor>255</BackColor></Expression>"
                    "<Expression><Condition>price &lt; 5</Condition><ForeColor>65280</ForeColor></Expression>"
                    "<Expression><Condition>qty * price &gt; 100</Condition><Font><Bold>1</Bold></Font>"
                    "</Expression></Dynamic>";
        }
        cell += "</Cell>";
        for (int c = 0; c < kColumns; ++c)
            grid.AddColumn(("<C><Width>60</Width>" + cell + "</C>").c_str());
    }
    // One refill at each top row in turn.
    double Refills(int count)
    {
        return bench::Best(1, [&] {
            for (int n = 0; n < count; ++n) {
                grid.SetTopRow((n * kRows) % (kRecords - kRows));
                grid.FillDisplayedRows(nullptr, -1);
            }
        });
    }
};

const char* kLuaSetup = R"lua(
rows = {}
function setup(n)
  for i = 0, n - 1 do
    rows[i] = { price = (i % 97) * 0.5 + 1, qty = i % 113 }
  end
end
function compile(text)
  return load("local r = ... return " .. text:gsub("(%a+)", function(w)
    if w == "price" or w == "qty" then return "r." .. w end
    return w end))
end
function make(expression, conditions)
  value = compile(expression)
  checks = {}
  for k, c in ipairs(conditions) do checks[k] = compile(c) end
end
function refill(top, rowsShown, columns)
  local sum = 0
  for i = 0, rowsShown - 1 do
    local r = rows[top + i]
    for c = 1, columns do
      local v = value(r)
      local back, fore, bold, image = -1, -1, 400, -1
      if checks[1](r) then back = 255 end
      if checks[2](r) then fore = 65280 end
      if checks[3](r) then bold = 700 end
      if checks[4](r) then image = 2 end
      sum = sum + v + back + fore + bold + image
    end
  end
  return sum
end
function refill_plain(top, rowsShown, columns)
  local sum = 0
  for i = 0, rowsShown - 1 do
    local r = rows[top + i]
    for c = 1, columns do
      sum = sum + value(r)
    end
  end
  return sum
end
)lua";

// Lua's refill with the conditions, or of the expression alone.
double LuaRefills(int count, bool conditions)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kLuaSetup) != LUA_OK)
        bench::Fail("grid_fill", lua_tostring(L, -1));
    lua_getglobal(L, "setup");
    lua_pushinteger(L, kRecords);
    lua_call(L, 1, 0);
    lua_getglobal(L, "make");
    lua_pushstring(L, kExpression);
    lua_newtable(L);
    for (int k = 0; k < 4; ++k) {
        lua_pushstring(L, kConditions[k]);
        lua_rawseti(L, -2, k + 1);
    }
    lua_call(L, 2, 0);
    const double seconds = bench::Best(1, [&] {
        for (int n = 0; n < count; ++n) {
            lua_getglobal(L, conditions ? "refill" : "refill_plain");
            lua_pushinteger(L, (n * kRows) % (kRecords - kRows));
            lua_pushinteger(L, kRows);
            lua_pushinteger(L, kColumns);
            lua_call(L, 3, 1);
            lua_pop(L, 1);
        }
    });
    lua_close(L);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    GridRun withConditions(true);
    GridRun plain(false);
    constexpr int kTurns = 5;
    std::vector<double> ourTimes, luaTimes, noneTimes, luaNoneTimes;
    // In turns, so that a change in the machine's load falls on all alike.
    for (int turn = 0; turn < kTurns; ++turn) {
        ourTimes.push_back(withConditions.Refills(count));
        luaTimes.push_back(LuaRefills(count, true));
        noneTimes.push_back(plain.Refills(count));
        luaNoneTimes.push_back(LuaRefills(count, false));
    }
    const bench::Spread ours = bench::SpreadOf(ourTimes);
    const bench::Spread lua = bench::SpreadOf(luaTimes);
    const bench::Spread none = bench::SpreadOf(noneTimes);
    const bench::Spread luaNone = bench::SpreadOf(luaNoneTimes);
    const double cells = static_cast<double>(kRows) * kColumns;
    std::printf("grid refill: %d rows x %d columns from %d records, %d refills "
                "(ms a refill, min / median / max of %d turns; load average %s)\n",
                kRows, kColumns, kRecords, count, kTurns, bench::LoadAverage().c_str());
    const auto row = [count](const char* what, const bench::Spread& t) {
        std::printf("  %-40s %8.3f %8.3f %8.3f\n", what, t.min / count * 1e3, t.median / count * 1e3,
                    t.max / count * 1e3);
    };
    row("grid, expression + 4 conditions a cell", ours);
    row("grid, expression only", none);
    row("Lua 5.4, expression + 4 conditions", lua);
    row("Lua 5.4, expression only", luaNone);
    std::printf("  medians: %.0f ns a cell with the conditions; grid vs Lua %.2fx (goal within 3x)\n",
                ours.median / count / cells * 1e9, ours.median / lua.median);
    std::printf("  4 conditions vs none: %.2fx (goal within 2x); Lua's own: %.2fx\n", ours.median / none.median,
                lua.median / luaNone.median);
    bench::GoalAtMost("grid refill with 4 conditions / Lua 5.4", ours.median / lua.median, 3);
    bench::GoalAtMost("grid refill, 4 conditions / none", ours.median / none.median, 2);
    return 0;
}
