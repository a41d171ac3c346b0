// The live subscription against the test server: request, first frame, pushes,
// reconnects and teardown.
#include <algorithm>
#include <chrono>
#include <thread>

#include "CommFixture.h"

namespace krv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> IntFrame(int32_t idx, int32_t v) {
    return TBytes().i32(0).i32(1).u8(254).zeros(3).i32(idx).i32(v).frame();
}

class Subscription : public CommFixture {
protected:
    void SetUp() override {
        CommFixture::SetUp();
        server.SetLive("[!PUMP_1]", int32_t{1});
        server.SetLive("[!TANK]", 42.5);
    }
    double Value(int idx) { return comm.TagCell(idx)->fdbl; }
    // Scans until the tag holds want.
    bool ScanUntil(int idx, double want) {
        return Eventually([&] {
            comm.DoScan();
            return Value(idx) == want;
        });
    }
    std::vector<test::TRecordedRequest> Subscribes() const {
        std::vector<test::TRecordedRequest> out;
        for (auto& r : server.Requests()) {
            if (r.command == 0x6000) out.push_back(r);
        }
        return out;
    }
};

TEST_F(Subscription, WithoutTagsNothingHappens) {
    comm.SetConnected(true);
    EXPECT_FALSE(comm.Connected());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(Subscription, RequestCarriesEveryKeyWithItsIndex) {
    comm.DoRegTag("[!ABC]");
    comm.DoRegTag("X");
    comm.DoRegTag("[!ABCDE]");
    comm.SetConnected(true);
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    EXPECT_EQ(LastRaw(), RequestHeader(0x6000)
                             .i32(3)
                             .u8(6)
                             .u8(1)
                             .u8(8)
                             .zeros(1)
                             .i32(0)
                             .txt("[!ABC]")
                             .i32(1)
                             .txt("X")
                             .i32(2)
                             .txt("[!ABCDE]")
                             .frame());
}

TEST_F(Subscription, FirstFrameThenPushedValues) {
    const int pump = comm.DoRegTag("[!PUMP_1]");
    const int tank = comm.DoRegTag("[!TANK]");
    int notified = 0;
    comm.fDataChangeNotify = [&](TKRVComm&) { ++notified; };
    comm.SetConnected(true);
    EXPECT_TRUE(comm.Connected());
    ASSERT_TRUE(ScanUntil(tank, 42.5));
    EXPECT_EQ(Value(pump), 1);
    EXPECT_EQ(comm.TagCell(pump)->fTy, tyInt);
    EXPECT_GT(notified, 0);

    server.SetLive("[!PUMP_1]", int32_t{0});
    EXPECT_TRUE(ScanUntil(pump, 0));
}

TEST_F(Subscription, ExpressionsReadLiveValuesOnlyWhileLinked) {
    const int e = comm.DoRegExp("[!TANK]*2");
    comm.SetConnected(true);
    ASSERT_TRUE(ScanUntil(0, 42.5));
    TSVVal1 v;
    comm.GetExpVal(v, e);
    EXPECT_EQ(v.fdbl, 85);
    EXPECT_EQ(v.fstr, "85");
}

// A server pushes one extra frame after every write: none of them may leave the
// screen a tick behind.
TEST_F(Subscription, FiveExtraFramesShowTheNewestValueAtTheNextScan) {
    comm.DoRegTag("[!PUMP_1]");
    comm.SetConnected(true);
    ASSERT_TRUE(ScanUntil(0, 1));
    std::vector<uint8_t> extra;
    for (int i = 1; i <= 6; ++i) {
        const auto f = IntFrame(0, 10 + i);
        extra.insert(extra.end(), f.begin(), f.end());
    }
    server.PushRaw(extra);
    ASSERT_TRUE(Eventually([&] { return comm.BufferedBytes() == extra.size(); }));
    comm.DoScan();
    EXPECT_EQ(Value(0), 16);
    EXPECT_EQ(comm.BufferedBytes(), 0u);
}

TEST_F(Subscription, HalfAFrameWaitsForTheRest) {
    comm.DoRegTag("[!PUMP_1]");
    comm.SetConnected(true);
    ASSERT_TRUE(ScanUntil(0, 1));
    auto bytes = IntFrame(0, 20);
    const auto next = IntFrame(0, 21);
    bytes.insert(bytes.end(), next.begin(), next.begin() + 7);
    server.PushRaw(bytes);
    ASSERT_TRUE(Eventually([&] { return comm.BufferedBytes() == bytes.size(); }));
    comm.DoScan();
    EXPECT_EQ(Value(0), 20);
    comm.DoScan();
    EXPECT_EQ(Value(0), 20);
    server.PushRaw({next.begin() + 7, next.end()});
    EXPECT_TRUE(ScanUntil(0, 21));
}

TEST_F(Subscription, ABacklogIsAppliedAtOnce) {
    comm.DoRegTag("[!PUMP_1]");
    comm.SetConnected(true);
    ASSERT_TRUE(ScanUntil(0, 1));
    std::vector<uint8_t> backlog;
    for (int i = 1; i <= 20; ++i) {
        const auto f = IntFrame(0, 100 + i);
        backlog.insert(backlog.end(), f.begin(), f.end());
    }
    server.PushRaw(backlog);
    ASSERT_TRUE(Eventually([&] { return comm.BufferedBytes() == backlog.size(); }));
    comm.DoScan();
    EXPECT_EQ(Value(0), 120);
    EXPECT_EQ(comm.BufferedBytes(), 0u);
}

TEST_F(Subscription, DropReconnectsWithTheSameRequest) {
    comm.DoRegTag("[!PUMP_1]");
    comm.DoRegTag("[!TANK]");
    comm.SetConnected(true);
    ASSERT_TRUE(ScanUntil(0, 1));
    server.DropSubscribers();
    server.SetLive("[!PUMP_1]", int32_t{5});
    EXPECT_TRUE(ScanUntil(0, 5));
    const auto subs = Subscribes();
    ASSERT_GE(subs.size(), 2u);
    EXPECT_EQ(subs[0].raw, subs[1].raw);
    EXPECT_TRUE(comm.Linked());
}

TEST_F(Subscription, SilenceRenewsTheConnection) {
    comm.fSilenceMs = 300;
    comm.DoRegTag("[!PUMP_1]");
    server.SetSubscriptionSilent(true);
    comm.SetConnected(true);
    EXPECT_TRUE(Eventually([&] { return Subscribes().size() >= 2; }));
}

TEST_F(Subscription, ImplausibleFrameLengthSubscribesAgain) {
    comm.DoRegTag("[!PUMP_1]");
    comm.SetConnected(true);
    ASSERT_TRUE(ScanUntil(0, 1));
    server.PushRaw(TBytes().i32(2).i32(0).b);
    EXPECT_TRUE(Eventually([&] {
        comm.DoScan();
        return Subscribes().size() >= 2;
    }));
    server.SetLive("[!PUMP_1]", int32_t{8});
    EXPECT_TRUE(ScanUntil(0, 8));
}

// A length that cannot be right ends the stream at once, even behind a good frame and
// with nobody scanning.
TEST_F(Subscription, AnImpossibleLengthBehindAGoodFrameDropsTheStreamAtOnce) {
    comm.DoRegTag("[!PUMP_1]");
    comm.SetConnected(true);
    ASSERT_TRUE(ScanUntil(0, 1));
    auto bytes = IntFrame(0, 30);
    const auto bad = TBytes().i32(0x7fffffff).i32(1).zeros(100).b;
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    server.PushRaw(bytes);
    EXPECT_TRUE(Eventually([&] { return Subscribes().size() >= 2; }));
    server.SetLive("[!PUMP_1]", int32_t{9});
    EXPECT_TRUE(ScanUntil(0, 9));
}

// While every attempt fails, attempts come at once, then after 100, 200, 400, 800 ms...
TEST_F(Subscription, ReconnectAttemptsBackOff) {
    test::TFaults faults;
    faults.closeWithoutReply = true;
    server.SetFaults(faults);
    comm.DoRegTag("[!PUMP_1]");
    const auto start = Clock::now();
    comm.SetConnected(true);
    const auto times = AttemptTimes(server, start, 0x6000, 5, 60s);
    ASSERT_EQ(times.size(), 5u);
    ExpectBackoff(times);
}

// A link that held a while is healthy: each time it is dropped it is back at once, and so
// after a bad frame length. Here waits start at a second: had the links not been taken as
// healthy, the fourth to seventh returns would have waited 1, 2, 4 and 8 s.
TEST_F(Subscription, AHealthyLinkDroppedIsBackAtOnce) {
    comm.fReconnect = TBackoffTimes{1s, 60s, 1s};
    comm.DoRegTag("[!PUMP_1]");
    comm.SetConnected(true);
    ASSERT_TRUE(server.WaitForSubscribers(1, 60s));
    Clock::duration away{};
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(Eventually([&] { return comm.Linked(); })) << "drop " << i;
        std::this_thread::sleep_for(comm.fReconnect.healthy);
        const size_t before = Subscribes().size();
        const auto start = Clock::now();
        if (i < 6)
            server.DropSubscribers();
        else
            server.PushRaw(TBytes().i32(0x7fffffff).i32(1).b);
        ASSERT_TRUE(Eventually([&] { return Subscribes().size() > before; })) << "drop " << i;
        ASSERT_TRUE(server.WaitForSubscribers(1, 60s));
        away += Clock::now() - start;
    }
    EXPECT_LT(away, 10s);
}

// A server that refuses every connection (accepts, then closes before answering) for a
// number of attempts and then accepts again: while it refuses, two attempts are never
// closer than the doubling waits allow (no stream of them), and once it accepts, the
// client is back after the next wait, which the most wait caps (without the cap, the short
// case's next wait would be 25.6 s). The default times once, and short ones repeated.
struct RefusalCase {
    const char* name;
    TBackoffTimes waits;
    size_t refused;  // attempts refused in each period
    int repeats;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Refusal : public Subscription, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, SubscribedAgainSoonAfter) {
    const RefusalCase& c = GetParam();
    comm.fReconnect = c.waits;
    comm.DoRegTag("[!PUMP_1]");
    comm.SetConnected(true);
    ASSERT_TRUE(server.WaitForSubscribers(1, 60s));
    test::TFaults refuse;
    refuse.closeWithoutReply = true;
    for (int i = 0; i < c.repeats; ++i) {
        // Each link holds until it is healthy: its loss then starts the waits over.
        std::this_thread::sleep_for(c.waits.healthy);
        const size_t before = Subscribes().size();
        server.SetFaults(refuse);
        const auto start = Clock::now();
        server.DropSubscribers();
        // When the server saw each attempt since the drop, in ms after it (never earlier
        // than the attempt was made), until done holds.
        std::vector<long long> seen;
        const auto watch = [&](auto done, std::chrono::milliseconds timeout) {
            const auto end = Clock::now() + timeout;
            for (;;) {
                const size_t n = Subscribes().size() - before;
                const auto at =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
                while (seen.size() < n) seen.push_back(at.count());
                if (done()) return true;
                if (Clock::now() > end) return false;
                std::this_thread::sleep_for(1ms);
            }
        };
        ASSERT_TRUE(watch([&] { return seen.size() >= c.refused; }, 60s)) << "period " << i;
        server.SetFaults({});
        EXPECT_TRUE(watch([&] { return server.SubscriberCount() >= 1; }, 20s)) << "period " << i;
        long long least = 0;
        auto wait = c.waits.first;
        for (size_t k = 1; k < seen.size(); ++k) {
            least += wait.count();
            wait = std::min(wait * 2, c.waits.most);
            EXPECT_GE(seen[k], least - 1) << "period " << i << ", attempt " << k;
        }
        ASSERT_TRUE(server.WaitForSubscribers(1, 60s));
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, Refusal,
                         ::testing::Values(RefusalCase{"DefaultTimes", TBackoffTimes{}, 6, 1},
                                           RefusalCase{"ShortTimesRepeated",
                                                       TBackoffTimes{25ms, 250ms, 250ms}, 10, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Subscription, AFirstRequestWithoutReplyIsRetried) {
    test::TFaults faults;
    faults.closeWithoutReply = true;
    server.SetFaults(faults);
    comm.DoRegTag("[!PUMP_1]");
    comm.SetConnected(true);
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    EXPECT_FALSE(comm.Linked());
    server.SetFaults({});
    EXPECT_TRUE(ScanUntil(0, 1));
}

TEST_F(Subscription, TurningOffForgetsTagsAndStopsTheThread) {
    comm.DoRegTag("[!PUMP_1]");
    comm.SetConnected(true);
    ASSERT_TRUE(ScanUntil(0, 1));
    comm.SetConnected(false);
    EXPECT_FALSE(comm.Connected());
    EXPECT_FALSE(comm.Linked());
    EXPECT_EQ(comm.TagCount(), 0);
    EXPECT_TRUE(server.WaitForSubscribers(0, 60s));
    // on again: a new thread, a new subscription
    comm.DoRegTag("[!TANK]");
    comm.SetConnected(true);
    EXPECT_TRUE(ScanUntil(0, 42.5));
}

// A new screen stops the old subscription on its path: a linked receive thread is woken
// at once rather than at the end of its poll slice, a minute long here.
TEST_F(Subscription, StoppingALinkedSubscriptionDoesNotWaitForItsPoll) {
    comm.fPollMs = 60000;
    comm.fSilenceMs = 600000;
    for (int i = 0; i < 3; ++i) {
        comm.DoRegTag("[!PUMP_1]");
        comm.SetConnected(true);
        ASSERT_TRUE(ScanUntil(0, 1));
        std::this_thread::sleep_for(5ms);  // the thread is back in its poll
        const auto start = Clock::now();
        comm.SetConnected(false);
        EXPECT_LT(Clock::now() - start, 10s) << "stop " << i;
    }
}

// Stopping never waits for the network: not for a silence, a reply, the wait before the
// next attempt (each a minute here) or a trickling reply (minutes).
struct TeardownCase {
    const char* name;
    std::function<void(test::TTestServer&)> prepare;
};

void PrintTo(const TeardownCase& c, std::ostream* os) {
    *os << c.name;
}

class Teardown : public Subscription, public ::testing::WithParamInterface<TeardownCase> {};

TEST_P(Teardown, IsQuick) {
    auto client = std::make_unique<TKRVComm>();
    client->fReconnect = TBackoffTimes{60s, 60s, 60s};
    client->DoRegTag("[!PUMP_1]");
    GetParam().prepare(server);
    client->SetConnected(true);
    std::this_thread::sleep_for(150ms);
    const auto start = Clock::now();
    client.reset();
    EXPECT_LT(Clock::now() - start, 10s);
}

INSTANTIATE_TEST_SUITE_P(
    States, Teardown,
    ::testing::Values(
        TeardownCase{"WhileSilent", [](test::TTestServer& s) { s.SetSubscriptionSilent(true); }},
        TeardownCase{"WhileWaitingForTheFirstReply",
                     [](test::TTestServer& s) {
                         test::TFaults f;
                         f.stall = true;
                         s.SetFaults(f);
                     }},
        TeardownCase{"WhileReconnectingToAClosedPort", [](test::TTestServer& s) { s.Stop(); }},
        TeardownCase{"MidReply",
                     [](test::TTestServer& s) {
                         test::TFaults f;
                         f.pieceSize = 1;
                         s.SetFaults(f);
                         std::vector<uint8_t> big = TBytes().i32(0).i32(0).zeros(100000).frame();
                         s.SetHandler(0x6000, [big](const test::TRecordedRequest&) { return big; });
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
