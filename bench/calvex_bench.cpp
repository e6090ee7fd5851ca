// The per-call cost of the extension library's host interface: after
// calvex("A = 1"), a host calls calvex("A + 1") 1,000,000 times through the
// export it found with dlsym (evaluation of the text and the result symbol
// included), beside Lua 5.4 loading and running the same expression per
// call (luaL_loadstring of "return A + 1" and lua_pcall, A a global), in
// the same process and run. An optional argument sets the count.
#include <dlfcn.h>
#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_timing.h"

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    void* lib = dlopen(TAVRO_CALVEX_LIB, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        bench::Fail("calvex_bench", dlerror());
    auto calvex = reinterpret_cast<int32_t (*)(const char*)>(dlsym(lib, "calvex"));
    auto* dbt = static_cast<double*>(dlsym(lib, "calvex_dbt"));
    if (!calvex || !dbt || calvex("A = 1") == 0)
        bench::Fail("calvex_bench", "the library does not evaluate");

    lua_State* state = luaL_newstate();
    lua_pushinteger(state, 1);
    lua_setglobal(state, "A");

    double ours = 0, luaSum = 0;
    const auto [oursTime, luaTime] = bench::MedianInTurns(
        3,
        [&] {
            double sum = 0;
            for (int i = 0; i < count; ++i) {
                if (calvex("A + 1") != 2)
                    bench::Fail("calvex_bench", "calvex(\"A + 1\") failed");
                sum += *dbt;
            }
            ours = sum;
        },
        [&] {
            double sum = 0;
            for (int i = 0; i < count; ++i) {
                if (luaL_loadstring(state, "return A + 1") != LUA_OK || lua_pcall(state, 0, 1, 0) != LUA_OK)
                    bench::Fail("calvex_bench", lua_tostring(state, -1));
                sum += lua_tonumber(state, -1);
                lua_pop(state, 1);
            }
            luaSum = sum;
        });
    lua_close(state);
    if (ours != luaSum)
        bench::Fail("calvex_bench", "the two sums differ");
    std::printf("calvex(\"A + 1\") x %d through dlsym:      %8.3f s  (%.0f ns a call)\n", count, oursTime,
                oursTime * 1e9 / count);
    std::printf("Lua 5.4 load + call of \"return A + 1\" x %d: %8.3f s  (%.0f ns a call)\n", count, luaTime,
                luaTime * 1e9 / count);
    std::printf("(medians of 3 runs in turns)\n");
    bench::GoalAtMost("calvex(\"A + 1\") / Lua load and call", oursTime / luaTime, 2);
    return 0;
}
