#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace krv {

// True when the text, compiled as `return <body>`, is one expression that runs in a number
// of steps bounded by its length: literals, operators, parentheses, commas, the keywords
// and/or/not/nil/true/false, and calls of the given host function names only. No loop,
// function, assignment, field access, comment or long bracket can appear in it.
//
// That the names stay the host functions, and that no operator meets a metamethod written
// in Lua, is up to the caller: the tokens alone only bound the expression's own code.
// When used is given, bit i of it tells that hostNames[i] appears (up to 32 names).
bool IsBoundedExpression(std::string_view body, std::span<const char* const> hostNames,
                         uint32_t* used = nullptr);

}  // namespace krv
