#pragma once

#include <cstddef>

struct lua_State;

namespace krv {

class TEvalBudget;

// Longest text the expression functions make or take.
inline constexpr size_t kMaxTextBytes = size_t{1} << 20;
// Message of a refused text.
inline constexpr const char* kTextTooLong = "text too long (over 1 MiB)";

// Replaces, in the string table at the top of L's stack, the functions whose work inside
// C could otherwise run for hours: find, match, gmatch and gsub run on TPatternMatcher
// (plain find in linear time), rep refuses results over kMaxTextBytes, and rep, sub,
// upper, lower, reverse, byte, format, pack and unpack charge their work to budget first
// (the bytes they copy, the values they push, the conversions of a format). A spent
// budget ends the call with the budget's message. budget must outlive the state.
//
// An error the stock function raises after the checks made here (a slice or format it
// refuses) does not name the function in its message.
void InstallStringLib(lua_State* L, TEvalBudget& budget);
// The same for len and codepoint of the utf8 table at the top of L's stack.
void InstallUtf8Lib(lua_State* L, TEvalBudget& budget);
// The same for date of the os table at the top of L's stack (its format).
void InstallOsDate(lua_State* L, TEvalBudget& budget);

}  // namespace krv
