/*
 * Parses a whole text, trimmed of spaces only, as a base-10 32-bit integer, and writes out only on
 * success.
 */
#include "DecimalText.h"

#include <charconv>

namespace krv {

bool ParseDecimal(std::string_view text, int32_t& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars takes a leading minus but not a plus, so a plus is dropped here first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    int32_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

}  // namespace krv
