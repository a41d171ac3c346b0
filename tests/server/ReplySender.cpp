#include "ReplySender.h"

#include <algorithm>
#include <span>

#include "Socket.h"

namespace krv::test {

bool SendReply(int fd, std::vector<uint8_t> frame, const TFaults& faults,
               const std::function<bool(std::chrono::milliseconds)>& wait) {
    if (faults.lengthOverride && frame.size() >= 4) {
        const auto v = static_cast<uint32_t>(*faults.lengthOverride);
        for (size_t i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    frame.insert(frame.end(), faults.trailing.begin(), faults.trailing.end());
    const bool cut = faults.closeAfterBytes >= 0;
    if (cut) frame.resize(std::min(frame.size(), static_cast<size_t>(faults.closeAfterBytes)));

    std::span<const uint8_t> rest(frame);
    const size_t piece = faults.pieceSize > 0 ? faults.pieceSize : rest.size();
    while (!rest.empty()) {
        const size_t n = std::min(piece, rest.size());
        if (!SendAll(fd, rest.first(n))) return false;
        rest = rest.subspan(n);
        if (!rest.empty() && !wait(std::chrono::milliseconds(2))) return false;
    }
    return !cut;
}

}  // namespace krv::test
