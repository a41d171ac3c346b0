#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krv {

// May a user with these authority numbers open a row's editor? A row whose authority text
// is empty or "0" is open to everyone; any other text must be a decimal number that the
// list holds (a text that is not a number opens nothing).
bool GridAuthorised(const std::string& auth, const std::vector<int32_t>& authList);

}  // namespace krv
