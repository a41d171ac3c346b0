#pragma once

#include <algorithm>
#include <chrono>

namespace krv {

// The waits between reconnect attempts.
struct TBackoffTimes {
    // The shortest gap between two attempts, and the first wait of the doubling.
    std::chrono::milliseconds first{100};
    std::chrono::milliseconds most{5000};
    // A link that holds this long after its answer is healthy.
    std::chrono::milliseconds healthy{1000};
};

// When reconnect attempts are due, from the history of the link. Two attempts are never
// closer than first. The first attempt after a loss runs at once, later ones wait first,
// twice that, ... up to most, each counted from when the attempt before was due: what an
// attempt itself takes, or how late the thread woke, never adds up along the sequence.
// The loss of an answered link starts the sequence over, so it is retried at once; but a
// server that answers and drops at once is not hammered: after kQuickReturns answered
// links in a row that each dropped before they were healthy, a further such loss goes on
// with the doubling waits. The loss of a healthy link starts everything over.
class TBackoff {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kQuickReturns = 3;

    explicit TBackoff(TBackoffTimes times = {}) : fTimes(times) {}

    // The time the next attempt is due, asked at now while there is no link; the attempt
    // counts as made then.
    Clock::time_point NextAttempt(Clock::time_point now) {
        Clock::time_point due = now;
        if (fAttempted) {
            due = std::max(due, fLastBegan + fTimes.first);
            if (fWait.count() > 0) due = std::max(due, fLastDue + fWait);
        }
        fAttempted = true;
        fLastDue = due;
        fLastBegan = due;
        fAnswered = false;
        fWait = fWait.count() == 0 ? fTimes.first : std::min(fWait * 2, fTimes.most);
        return due;
    }
    // The attempt began at now: later than it was due when the thread woke late.
    void Began(Clock::time_point now) { fLastBegan = std::max(fLastBegan, now); }
    // The attempt's link got its answer at now.
    void Answered(Clock::time_point now) {
        fAnswered = true;
        fAnsweredAt = now;
    }
    // The link of the last attempt ended at now. Without an answer this changes nothing:
    // the attempt failed and the waits go on doubling.
    void Lost(Clock::time_point now) {
        if (!fAnswered) return;
        fAnswered = false;
        if (now - fAnsweredAt >= fTimes.healthy) {
            fShortLinks = 0;
        } else if (++fShortLinks > kQuickReturns) {
            return;
        }
        fWait = std::chrono::milliseconds::zero();
    }

private:
    TBackoffTimes fTimes;
    std::chrono::milliseconds fWait{0};
    bool fAttempted = false;
    Clock::time_point fLastDue{};
    Clock::time_point fLastBegan{};
    bool fAnswered = false;
    Clock::time_point fAnsweredAt{};
    int fShortLinks = 0;  // answered links in a row that dropped before they were healthy
};

}  // namespace krv
