#pragma once

#include <algorithm>
#include <chrono>

namespace krv {

// The waits between reconnect attempts.
struct TBackoffTimes {
    std::chrono::milliseconds first{100};
    std::chrono::milliseconds most{5000};
};

// When reconnect attempts are due. The first attempt after a loss runs at once, later
// ones wait first, twice that, ... up to most, each counted from when the attempt
// before was due: what an attempt itself takes, or how late the thread woke, never adds
// up along the sequence. A link that was answered is healthy, so its loss starts the
// sequence over however short it was; only a server that accepts and drops before
// answering meets the growing waits.
class TBackoff {
public:
    using Clock = std::chrono::steady_clock;

    explicit TBackoff(TBackoffTimes times = {}) : fTimes(times) {}

    // The time the next attempt is due, asked at now; the attempt counts as made then.
    Clock::time_point NextAttempt(Clock::time_point now) {
        Clock::time_point due = now;
        if (fWait.count() > 0) due = std::max(now, fLastDue + fWait);
        fLastDue = due;
        fWait = fWait.count() == 0 ? fTimes.first : std::min(fWait * 2, fTimes.most);
        return due;
    }
    // The attempt got its answer: the next loss is retried at once.
    void Answered() { fWait = std::chrono::milliseconds::zero(); }

private:
    TBackoffTimes fTimes;
    std::chrono::milliseconds fWait{0};
    Clock::time_point fLastDue{};
};

}  // namespace krv
