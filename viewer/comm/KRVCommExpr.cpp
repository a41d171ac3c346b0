#include <string>

#include "DebugLog.h"
#include "KRVComm.h"
#include "MyLua.h"

namespace krv {

namespace {

// The state is opened by the first use after creation or Clear.
TMyLua* EnsureLua(std::unique_ptr<TMyLua>& lua, TMyLua::TTagList& tags, std::string& err) {
    if (!lua) lua = TMyLua::Open(tags, err);
    return lua.get();
}

}  // namespace

int TKRVComm::DoRegExp(const std::string& Exp) {
    if (auto it = fExpDic.find(Exp); it != fExpDic.end()) return it->second;
    const int idx = static_cast<int>(fExpDic.size());
    fExpDic.emplace(Exp, idx);

    // Every "[!...]" becomes a read of its tag. A replacement holds no "[!" and cannot
    // form one with its neighbours, so the search goes on behind it. The text is built in
    // one pass: replacing in place moved the rest of the text once per tag.
    std::string body;
    body.reserve(Exp.size());
    size_t from = 0;
    for (;;) {
        const size_t open = Exp.find("[!", from);
        if (open == std::string::npos) break;
        const size_t close = Exp.find(']', open + 2);
        if (close == std::string::npos) break;
        body.append(Exp, from, open - from);
        const int tag = DoRegTag(Exp.substr(open, close - open + 1));
        body.append("KRV_READ_TAG(").append(std::to_string(tag)).append(")");
        from = close + 1;
    }
    body.append(Exp, from, std::string::npos);

    std::string err;
    if (TMyLua* lua = EnsureLua(fLua, fTagList, err))
        lua->DefineExp(idx, body, TMyLua::ExpName(idx).c_str());
    else
        DebugLog("%s", err.c_str());
    // A chunk that failed is not reported: evaluating it yields Lua's message.
    return idx;
}

void TKRVComm::GetExpVal(TSVVal1& pv, int idx) {
    pv.fTy = tyNone;
    TMyLua* lua = fLua.get();
    const int ref = lua ? lua->ExpRef(idx) : TMyLua::kNoRef;
    if (ref == TMyLua::kNoRef) {
        ExpValByName(pv, idx);
        return;
    }
    lua->fbActive = Connected() && Linked();
    lua->CallExp(idx, pv);
}

// The rare paths of GetExpNumber and GetExpText (no compiled function: the call by
// name and its message) apart, so that the usual one makes no frame for a cell.
[[gnu::noinline]] double TKRVComm::ExpNumberByName(int idx) {
    TSVVal1 pv;
    GetExpVal(pv, idx);
    return pv.fdbl;
}

[[gnu::noinline]] bool TKRVComm::ExpTextByName(int idx, std::string& text) {
    TSVVal1 pv;
    GetExpVal(pv, idx);
    if (pv.fstr == text) return false;
    text = pv.fstr;
    return true;
}

// Never compiled: the call by name gives the same message as the missing global.
[[gnu::noinline]] void TKRVComm::ExpValByName(TSVVal1& pv, int idx) {
    DoCall(pv, TMyLua::ExpName(idx));
}

void TKRVComm::DoCall(TSVVal1& pv, const std::string& ss) {
    std::string err;
    TMyLua* lua = EnsureLua(fLua, fTagList, err);
    if (!lua) {
        pv.fstr = err;
        pv.fbDirty = true;
        return;
    }
    lua->fbActive = Connected() && Linked();
    lua->CallGlobal(ss.c_str(), pv);
}

}  // namespace krv
