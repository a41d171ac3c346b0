#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace krv::test {

// A connection handed to a command that keeps it for pushed frames.
class TPushChannel {
public:
    virtual ~TPushChannel() = default;
    // Sends one frame as is; false when the peer is gone or the server stops.
    virtual bool Send(std::span<const uint8_t> frame) = 0;
    // Waits up to timeout; false as soon as the server stops.
    virtual bool Wait(std::chrono::milliseconds timeout) = 0;
};

// What a command answers: one frame, and optionally a take-over of the connection
// that runs on the connection's thread after the frame went out. The connection
// closes when takeOver returns.
struct TReply {
    std::vector<uint8_t> frame;
    std::function<void(TPushChannel&)> takeOver;
};

}  // namespace krv::test
