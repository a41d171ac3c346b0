#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace krv::test {

struct TRegionRegistration {
    int32_t sessionId = 0;
    std::vector<int32_t> regions;
};

// Decodes the body of a region registration: session id, count, region ids. A
// count beyond the body is cut to the ids present.
TRegionRegistration DecodeRegionRegistration(std::span<const uint8_t> body);

// A notification for one region: length 16, "KR00", the region, 0. The client
// reads only that it is longer than a keep-alive.
std::vector<uint8_t> RegionNotification(int32_t region);

// The 4-byte frame that only keeps the registration connection alive.
std::vector<uint8_t> KeepAliveFrame();

}  // namespace krv::test
