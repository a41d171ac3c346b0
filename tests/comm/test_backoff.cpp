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

// One attempt of a history: whether the server answered it (at once), and how long after
// the attempt began its connection was lost.
struct Attempt {
    bool answered;
    ms lostAfter;
};

// Accepted, then dropped before any answer (or answered with an impossible length).
constexpr Attempt kDropped{false, 1ms};
// Answered, then dropped at once (closed, or a bad frame behind the good one).
constexpr Attempt kAnsweredDropped{true, 2ms};
// Answered, and held for a minute.
constexpr Attempt kHealthy{true, 60000ms};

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
        b.Began(now);
        times.push_back(std::chrono::duration_cast<ms>(due - start).count());
        if (a.answered) b.Answered(now);
        now += a.lostAfter;
        b.Lost(now);
    }
    EXPECT_EQ(times, c.times);
}

std::vector<Attempt> Cat(std::initializer_list<std::vector<Attempt>> parts) {
    std::vector<Attempt> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Links, BackoffHistory,
    ::testing::Values(
        HistoryCase{"AcceptedAndDroppedBeforeAnAnswer",
                    std::vector<Attempt>(10, kDropped),
                    {0, 100, 300, 700, 1500, 3100, 6300, 11300, 16300, 21300}},
        // Three quick returns, each 100 ms after the attempt before, then the waits double.
        HistoryCase{"AnsweredThenDroppedAtOnce",
                    std::vector<Attempt>(12, kAnsweredDropped),
                    {0, 100, 200, 300, 400, 600, 1000, 1800, 3400, 6600, 11600, 16600}},
        HistoryCase{"HealthyLinksAreBackAtOnce",
                    std::vector<Attempt>(4, kHealthy),
                    {0, 60000, 120000, 180000}},
        // A healthy link starts everything over: three quick returns again.
        HistoryCase{"AHealthyLinkEndsTheGrowingWaits",
                    Cat({std::vector<Attempt>(5, kAnsweredDropped),
                         {kHealthy},
                         std::vector<Attempt>(5, kAnsweredDropped)}),
                    {0, 100, 200, 300, 400, 600, 60600, 60700, 60800, 60900, 61000}},
        // Refused attempts between short links do not end their row.
        HistoryCase{"RefusalsBetweenShortLinks",
                    {kAnsweredDropped, kDropped, kAnsweredDropped, kDropped, kAnsweredDropped,
                     kDropped, kAnsweredDropped, kDropped},
                    {0, 100, 200, 300, 400, 500, 600, 800}},
        // The sixth wait ends at 6.3 s, and its attempt is answered.
        HistoryCase{"RefusedSixSecondsThenAccepted",
                    RefusedSixSeconds(),
                    {0, 100, 300, 700, 1500, 3100, 6300}},
        // Repeated: every period after an answer starts over, 100 ms after its answer.
        HistoryCase{"RefusedSixSecondsThenAcceptedThreeTimes",
                    Repeat(RefusedSixSeconds(), 3),
                    {0,    100,  300,   700,   1500,  3100,  6300,  6400,  6500,  6700, 7100,
                     7900, 9500, 12700, 12800, 12900, 13100, 13500, 14300, 15900, 19100}},
        // Waking late from one wait does not push every later attempt back.
        HistoryCase{"LateWakesDoNotAddUp",
                    std::vector<Attempt>(7, kDropped),
                    {0, 100, 300, 700, 1500, 3100, 6300},
                    ms{40}},
        // Nor does it bring two attempts closer than 100 ms.
        HistoryCase{"LateWakesKeepTheGapAfterAQuickReturn",
                    std::vector<Attempt>(4, kAnsweredDropped),
                    {0, 100, 240, 380},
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

// Links that hold the healthy time are each back at once, however many there are.
TEST(Backoff, TheHealthyTimeIsConfigurable) {
    TBackoff b(TBackoffTimes{10ms, 40ms, 50ms});
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    std::vector<long long> times;
    for (int i = 0; i < 6; ++i) {
        now = b.NextAttempt(now);
        times.push_back(std::chrono::duration_cast<ms>(now - start).count());
        b.Answered(now);
        now += 50ms;
        b.Lost(now);
    }
    EXPECT_EQ(times, (std::vector<long long>{0, 50, 100, 150, 200, 250}));
}

}  // namespace
}  // namespace krv
