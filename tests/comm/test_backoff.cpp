// When reconnect attempts are due, for histories of a link.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Backoff.h"

namespace krv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ms = std::chrono::milliseconds;

// One attempt of a history: whether the server answered it, and how long after the
// attempt began its connection was lost.
struct Attempt {
    bool answered;
    ms lostAfter;
};

// Accepted, then dropped before any answer.
constexpr Attempt kDropped{false, 1ms};
// Answered, then dropped at once.
constexpr Attempt kAnsweredDropped{true, 2ms};

struct HistoryCase {
    const char* name;
    std::vector<Attempt> attempts;
    std::vector<long long> times;  // when each attempt is due, ms after the first loss
    ms lateWake{0};                // how late the thread wakes from every wait
};

void PrintTo(const HistoryCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Attempt> Repeat(std::vector<Attempt> a, size_t n) {
    std::vector<Attempt> out;
    for (size_t i = 0; i < n; ++i) out.insert(out.end(), a.begin(), a.end());
    return out;
}

// Refused (accepted, dropped before an answer) until 6 s, then accepted and answered.
std::vector<Attempt> RefusedSixSeconds() {
    std::vector<Attempt> a(6, kDropped);
    a.push_back(kAnsweredDropped);
    return a;
}

class BackoffHistory : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(BackoffHistory, AttemptTimes) {
    const HistoryCase& c = GetParam();
    TBackoff b;
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    std::vector<long long> times;
    for (const Attempt& a : c.attempts) {
        const Clock::time_point due = b.NextAttempt(now);
        ASSERT_GE(due, now);
        if (due > now) now = due + c.lateWake;
        times.push_back(std::chrono::duration_cast<ms>(due - start).count());
        if (a.answered) b.Answered();
        now += a.lostAfter;
    }
    EXPECT_EQ(times, c.times);
}

INSTANTIATE_TEST_SUITE_P(
    Links, BackoffHistory,
    ::testing::Values(
        HistoryCase{"AcceptedAndDroppedBeforeAnAnswer",
                    std::vector<Attempt>(10, kDropped),
                    {0, 100, 300, 700, 1500, 3100, 6300, 11300, 16300, 21300}},
        // Every loss of an answered link is retried at once, however short the link was.
        HistoryCase{"AnsweredThenDroppedAtOnce",
                    std::vector<Attempt>(6, kAnsweredDropped),
                    {0, 2, 4, 6, 8, 10}},
        // The sixth wait ends at 6.3 s, and its attempt is answered.
        HistoryCase{"RefusedSixSecondsThenAccepted",
                    RefusedSixSeconds(),
                    {0, 100, 300, 700, 1500, 3100, 6300}},
        // Repeated: every period after an answer starts over, each at 6.3 s after its loss.
        HistoryCase{"RefusedSixSecondsThenAcceptedThreeTimes",
                    Repeat(RefusedSixSeconds(), 3),
                    {0,    100,  300,   700,   1500,  3100,  6300,  6302,  6402,  6602, 7002,
                     7802, 9402, 12602, 12604, 12704, 12904, 13304, 14104, 15704, 18904}},
        // Waking late from one wait does not push every later attempt back.
        HistoryCase{"LateWakesDoNotAddUp",
                    std::vector<Attempt>(7, kDropped),
                    {0, 100, 300, 700, 1500, 3100, 6300},
                    ms{40}},
        // An attempt that took longer than the wait is followed by the next at once.
        HistoryCase{"AnAttemptLongerThanTheWait",
                    {kDropped, Attempt{false, 3000ms}, kDropped, kDropped},
                    {0, 100, 3100, 3500}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Backoff, TimesAreConfigurable) {
    TBackoff b(TBackoffTimes{10ms, 40ms});
    const Clock::time_point start = Clock::now();
    std::vector<long long> waits;
    Clock::time_point last = start;
    for (int i = 0; i < 6; ++i) {
        const Clock::time_point due = b.NextAttempt(last);
        waits.push_back(std::chrono::duration_cast<ms>(due - last).count());
        last = due;
    }
    EXPECT_EQ(waits, (std::vector<long long>{0, 10, 20, 40, 40, 40}));
}

}  // namespace
}  // namespace krv
