#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace krv {

inline constexpr size_t kMaxInflated = size_t{64} << 20;

// Inflates one zlib stream (RFC 1950) that starts at data; bytes after its end are
// ignored. False for a stream that is malformed, cut short, or would grow past cap.
bool InflateZlib(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                 size_t cap = kMaxInflated);

}  // namespace krv
