/*
 * Holds paced requests on a condition variable and sends trickled replies piece by piece. Hold()
 * notes releases_ before waiting, so ReleaseHeld() frees only the requests already waiting, and
 * held_ counts the waiters for HeldCount().
 */
#include "ReplyPacing.h"

#include <algorithm>
#include <span>

#include "Socket.h"

namespace krv::test {

void TPacer::Set(const TReplyPacing& pacing) {
    std::lock_guard lock(mutex_);
    pacing_ = pacing;
}

TReplyPacing TPacer::Get() const {
    std::lock_guard lock(mutex_);
    return pacing_;
}

bool TPacer::Hold(uint32_t command, const std::atomic<bool>& stopping) {
    std::unique_lock lock(mutex_);
    if (pacing_.hold.count() <= 0 || !pacing_.AppliesTo(command)) return !stopping;
    const auto until = std::chrono::steady_clock::now() + pacing_.hold;
    const uint64_t release = releases_;
    ++held_;
    // Wakes on a stop, on a release after this hold began, or when the hold time runs out.
    cv_.wait_until(lock, until, [&] { return stopping || releases_ != release; });
    --held_;
    // Lets any thread waiting on cv_ see the changed held_.
    cv_.notify_all();
    return !stopping;
}

void TPacer::ReleaseHeld() {
    {
        std::lock_guard lock(mutex_);
        ++releases_;
    }
    cv_.notify_all();
}

size_t TPacer::HeldCount() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void TPacer::WakeAll() {
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
}

bool SendTrickled(int fd, const std::vector<uint8_t>& frame, size_t bytes,
                  std::chrono::milliseconds every,
                  const std::function<bool(std::chrono::milliseconds)>& wait) {
    std::span<const uint8_t> rest(frame);
    while (!rest.empty()) {
        const size_t n = std::min(bytes, rest.size());
        if (!SendAll(fd, rest.first(n))) return false;
        rest = rest.subspan(n);
        // No pause follows the last piece; wait() returning false abandons the rest.
        if (!rest.empty() && !wait(every)) return false;
    }
    return true;
}

}  // namespace krv::test
