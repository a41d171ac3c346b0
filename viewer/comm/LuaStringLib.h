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
// (plain find in linear time), rep refuses results over kMaxTextBytes, and rep, upper,
// lower and reverse charge their bytes to budget. A spent budget ends the call with the
// budget's message. budget must outlive the state.
void InstallStringLib(lua_State* L, TEvalBudget& budget);

}  // namespace krv
