#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "Faults.h"

namespace krv::test {

// Sends a reply frame with the faults applied. wait(pause) returns false when the
// server is stopping. Returns whether the connection may stay open.
bool SendReply(int fd, std::vector<uint8_t> frame, const TFaults& faults,
               const std::function<bool(std::chrono::milliseconds)>& wait);

}  // namespace krv::test
