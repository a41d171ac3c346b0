/*
 * Matches a row's authority text, parsed as a decimal so " 7" and "+7" both count as 7, against
 * the user's list of numbers.
 */
#include "GridAuthority.h"

#include <algorithm>

#include "DecimalText.h"

namespace krv {

bool GridAuthorised(const std::string& auth, const std::vector<int32_t>& authList) {
    if (auth.empty() || auth == "0") return true;
    int32_t n = 0;
    if (!ParseDecimal(auth, n)) return false;
    return std::find(authList.begin(), authList.end(), n) != authList.end();
}

}  // namespace krv
