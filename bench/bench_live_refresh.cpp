// A live screen of 2,000 objects, 500 tags and 3,000 expressions: refresh and load, each
// against the bare Lua work of the same size.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "ChartModel.h"
#include "EvalBatch.h"
#include "Globals.h"
#include "KRVComm.h"
#include "MemStream.h"
#include "MyLua.h"
#include "ScreenWriter.h"
#include "TestServer.h"
#include "Wire.h"

namespace {

constexpr int kObjects = 2000;
constexpr int kTags = 500;
constexpr int kConditions = 1000;  // plus one live text per object: 3,000 expressions

std::string Tag(int k) {
    return "[!T" + std::to_string(k) + "]";
}

// Object i shows "[!T(i mod 500)] + i"; the first 1,000 also switch their brush on a
// comparison. Every text differs, so every one is its own expression.
std::vector<std::string> ExpressionTexts() {
    std::vector<std::string> out;
    for (int i = 0; i < kObjects; ++i) out.push_back(Tag(i % kTags) + " + " + std::to_string(i));
    for (int i = 0; i < kConditions; ++i)
        out.push_back(Tag(i % kTags) + " > " + std::to_string(i % 100));
    return out;
}

std::vector<uint8_t> ScreenBytes() {
    krv::TScreenPage page;
    const std::vector<std::string> texts = ExpressionTexts();
    for (int i = 0; i < kObjects; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'o');
        krv::TJDrawObject1& o = krv::AddObject(page, krv::okBlock, std::move(name));
        o.SetBox(static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 20, 18, 18);
        o.fTextAttrb[0].fTextR.assign(1, '=').append(texts[static_cast<size_t>(i)]);
        if (i < kConditions)
            o.fBrushAttrb.push_back(
                {.fExpR = texts[static_cast<size_t>(kObjects + i)], .fBkColor = 0xFFFF0000});
    }
    return krv::WriteScreen(page);
}

// A live frame that changes all 500 tags (doubles with a fraction, so every text changes).
std::vector<uint8_t> Frame(int round) {
    krv::TMemStream values;
    std::vector<uint8_t> codes;
    for (int k = 0; k < kTags; ++k) {
        krv::WriteInt32(values, k);
        codes.push_back(static_cast<uint8_t>(krv::WriteDouble(values, k % 100 + round + 0.25)));
    }
    krv::TMemStream f;
    krv::WriteInt32(f, 0);
    krv::WriteInt32(f, kTags);
    f.Write(codes.data(), codes.size());
    krv::WritePadToAlign(f);
    f.Write(values.Data(), values.Size());
    f.PutInt32At(0, static_cast<int32_t>(f.Size()));
    return f.Bytes();
}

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
    std::vector<int> refs;
    krv::TMyLua* lua = krv::TMyLua::Of(s.comm);
    for (const auto& o : s.page.fItems) {
        for (const krv::TTextAttrb& t : o->fTextAttrb)
            if (t.fiExpText >= 0) refs.push_back(lua->ExpRef(t.fiExpText));
        for (size_t j = 1; j < o->fBrushAttrb.size(); ++j)
            refs.push_back(lua->ExpRef(o->fBrushAttrb[j].fiExp));
    }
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
// them, inside one evaluation batch (GetExpText into a text per live text, GetExpNumber
// for the conditions), without the model's plan, alternates and objects.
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
        for (size_t i = 0; i < texts.size(); ++i) {
            benchmark::DoNotOptimize(s.comm.GetExpText(texts[i], shown[i]));
            if (i < conditions.size()) benchmark::DoNotOptimize(s.comm.GetExpNumber(conditions[i]));
        }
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

// Loading the screen: read, link, register 3,000 expressions (no server: the subscription's
// thread starts and is stopped by the next load).
void BM_LoadScreen(benchmark::State& state) {
    krv::gServer.Set("127.0.0.1");
    krv::SetServerPort(1);  // nothing listens: the subscription never links
    const std::vector<uint8_t> bytes = ScreenBytes();
    krv::TScreenPage page;
    krv::TKRVComm comm;
    krv::TChartModel model(page, comm);
    for (auto _ : state) {
        krv::TMemStream sr(bytes);
        benchmark::DoNotOptimize(model.LoadFromStream(sr, {}, {}));
    }
    comm.SetConnected(false);
}
BENCHMARK(BM_LoadScreen)->Unit(benchmark::kMillisecond);

// Baseline: luaL_loadstring of the same expression texts in a fresh state.
void BM_LoadStrings(benchmark::State& state) {
    std::vector<std::string> chunks;
    for (const std::string& t : ExpressionTexts()) chunks.push_back("return " + t);
    for (auto _ : state) {
        state.PauseTiming();
        lua_State* L = luaL_newstate();
        state.ResumeTiming();
        for (const std::string& c : chunks) {
            luaL_loadstring(L, c.c_str());
            lua_pop(L, 1);
        }
        state.PauseTiming();
        lua_close(L);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadStrings)->Unit(benchmark::kMillisecond);

}  // namespace
