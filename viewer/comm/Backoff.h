#pragma once

#include <algorithm>
#include <chrono>

namespace krv {

// Waits between reconnect attempts: the first attempt after a loss runs at once, later
// ones wait 100 ms, 200 ms, ... up to 5 s. A link that held for a while starts the
// sequence over, so a server that accepts and drops at once is not hammered.
class TBackoff {
public:
    static constexpr int kFirstMs = 100;
    static constexpr int kMaxMs = 5000;
    static constexpr std::chrono::milliseconds kSteady{1000};

    // The wait before the next attempt, in milliseconds.
    int NextMs() {
        const int wait = fNextMs;
        fNextMs = fNextMs == 0 ? kFirstMs : std::min(fNextMs * 2, kMaxMs);
        return wait;
    }
    void Reset() { fNextMs = 0; }
    // A link came up now.
    void Linked(std::chrono::steady_clock::time_point now) {
        fLinkedAt = now;
        fHasLink = true;
    }
    // The link was lost now; one that held at least kSteady restarts the sequence.
    void Lost(std::chrono::steady_clock::time_point now) {
        if (fHasLink && now - fLinkedAt >= kSteady) Reset();
        fHasLink = false;
    }

private:
    int fNextMs = 0;
    bool fHasLink = false;
    std::chrono::steady_clock::time_point fLinkedAt{};
};

}  // namespace krv
