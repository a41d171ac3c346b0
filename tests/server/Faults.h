#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace krv::test {

// Misbehaviour applied to every reply while set.
struct TFaults {
    size_t pieceSize = 0;            // >0: send replies in pieces of this size, ~2 ms apart
    std::string trailing;            // bytes sent right behind each reply frame, in the same send
    long closeAfterBytes = -1;       // >=0: close the connection after this many bytes of the reply
    bool stall = false;              // read requests but never reply; the connection stays open
    bool closeWithoutReply = false;  // close as soon as a request was read
    std::optional<int32_t> lengthOverride;  // value written into the reply's length field
};

}  // namespace krv::test
