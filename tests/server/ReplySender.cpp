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
    const size_t frameSize = frame.size();
    frame.insert(frame.end(), faults.trailing.begin(), faults.trailing.end());
    const bool cut = faults.closeAfterBytes >= 0;
    if (cut) frame.resize(std::min(frame.size(), static_cast<size_t>(faults.closeAfterBytes)));

    // Pieces split the frame only: its last piece goes out in one send together
    // with the trailing bytes, so a reader sees them arrive with the frame's end.
    std::span<const uint8_t> rest(frame);
    size_t frameLeft = std::min(frameSize, rest.size());
    const size_t piece = faults.pieceSize > 0 ? faults.pieceSize : frameLeft;
    while (frameLeft > piece) {
        if (!SendAll(fd, rest.first(piece))) return false;
        rest = rest.subspan(piece);
        frameLeft -= piece;
        if (!wait(std::chrono::milliseconds(2))) return false;
    }
    if (!rest.empty() && !SendAll(fd, rest)) return false;
    return !cut;
}

}  // namespace krv::test
