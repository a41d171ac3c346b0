// A live screen of 2,000 objects, 500 tags and 3,000 expressions: refresh and load, each
// against the bare Lua work of the same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "ChartModel.h"
#include "EvalBatch.h"
#include "Globals.h"
#include "KRVComm.h"
#include "LiveScreen.h"
#include "MemStream.h"
#include "MyLua.h"
#include "TestServer.h"
#include "Wire.h"

namespace {

using krv::bench::ExpressionTexts;
using krv::bench::Frame;
using krv::bench::kConditions;
using krv::bench::kObjects;
using krv::bench::kTags;
using krv::bench::ScreenBytes;
using krv::bench::Tag;

// A subscribed client on a test server, so that tag reads see the injected values.
class TLiveScreen {
public:
    krv::test::TTestServer server;
    krv::TScreenPage page;
    krv::TKRVComm comm;
    krv::TChartModel model{page, comm};

    bool Start() {
        for (int k = 0; k < kTags; ++k) server.Data().live[Tag(k)] = 0.0;
        if (!server.Start(0)) return false;
        krv::SetServerPort(server.Port());
        krv::gServer.Set("127.0.0.1");
        krv::gCustomer.Set("C1");
        krv::gProject.Set("PRJ");
        krv::gUser.Set("operator");
        krv::gPassword.Set("pass");
        krv::TMemStream sr(ScreenBytes());
        model.LoadFromStream(sr, {}, {});
        if (!server.WaitForSubscribers(1, std::chrono::seconds(5))) return false;
        for (int i = 0; i < 200 && (!comm.Linked() || comm.BufferedBytes() > 0); ++i) {
            model.DoRefresh();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return comm.Linked();
    }

    // Applies the next of two frames that change every tag (outside the timing).
    void NextFrame(benchmark::State& state) {
        state.PauseTiming();
        krv::TMemStream f(fFrames[fRound++ & 1]);
        comm.DoParse(f);
        state.ResumeTiming();
    }

private:
    const std::vector<uint8_t> fFrames[2] = {Frame(0), Frame(1)};
    int fRound = 0;
};

// The registry references of the screen's compiled expressions, in the refresh's order.
std::vector<int> CompiledRefs(const krv::TScreenPage& page, const krv::TMyLua& lua) {
    std::vector<int> refs;
    for (const auto& o : page.fItems) {
        for (const krv::TTextAttrb& t : o->fTextAttrb)
            if (t.fiExpText >= 0) refs.push_back(lua.ExpRef(t.fiExpText));
        for (size_t j = 1; j < o->fBrushAttrb.size(); ++j)
            refs.push_back(lua.ExpRef(o->fBrushAttrb[j].fiExp));
    }
    return refs;
}

void BM_DoRefresh(benchmark::State& state) {
    TLiveScreen s;
    if (!s.Start()) {
        state.SkipWithError("no subscription");
        return;
    }
    bool changed = true;
    for (auto _ : state) {
        s.NextFrame(state);
        changed &= s.model.DoRefresh();
    }
    if (!changed) state.SkipWithError("a refresh saw no change");
    state.SetItemsProcessed(state.iterations() * (kObjects + kConditions));
    s.comm.SetConnected(false);
}
BENCHMARK(BM_DoRefresh)->Unit(benchmark::kMicrosecond);

// Fair baseline: the same compiled expressions of the same loaded screen, called bare with
// lua_pcall over the same cells (the same frames applied), without the client's call frame
// (locale, budget, result cell) and without the model's work (alternates, texts).
void BM_ExpressionPcalls(benchmark::State& state) {
    TLiveScreen s;
    if (!s.Start()) {
        state.SkipWithError("no subscription");
        return;
    }
    krv::TMyLua* lua = krv::TMyLua::Of(s.comm);
    const std::vector<int> refs = CompiledRefs(s.page, *lua);
    if (refs.size() != kObjects + kConditions) {
        state.SkipWithError("not every expression was registered");
        return;
    }
    lua_State* L = lua->State();
    // Nothing here renews the client's instruction budget: its hook is replaced by one
    // that only counts (Arg 1: the same per-instruction check the budget costs) or
    // removed (Arg 0).
    if (state.range(0) == 1)
        lua_sethook(
            L, [](lua_State*, lua_Debug*) {}, LUA_MASKCOUNT, 1000);
    else
        lua_sethook(L, nullptr, 0, 0);
    for (auto _ : state) {
        s.NextFrame(state);
        for (int ref : refs) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pcall(L, 0, 1, 0);
            benchmark::DoNotOptimize(lua_type(L, -1));
            lua_settop(L, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * (kObjects + kConditions));
    s.comm.SetConnected(false);
}
BENCHMARK(BM_ExpressionPcalls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Between the two: the same expressions through the client's calls as the refresh makes
// them, inside one evaluation batch and sharing protected calls (GetExpText into a text per
// live text, GetExpNumber for the conditions), without the model's plan, alternates and
// objects.
void BM_ClientCallsOnly(benchmark::State& state) {
    TLiveScreen s;
    if (!s.Start()) {
        state.SkipWithError("no subscription");
        return;
    }
    std::vector<int> texts;
    std::vector<int> conditions;
    for (const auto& o : s.page.fItems) {
        for (const krv::TTextAttrb& t : o->fTextAttrb)
            if (t.fiExpText >= 0) texts.push_back(t.fiExpText);
        for (size_t j = 1; j < o->fBrushAttrb.size(); ++j)
            conditions.push_back(o->fBrushAttrb[j].fiExp);
    }
    std::vector<std::string> shown(texts.size());
    for (auto _ : state) {
        s.NextFrame(state);
        const krv::TEvalBatch batch(s.comm);
        // Its place moves on only past calls that returned, as the refresh's does.
        size_t i = 0;
        bool conditionDone = false;
        auto body = [&] {
            for (; i < texts.size(); ++i, conditionDone = false) {
                if (i < conditions.size() && !conditionDone) {
                    benchmark::DoNotOptimize(s.comm.GetExpNumber(conditions[i]));
                    conditionDone = true;
                }
                benchmark::DoNotOptimize(s.comm.GetExpText(texts[i], shown[i]));
            }
        };
        s.comm.RunEvaluations(body);
    }
    state.SetItemsProcessed(state.iterations() * (kObjects + kConditions));
    s.comm.SetConnected(false);
}
BENCHMARK(BM_ClientCallsOnly)->Unit(benchmark::kMicrosecond);

// Baseline: as many protected calls of trivial compiled functions.
void BM_TrivialPcalls(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    std::vector<int> refs;
    for (int i = 0; i < kObjects + kConditions; ++i) {
        luaL_loadstring(L, ("return " + std::to_string(i)).c_str());
        refs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    }
    for (auto _ : state) {
        for (int ref : refs) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pcall(L, 0, 1, 0);
            benchmark::DoNotOptimize(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * (kObjects + kConditions));
    lua_close(L);
}
BENCHMARK(BM_TrivialPcalls)->Unit(benchmark::kMicrosecond);

// The link down (nothing listens): no tag has a value, so every expression fails with
// Lua's message for arithmetic on nil, on every refresh, until the link is back.
class TUnlinkedScreen {
public:
    krv::TScreenPage page;
    krv::TKRVComm comm;
    krv::TChartModel model{page, comm};

    TUnlinkedScreen() {
        krv::gServer.Set("127.0.0.1");
        krv::SetServerPort(1);
        krv::TMemStream sr(ScreenBytes());
        model.LoadFromStream(sr, {}, {});
    }
    ~TUnlinkedScreen() { comm.SetConnected(false); }
    TUnlinkedScreen(const TUnlinkedScreen&) = delete;
    TUnlinkedScreen& operator=(const TUnlinkedScreen&) = delete;
};

void BM_DoRefreshNoLink(benchmark::State& state) {
    TUnlinkedScreen s;
    for (auto _ : state) s.model.DoRefresh();
    if (s.page.fItems[0]->fTextAttrb[0].fTextR.find("attempt to perform arithmetic") ==
        std::string::npos)
        state.SkipWithError("the texts do not show the failure");
    state.SetItemsProcessed(state.iterations() * (kObjects + kConditions));
}
BENCHMARK(BM_DoRefreshNoLink)->Unit(benchmark::kMicrosecond);

// Its baseline: the same compiled expressions failing in bare lua_pcalls.
void BM_ExpressionPcallsNoLink(benchmark::State& state) {
    TUnlinkedScreen s;
    krv::TMyLua* lua = krv::TMyLua::Of(s.comm);
    const std::vector<int> refs = CompiledRefs(s.page, *lua);
    lua_State* L = lua->State();
    lua_sethook(L, nullptr, 0, 0);
    size_t failed = 0;
    for (auto _ : state) {
        for (int ref : refs) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            failed += lua_pcall(L, 0, 1, 0) != LUA_OK;
            lua_settop(L, 0);
        }
    }
    if (failed != state.iterations() * refs.size()) state.SkipWithError("not every call failed");
    state.SetItemsProcessed(state.iterations() * (kObjects + kConditions));
}
BENCHMARK(BM_ExpressionPcallsNoLink)->Unit(benchmark::kMicrosecond);

// Loading the screen: read, link, register the 2,500 distinct expressions (compiled and
// defined as their globals), the refresh plan, subscription start (no server: the
// subscription's thread starts and is stopped by the next load or the end).
//
// Arg 0, a fresh load: a new client and model each time (made and destroyed untimed).
// Arg 1, a reload over the previous screen of the same model: whatever the load does about
// the previous screen on its path is timed. Arg 2: the same, plus the release of what the
// load left to be freed after the new screen is shown (the previous screen's objects and
// Lua state).
void BM_LoadScreen(benchmark::State& state) {
    krv::gServer.Set("127.0.0.1");
    krv::SetServerPort(1);  // nothing listens: the subscription never links
    const std::vector<uint8_t> bytes = ScreenBytes();
    struct TScreen {
        krv::TScreenPage page;
        krv::TKRVComm comm;
        krv::TChartModel model{page, comm};
    };
    auto s = std::make_unique<TScreen>();
    const int mode = static_cast<int>(state.range(0));
    if (mode != 0) {
        krv::TMemStream sr(bytes);
        s->model.LoadFromStream(sr, {}, {});
    }
    for (auto _ : state) {
        if (mode == 0) {
            state.PauseTiming();
            s.reset();
            s = std::make_unique<TScreen>();
            state.ResumeTiming();
        }
        krv::TMemStream sr(bytes);
        benchmark::DoNotOptimize(s->model.LoadFromStream(sr, {}, {}));
        if (mode == 1) state.PauseTiming();
        s->model.ReleaseRetired();  // the control does it once the new screen is shown
        if (mode == 1) state.ResumeTiming();
    }
    s.reset();  // after the timed loop
}
BENCHMARK(BM_LoadScreen)->ArgName("reload")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The chunks the client compiles for the screen's distinct expressions, exactly: its tag
// numbers, its chunk texts and names, its host functions as the chunks' arguments.
std::vector<krv::TMyLua::TExpChunk> ClientChunks() {
    krv::SetServerPort(1);
    krv::TScreenPage page;
    krv::TKRVComm comm;
    krv::TChartModel model(page, comm);
    krv::TMemStream sr(ScreenBytes());
    model.LoadFromStream(sr, {}, {});
    std::map<std::string, int> tags;
    for (int i = 0; i < comm.TagCount(); ++i) tags[comm.TagKey(i)] = i;
    const std::vector<std::string> texts = ExpressionTexts();
    std::map<int, std::string> bodies;  // by expression index: each distinct text once
    auto add = [&](int idx, const std::string& text) {
        std::string body = text;
        const size_t open = body.find("[!");
        const size_t close = body.find(']', open);
        body.replace(
            open, close - open + 1,
            "KRV_READ_TAG(" + std::to_string(tags.at(body.substr(open, close - open + 1))) + ")");
        bodies.emplace(idx, body);
    };
    for (size_t i = 0; i < page.fItems.size(); ++i) {
        const krv::TJDrawObject1& o = *page.fItems[i];
        add(o.fTextAttrb[0].fiExpText, texts[i]);
        for (size_t j = 1; j < o.fBrushAttrb.size(); ++j)
            add(o.fBrushAttrb[j].fiExp, texts[kObjects + i]);
    }
    std::vector<krv::TMyLua::TExpChunk> out;
    char name[32];
    for (const auto& [idx, body] : bodies) {
        std::snprintf(name, sizeof name, "exp_%.05d", idx);
        out.push_back(krv::TMyLua::ExpChunk(body, name));
    }
    comm.SetConnected(false);
    return out;
}

// The fair baseline of BM_LoadScreen: a fresh Lua state with the standard libraries and the
// host functions, then luaL_loadbuffer of exactly the client's chunks, each run with its
// host functions (defining its global, returning the function) and the function kept in
// the registry. The previous state is closed untimed (Arg 0) or timed (Arg 1).
void BM_CompileChunks(benchmark::State& state) {
    const std::vector<krv::TMyLua::TExpChunk> chunks = ClientChunks();
    const bool closeTimed = state.range(0) == 1;
    lua_State* L = nullptr;
    size_t failed = 0;
    for (auto _ : state) {
        if (!closeTimed) state.PauseTiming();
        if (L) lua_close(L);
        if (!closeTimed) state.ResumeTiming();
        L = luaL_newstate();
        luaL_openlibs(L);
        for (const char* n : {"KRV_READ_TAG", "KRV_Year", "KRV_Month", "KRV_Day", "KRV_Hour",
                              "KRV_Minute", "KRV_Second", "KRV_Now", "KRV_FormatDateTime",
                              "KRV_IIF", "KRV_FORMAT", "KRV_TONUM"}) {
            lua_pushcfunction(L, [](lua_State*) { return 0; });
            lua_setglobal(L, n);
        }
        for (const krv::TMyLua::TExpChunk& c : chunks) {
            if (luaL_loadbuffer(L, c.text.data(), c.text.size(), c.chunkName.c_str()) != LUA_OK ||
                lua_pcall(L, krv::TMyLua::PushHostFunctions(L, c.hostMask), 1, 0) != LUA_OK) {
                ++failed;
                lua_pop(L, 1);
                continue;
            }
            luaL_ref(L, LUA_REGISTRYINDEX);
        }
    }
    if (L) lua_close(L);
    if (failed > 0) state.SkipWithError("a chunk failed to compile");
    state.counters["chunks"] = static_cast<double>(chunks.size());
}
BENCHMARK(BM_CompileChunks)->ArgName("close_timed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
