// Alarm-region registration on a kept connection.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "CommFixture.h"

namespace krv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Region : public CommFixture {
protected:
    std::vector<test::TRecordedRequest> Registrations() const {
        std::vector<test::TRecordedRequest> out;
        for (auto& r : server.Requests()) {
            if (r.command == 0x4500) out.push_back(r);
        }
        return out;
    }
};

TEST_F(Region, RegistrationLayoutAndANewSessionId) {
    gSessionId = 0;
    comm.fRegionIDs = {7, 9};
    comm.RegisterRegion("", false);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    const int32_t id = gSessionId;
    EXPECT_EQ(LastRaw(), RequestHeader(0x4500).i32(id).i32(2).i32(7).i32(9).frame());
    EXPECT_TRUE(comm.fbRegion);
}

TEST_F(Region, DeregistrationKeepsTheSessionIdAndStartsNoThread) {
    gSessionId = 1234;
    comm.fRegionIDs = {7};
    comm.RegisterRegion("", true);
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    EXPECT_EQ(LastRaw(), RequestHeader(0x4500).i32(1234).i32(1).i32(7).frame());
    EXPECT_EQ(gSessionId.load(), 1234);
}

TEST_F(Region, NotificationSetsTheFlagKeepAliveDoesNot) {
    comm.fRegionIDs = {7};
    comm.RegisterRegion("", false);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    server.PushRegionRaw(TBytes().i32(4).b);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(comm.fbAlarm.load());
    server.NotifyRegion(7);
    EXPECT_TRUE(Eventually([&] { return comm.fbAlarm.load(); }));
}

TEST_F(Region, LossRegistersAgainWithIdenticalBytes) {
    comm.fRegionIDs = {3, 4};
    comm.RegisterRegion("", false);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    server.DropRegionConnections();
    ASSERT_TRUE(Eventually([&] { return Registrations().size() >= 2; }));
    const auto regs = Registrations();
    EXPECT_EQ(regs[0].raw, regs[1].raw);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    server.NotifyRegion(4);
    EXPECT_TRUE(Eventually([&] { return comm.fbAlarm.load(); }));
}

TEST_F(Region, NoReplyToTheRegistrationIsRetried) {
    test::TFaults faults;
    faults.closeWithoutReply = true;
    server.SetFaults(faults);
    comm.fRegionIDs = {3};
    comm.RegisterRegion("", false);
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    server.SetFaults({});
    EXPECT_TRUE(server.WaitForRegionConnections(1, 60s));
}

// The login waits for the registration's reply: a server that sends it a byte at a time,
// each well within the silence time, is not waited for past the reply time-out, and the
// region thread then registers again by itself.
TEST_F(Region, ATrickledReplyEndsByTheReplyTimeOut) {
    // 4 KiB at a byte per 20 ms: over a minute, while the reply time-out is 300 ms.
    server.SetReply(0x4500, Reply().i32(0).raw(std::string(4000, 'z')).frame());
    server.SetPacing(test::TrickleReplies({0x4500}, 1, 20ms));
    comm.fNet.replyTimeoutMs = 300;
    std::atomic<bool> cancel{false};  // a hang found must not hang the test too
    comm.fNet.cancel = &cancel;
    comm.fRegionIDs = {3};
    auto registered = std::async(std::launch::async, [&] { comm.RegisterRegion("", false); });
    const bool ends = registered.wait_for(60s) == std::future_status::ready;
    cancel = !ends;
    ASSERT_TRUE(ends) << "the registration waited for the whole trickle";
    comm.fNet.cancel = nullptr;
    EXPECT_TRUE(Eventually([&] { return Registrations().size() >= 2; }));
}

// While every attempt fails, attempts come at once, then after 100, 200, 400, 800 ms...
TEST_F(Region, ReregistrationAttemptsBackOff) {
    comm.fRegionIDs = {3};
    comm.RegisterRegion("", false);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    test::TFaults faults;
    faults.closeWithoutReply = true;
    server.SetFaults(faults);
    const auto start = Clock::now();
    server.DropRegionConnections();
    const auto times = AttemptTimes(server, start, 0x4500, 6, 60s);
    ASSERT_EQ(times.size(), 6u);
    ExpectBackoff({times.begin() + 1, times.end()});
}

// Silence (no keep-alives) renews a registration too, but not in a tight loop: each
// renewal waits for the silence time after the one before.
TEST_F(Region, SilenceAndBadFramesRegisterAgainWithoutHammering) {
    comm.fSilenceMs = 300;
    comm.fRegionIDs = {3};
    comm.RegisterRegion("", false);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    const auto start = Clock::now();
    server.PushRegionRaw(TBytes().i32(2).b);  // a length no frame can have
    const auto times = AttemptTimes(server, start, 0x4500, 5, 60s);
    ASSERT_EQ(times.size(), 5u);
    // The first is the one at the start; the bad frame's renewal comes after it.
    for (size_t i = 2; i < times.size(); ++i)
        EXPECT_GE(times[i], static_cast<long long>(i - 1) * comm.fSilenceMs - 1) << "renewal " << i;
}

TEST_F(Region, NotificationRightBehindTheReplyCounts) {
    server.SetHandler(0x4500, [](const test::TRecordedRequest&) {
        auto reply = Reply().i32(0).frame();
        const auto note = TBytes().i32(8).i32(1).b;
        reply.insert(reply.end(), note.begin(), note.end());
        return reply;
    });
    comm.fRegionIDs = {3};
    comm.RegisterRegion("", false);
    EXPECT_TRUE(Eventually([&] { return comm.fbAlarm.load(); }));
}

TEST_F(Region, DestroyingTheClientStopsTheThreadQuickly) {
    auto client = std::make_unique<TKRVComm>();
    client->fReconnect = TBackoffTimes{60s, 60s, 60s};
    client->fRegionIDs = {3};
    client->RegisterRegion("", false);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    server.Stop();  // the thread now waits a minute to retry against a closed port
    std::this_thread::sleep_for(150ms);
    const auto start = Clock::now();
    client.reset();
    EXPECT_LT(Clock::now() - start, 10s);
}

}  // namespace
}  // namespace krv
