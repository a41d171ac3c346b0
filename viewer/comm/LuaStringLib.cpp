#include "LuaStringLib.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "EvalBudget.h"
#include "LuaPattern.h"
#include "LuaWrapped.h"

namespace krv {

namespace {

using TStatus = TPatternMatcher::TStatus;

// Bytes of plain text work that count as one step.
constexpr size_t kBytesPerStep = 16;

TEvalBudget& BudgetOf(lua_State* L) {
    return *static_cast<TEvalBudget*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Ends the call with the budget's message (luaL_error does not return).
void Stop(lua_State* L, const TEvalBudget& budget) {
    luaL_error(L, "%s", budget.Message());
}

void Charge(lua_State* L, size_t bytes) {
    TEvalBudget& budget = BudgetOf(L);
    if (!budget.Spend(static_cast<long>(bytes / kBytesPerStep + 1))) Stop(L, budget);
}

TPatternMatcher MakeMatcher(lua_State* L, std::string_view subject, std::string_view pattern) {
    TEvalBudget* budget = &BudgetOf(L);
    if (budget->Spent()) Stop(L, *budget);
    return TPatternMatcher(subject, pattern,
                           [budget](uint64_t n) { return budget->Spend(static_cast<long>(n)); });
}

// Raises the matcher's error or the budget's stop; returns on a match or no match.
void Check(lua_State* L, const TPatternMatcher& m, TStatus status) {
    if (status == TStatus::stError) luaL_error(L, "%s", m.Error().c_str());
    if (status == TStatus::stStopped) Stop(L, BudgetOf(L));
}

// A position argument: negative counts from the end, too far back is 0.
lua_Integer Position(lua_Integer pos, size_t len) {
    if (pos >= 0) return pos;
    if (static_cast<size_t>(0) - static_cast<size_t>(pos) > len) return 0;
    return static_cast<lua_Integer>(len) + pos + 1;
}

// Capture i of the match [s, e) of subject; without captures, 0 is the whole match.
void PushCapture(lua_State* L, const TPatternMatcher& m, std::string_view subject, int i, size_t s,
                 size_t e) {
    if (i >= m.CaptureCount()) {
        if (i != 0) luaL_error(L, "invalid capture index %%%d", i + 1);
        lua_pushlstring(L, subject.data() + s, e - s);
        return;
    }
    const TPatternMatcher::TCapture& c = m.Capture(i);
    if (c.len == TPatternMatcher::kCapOpen) luaL_error(L, "unfinished capture");
    if (c.len == TPatternMatcher::kCapPosition) {
        lua_pushinteger(L, static_cast<lua_Integer>(c.start) + 1);
    } else {
        lua_pushlstring(L, subject.data() + c.start, static_cast<size_t>(c.len));
    }
}

// The captures of a match, or the whole match when it has none and whole is set.
int PushCaptures(lua_State* L, const TPatternMatcher& m, std::string_view subject, size_t s,
                 size_t e, bool whole) {
    const int n = m.CaptureCount() == 0 && whole ? 1 : m.CaptureCount();
    luaL_checkstack(L, n, "too many captures");
    for (int i = 0; i < n; ++i) PushCapture(L, m, subject, i, s, e);
    return n;
}

std::string_view ArgText(lua_State* L, int arg) {
    size_t n = 0;
    const char* s = luaL_checklstring(L, arg, &n);
    return {s, n};
}

int FindOrMatch(lua_State* L, bool find) {
    const std::string_view s = ArgText(L, 1);
    const std::string_view p = ArgText(L, 2);
    lua_Integer init = Position(luaL_optinteger(L, 3, 1), s.size());
    if (init < 1) init = 1;
    if (init > static_cast<lua_Integer>(s.size()) + 1) {
        lua_pushnil(L);
        return 1;
    }
    const auto from = static_cast<size_t>(init - 1);
    if (find && (lua_toboolean(L, 4) || TPatternMatcher::IsPlain(p))) {
        Charge(L, s.size() - from);
        const size_t at = TPatternMatcher::FindPlain(s, p, from);
        if (at == std::string_view::npos) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushinteger(L, static_cast<lua_Integer>(at) + 1);
        lua_pushinteger(L, static_cast<lua_Integer>(at + p.size()));
        return 2;
    }
    TPatternMatcher m = MakeMatcher(L, s, p);
    const bool anchor = !p.empty() && p[0] == '^';
    const size_t p0 = anchor ? 1 : 0;
    for (size_t at = from;; ++at) {
        const TStatus status = m.MatchAt(at, p0);
        Check(L, m, status);
        if (status == TStatus::stMatch) {
            if (!find) return PushCaptures(L, m, s, at, m.End(), true);
            lua_pushinteger(L, static_cast<lua_Integer>(at) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(m.End()));
            return PushCaptures(L, m, s, 0, 0, false) + 2;
        }
        if (anchor || at >= s.size()) break;
    }
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) {
    return FindOrMatch(L, true);
}

int Match(lua_State* L) {
    return FindOrMatch(L, false);
}

// Where a gmatch iteration goes on.
struct TGmatchState {
    size_t next;
    size_t lastEnd;  // end of the last match, npos before the first
};

int GmatchStep(lua_State* L) {
    size_t sn = 0, pn = 0;
    const char* sp = lua_tolstring(L, lua_upvalueindex(2), &sn);
    const char* pp = lua_tolstring(L, lua_upvalueindex(3), &pn);
    const std::string_view s(sp, sn), p(pp, pn);
    auto* st = static_cast<TGmatchState*>(lua_touserdata(L, lua_upvalueindex(4)));
    TPatternMatcher m = MakeMatcher(L, s, p);
    for (size_t at = st->next; at <= s.size(); ++at) {
        const TStatus status = m.MatchAt(at, 0);
        Check(L, m, status);
        // An empty match right where the last one ended is no new match.
        if (status == TStatus::stMatch && m.End() != st->lastEnd) {
            st->next = st->lastEnd = m.End();
            return PushCaptures(L, m, s, at, m.End(), true);
        }
    }
    st->next = s.size() + 1;
    return 0;
}

int Gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    auto* st = static_cast<TGmatchState*>(lua_newuserdata(L, sizeof(TGmatchState)));
    *st = {0, std::string_view::npos};
    lua_pushcclosure(L, GmatchStep, 4);
    return 1;
}

void Append(lua_State* L, std::string& out, std::string_view text) {
    if (text.size() > kMaxTextBytes - out.size()) luaL_error(L, "%s", kTextTooLong);
    Charge(L, text.size());
    out.append(text);
}

// The replacement text of a gsub: "%0" the match, "%1".."%9" captures, "%%" a "%".
void AppendTemplate(lua_State* L, std::string& out, const TPatternMatcher& m, std::string_view s,
                    size_t b, size_t e) {
    size_t n = 0;
    const char* t = lua_tolstring(L, 3, &n);
    for (size_t i = 0; i < n; ++i) {
        if (t[i] != '%') {
            // A run of plain text at once: the growing result is checked per run, not
            // per byte, and stays as cheap as the stock library's.
            const void* pct = std::memchr(t + i, '%', n - i);
            const size_t end = pct ? static_cast<size_t>(static_cast<const char*>(pct) - t) : n;
            Append(L, out, std::string_view(t + i, end - i));
            i = end - 1;
            continue;
        }
        ++i;
        const char c = i < n ? t[i] : '\0';
        if (c == '0') {
            Append(L, out, s.substr(b, e - b));
        } else if (c >= '1' && c <= '9') {
            PushCapture(L, m, s, c - '1', b, e);
            size_t len = 0;
            const char* v = luaL_tolstring(L, -1, &len);
            Append(L, out, std::string_view(v, len));
            lua_pop(L, 2);
        } else if (c == '%') {
            Append(L, out, "%");
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", '%');
        }
    }
}

void AppendReplacement(lua_State* L, std::string& out, const TPatternMatcher& m, std::string_view s,
                       size_t b, size_t e, int kind) {
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int n = PushCaptures(L, m, s, b, e, true);
        lua_call(L, n, 1);
    } else if (kind == LUA_TTABLE) {
        PushCapture(L, m, s, 0, b, e);
        lua_gettable(L, 3);
    } else {
        AppendTemplate(L, out, m, s, b, e);
        return;
    }
    if (!lua_toboolean(L, -1)) {  // nil or false: the match stays as it was
        lua_pop(L, 1);
        Append(L, out, s.substr(b, e - b));
        return;
    }
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    size_t len = 0;
    const char* v = lua_tolstring(L, -1, &len);
    Append(L, out, std::string_view(v, len));
    lua_pop(L, 1);
}

int Gsub(lua_State* L) {
    const std::string_view s = ArgText(L, 1);
    const std::string_view p = ArgText(L, 2);
    const int kind = lua_type(L, 3);
    const lua_Integer maxCount = luaL_optinteger(L, 4, static_cast<lua_Integer>(s.size()) + 1);
    luaL_argcheck(
        L,
        kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE,
        3, "string/function/table expected");
    const bool anchor = !p.empty() && p[0] == '^';
    const size_t p0 = anchor ? 1 : 0;
    TPatternMatcher m = MakeMatcher(L, s, p);
    std::string out;
    size_t at = 0;
    size_t lastEnd = std::string_view::npos;
    lua_Integer count = 0;
    while (count < maxCount) {
        const TStatus status = m.MatchAt(at, p0);
        Check(L, m, status);
        if (status == TStatus::stMatch && m.End() != lastEnd) {
            ++count;
            const size_t end = m.End();
            AppendReplacement(L, out, m, s, at, end, kind);
            at = lastEnd = end;
        } else if (at < s.size()) {
            Append(L, out, s.substr(at, 1));
            ++at;
        } else {
            break;
        }
        if (anchor) break;
    }
    Append(L, out, s.substr(at));
    lua_pushlstring(L, out.data(), out.size());
    lua_pushinteger(L, count);
    return 2;
}

// string.rep: the result's size is known before any work.
int Rep(lua_State* L) {
    size_t l = 0, lsep = 0;
    luaL_checklstring(L, 1, &l);
    const lua_Integer n = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &lsep);
    if (n > 0) {
        const size_t unit = l + lsep;
        if (unit == 0) {  // the stock loop would run n times for nothing
            lua_pushliteral(L, "");
            return 1;
        }
        if (l > kMaxTextBytes || static_cast<size_t>(n - 1) > (kMaxTextBytes - l) / unit) {
            luaL_error(L, "%s", kTextTooLong);
        }
        Charge(L, static_cast<size_t>(n) * unit);
    }
    return CallWrapped(L, 2);
}

// upper, lower, reverse: work in proportion to the text.
int ChargedByLength(lua_State* L) {
    size_t l = 0;
    luaL_checklstring(L, 1, &l);
    Charge(L, l);
    return CallWrapped(L, 2);
}

// The length of the slice from i to j of the text argument (negative positions count from
// the end); j defaults to the end, or to i.
size_t SliceLength(lua_State* L, bool toTheEnd) {
    size_t l = 0;
    luaL_checklstring(L, 1, &l);
    const auto len = static_cast<lua_Integer>(l);
    const lua_Integer i = std::max<lua_Integer>(Position(luaL_optinteger(L, 2, 1), l), 1);
    const lua_Integer j = std::min(Position(luaL_optinteger(L, 3, toTheEnd ? -1 : i), l), len);
    return i <= j ? static_cast<size_t>(j - i + 1) : 0;
}

// byte and utf8.codepoint: a value for each position of the slice (j defaults to i).
int ChargedSlice(lua_State* L) {
    Charge(L, SliceLength(L, false) * kBytesPerStep);
    return CallWrapped(L, 2);
}

// sub copies the slice (j defaults to the end), which may be a whole 1 MiB text on every
// call of a loop; utf8.len walks it.
int ChargedRange(lua_State* L) {
    Charge(L, SliceLength(L, true));
    return CallWrapped(L, 2);
}

// format and pack: the text grows with the format's conversions and the texts given.
int ChargedFormat(lua_State* L) {
    size_t bytes = 0;
    luaL_checklstring(L, 1, &bytes);
    bytes *= kBytesPerStep;
    for (int a = 2, n = lua_gettop(L); a <= n; ++a)
        if (lua_type(L, a) == LUA_TSTRING) bytes += lua_rawlen(L, a);
    Charge(L, bytes);
    return CallWrapped(L, 2);
}

// unpack: a value for each option of the format, read from the data.
int ChargedUnpack(lua_State* L) {
    size_t format = 0;
    size_t data = 0;
    luaL_checklstring(L, 1, &format);
    luaL_checklstring(L, 2, &data);
    Charge(L, format * kBytesPerStep + data);
    return CallWrapped(L, 2);
}

// os.date: a conversion for every two bytes of its format.
int ChargedDate(lua_State* L) {
    size_t format = 0;
    luaL_optlstring(L, 1, "%c", &format);
    Charge(L, format * kBytesPerStep);
    return CallWrapped(L, 2);
}

// Replaces the functions fns names in the table at index table by the wrappers fns gives,
// which keep the budget (upvalue 1) and the stock function (upvalue 2).
void InstallCharged(lua_State* L, TEvalBudget& budget, std::initializer_list<luaL_Reg> fns) {
    const int table = lua_absindex(L, -1);
    for (const auto& fn : fns) {
        lua_pushlightuserdata(L, &budget);
        lua_getfield(L, table, fn.name);
        lua_pushcclosure(L, fn.func, 2);
        lua_setfield(L, table, fn.name);
    }
}

}  // namespace

void InstallStringLib(lua_State* L, TEvalBudget& budget) {
    const int table = lua_absindex(L, -1);
    static const luaL_Reg kOwn[] = {
        {"find", Find}, {"match", Match}, {"gmatch", Gmatch}, {"gsub", Gsub}};
    for (const auto& fn : kOwn) {
        lua_pushlightuserdata(L, &budget);
        lua_pushcclosure(L, fn.func, 1);
        lua_setfield(L, table, fn.name);
    }
    InstallCharged(L, budget,
                   {{"rep", Rep},
                    {"sub", ChargedRange},
                    {"upper", ChargedByLength},
                    {"lower", ChargedByLength},
                    {"reverse", ChargedByLength},
                    {"byte", ChargedSlice},
                    {"format", ChargedFormat},
                    {"pack", ChargedFormat},
                    {"unpack", ChargedUnpack}});
}

void InstallUtf8Lib(lua_State* L, TEvalBudget& budget) {
    InstallCharged(L, budget, {{"len", ChargedRange}, {"codepoint", ChargedSlice}});
}

void InstallOsDate(lua_State* L, TEvalBudget& budget) {
    InstallCharged(L, budget, {{"date", ChargedDate}});
}

}  // namespace krv
