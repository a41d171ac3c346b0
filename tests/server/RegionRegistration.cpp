/*
 * Decodes a region registration body and builds the two frames pushed on that connection: a region
 * notification and a bare keep-alive.
 */
#include "RegionRegistration.h"

#include <algorithm>

#include "Frame.h"

namespace krv::test {

TRegionRegistration DecodeRegionRegistration(std::span<const uint8_t> body) {
    TFrameReader r(body);
    TRegionRegistration reg;
    reg.sessionId = r.I32();
    const int32_t count = r.I32();
    // A count of zero or less reads no ids; a count of 10 with 8 bytes left reads 2.
    const size_t n = count > 0 ? std::min<size_t>(count, r.Remaining() / 4) : 0;
    for (size_t i = 0; i < n; ++i) reg.regions.push_back(r.I32());
    return reg;
}

std::vector<uint8_t> RegionNotification(int32_t region) {
    TFrameWriter w = ReplyHeader("KR00", region);
    w.I32(0);
    return w.Finish();
}

std::vector<uint8_t> KeepAliveFrame() {
    return TFrameWriter().Finish();
}

}  // namespace krv::test
