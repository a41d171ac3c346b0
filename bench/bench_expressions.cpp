// GetExpVal over many registered expressions against the bare Lua calls it wraps.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "KRVComm.h"
#include "MyLua.h"

namespace {

constexpr int kExpressions = 2000;
constexpr int kTags = 200;

// A mix of what screens use: arithmetic, choices, formatting, conditions.
std::string ExpressionText(int i) {
    const std::string tag = "[!TAG" + std::to_string(i % kTags) + "]";
    const std::string n = std::to_string(i);
    switch (i % 4) {
        case 0:
            return "(" + tag + " or 0) * 1.5 + " + n;
        case 1:
            return "KRV_IIF(" + tag + " == nil, 'OFF', 'ON')";
        case 2:
            return "KRV_FORMAT('%.1f', (" + tag + " or 0) + " + n + ".25)";
        default:
            return "(" + tag + " or " + n + ") > 1000";
    }
}

struct TScreen {
    TScreen() {
        for (int i = 0; i < kExpressions; ++i) idx.push_back(comm.DoRegExp(ExpressionText(i)));
    }
    krv::TKRVComm comm;
    std::vector<int> idx;
};

void BM_GetExpVal(benchmark::State& state) {
    TScreen screen;
    krv::TSVVal1 pv;
    for (auto _ : state) {
        for (int i : screen.idx) {
            screen.comm.GetExpVal(pv, i);
            benchmark::DoNotOptimize(pv.fdbl);
        }
    }
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_GetExpVal)->Unit(benchmark::kMicrosecond);

// The same compiled functions, called straight from their registry references.
void BM_DirectPcall(benchmark::State& state) {
    TScreen screen;
    krv::TMyLua* lua = krv::TMyLua::Of(screen.comm);
    lua_State* L = lua->State();
    std::vector<int> refs;
    for (int i : screen.idx) refs.push_back(lua->ExpRef(i));
    // Nothing here renews the instruction budget the hook counts down.
    lua_sethook(L, nullptr, 0, 0);
    for (auto _ : state) {
        for (int ref : refs) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pcall(L, 0, 1, 0);
            benchmark::DoNotOptimize(lua_type(L, -1));
            lua_settop(L, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(BM_DirectPcall)->Unit(benchmark::kMicrosecond);

}  // namespace
