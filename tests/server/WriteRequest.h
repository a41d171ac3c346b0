#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ServerData.h"

namespace krv::test {

// Decodes the body of a tag-write request: count, descriptors (key length, value
// code), pad, then keys with their values. Decoding stops at the first write that
// is malformed or carries a code no writer sends; the writes before it are kept.
std::vector<TWrite> DecodeWrites(std::span<const uint8_t> body);

}  // namespace krv::test
