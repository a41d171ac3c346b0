// Feeds arbitrary expression texts, as a screen file carries them, to the client's Lua
// sandbox: each line is registered and evaluated alone (GetExpVal, GetExpNumber,
// GetExpText) and then all of them together as a refresh makes them, sharing protected
// calls. Whatever the texts do, nothing may crash, the state must be left clean and its
// memory within the limit.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <lua.hpp>
#include <string>
#include <vector>

#include "KRVComm.h"
#include "LuaMemory.h"
#include "MyLua.h"
#include "SVVal1.h"

namespace {

constexpr size_t kMaxExpressions = 8;

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size && texts.size() <= kMaxExpressions; ++i) {
        if (data[i] == '\n')
            texts.emplace_back();
        else
            texts.back().push_back(static_cast<char>(data[i]));
    }
    if (texts.size() > kMaxExpressions) texts.pop_back();

    krv::TKRVComm comm;
    std::vector<int> indices;
    for (const std::string& t : texts) indices.push_back(comm.DoRegExp(t));
    krv::TMyLua* lua = krv::TMyLua::Of(comm);
    // Runaway texts are stopped by the step limit or this time limit; a short one keeps
    // the fuzzer's pace.
    if (lua) lua->Budget().SetTimeLimit(std::chrono::milliseconds(20));

    std::vector<std::string> shown(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        krv::TSVVal1 pv;
        comm.GetExpVal(pv, indices[i]);
        (void)comm.GetExpNumber(indices[i]);
        comm.GetExpText(indices[i], shown[i]);
    }
    size_t at = 0;
    bool numberDone = false;
    auto body = [&] {
        for (; at < indices.size(); ++at, numberDone = false) {
            if (!numberDone) {
                (void)comm.GetExpNumber(indices[at]);
                numberDone = true;
            }
            comm.GetExpText(indices[at], shown[at]);
        }
    };
    comm.RunEvaluations(body);
    Check(at == indices.size());
    lua = krv::TMyLua::Of(comm);
    if (lua) {
        Check(lua_gettop(lua->State()) == 0);
        // A shrink may take a chunk past the limit; nothing else may.
        Check(lua->Memory().Held() <= krv::TLuaMemory::kLimit + 16 * krv::TLuaArena::kChunk);
    }
    return 0;
}
