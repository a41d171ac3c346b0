// Waits between reconnect attempts.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Backoff.h"

namespace krv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Backoff, AtOnceThenDoublingUpToFiveSeconds) {
    TBackoff b;
    std::vector<int> waits;
    for (int i = 0; i < 10; ++i) waits.push_back(b.NextMs());
    EXPECT_EQ(waits, (std::vector<int>{0, 100, 200, 400, 800, 1600, 3200, 5000, 5000, 5000}));
}

struct LinkCase {
    const char* name;
    std::chrono::milliseconds held;  // how long the link stood before it was lost
    int nextWait;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class BackoffLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(BackoffLink, ALinkThatHeldStartsOver) {
    TBackoff b;
    for (int i = 0; i < 5; ++i) b.NextMs();  // five attempts so far: next wait 1600 ms
    const auto t = Clock::now();
    b.Linked(t);
    b.Lost(t + GetParam().held);
    EXPECT_EQ(b.NextMs(), GetParam().nextWait);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackoffLink,
                         ::testing::Values(LinkCase{"HeldLong", 60s, 0},
                                           LinkCase{"HeldOneSecond", 1s, 0},
                                           LinkCase{"DroppedAtOnce", 10ms, 1600}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
