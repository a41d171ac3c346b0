#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace krv::test {

// A server slow on purpose, for some commands: a request held before it is carried out
// and answered (as by a paused server process, whose kernel still takes the bytes), and
// replies that trickle out a few bytes at a time.
struct TReplyPacing {
    std::set<uint32_t> commands;        // the commands it applies to; empty: every one
    std::chrono::milliseconds hold{0};  // >0: a request waits this long, or until released
    size_t trickleBytes = 0;            // >0: the reply goes out this many bytes at a time
    std::chrono::milliseconds trickleEvery{1000};  // the pause between two of them

    bool AppliesTo(uint32_t command) const {
        return commands.empty() || commands.contains(command);
    }
};

// Requests of commands (every one when empty) held for `hold`.
inline TReplyPacing HoldRequests(std::set<uint32_t> commands, std::chrono::milliseconds hold) {
    TReplyPacing p;
    p.commands = std::move(commands);
    p.hold = hold;
    return p;
}

// Replies to commands (every one when empty) sent `bytes` at a time, `every` apart.
inline TReplyPacing TrickleReplies(std::set<uint32_t> commands, size_t bytes,
                                   std::chrono::milliseconds every) {
    TReplyPacing p;
    p.commands = std::move(commands);
    p.trickleBytes = bytes;
    p.trickleEvery = every;
    return p;
}

// The pacing in force and the requests it holds now.
class TPacer {
public:
    void Set(const TReplyPacing& pacing);
    TReplyPacing Get() const;
    // Holds a request of command as the pacing says; false when the server stops meanwhile.
    bool Hold(uint32_t command, const std::atomic<bool>& stopping);
    // Lets every request held now go on (later ones are held again).
    void ReleaseHeld();
    // Requests held now.
    size_t HeldCount() const;
    // Wakes the holds, so that they see the server stopping.
    void WakeAll();

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    TReplyPacing pacing_;
    uint64_t releases_ = 0;
    size_t held_ = 0;
};

// Sends a reply frame `bytes` at a time with a pause between, for as long as that takes;
// wait(pause) returns false when the server is stopping. False when the peer is gone.
bool SendTrickled(int fd, const std::vector<uint8_t>& frame, size_t bytes,
                  std::chrono::milliseconds every,
                  const std::function<bool(std::chrono::milliseconds)>& wait);

}  // namespace krv::test
