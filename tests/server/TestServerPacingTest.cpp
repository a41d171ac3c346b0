// Held and trickled replies of the server double, and their control lines.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ControlCommands.h"
#include "RawClient.h"
#include "TestServer.h"

namespace krv::test {
namespace {

using namespace std::chrono_literals;

// One write of the integer 1 to "K".
std::vector<uint8_t> WriteRequest() {
    return TRawRequest(0x7000, "C1", "P1", "u", "p")
        .Int32(1)
        .Byte(1)
        .Byte(254)
        .PadFour()
        .Padded("K")
        .Int32(1)
        .Frame();
}

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    // Until n requests are held.
    bool WaitHeld(size_t n) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (server.HeldCount() != n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return server.HeldCount() == n;
    }
    TTestServer server;
};

// A held request is received at once, but carried out and answered only when released, as
// by a server process that was paused; requests of other commands go on meanwhile.
TEST_F(PacingTest, AHeldRequestIsCarriedOutWhenReleased) {
    server.SetPacing(HoldRequests({0x7000}, 1h));
    TRawClient held;
    ASSERT_TRUE(held.Connect(server.Port()));
    ASSERT_TRUE(held.Send(WriteRequest()));
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    ASSERT_TRUE(WaitHeld(1));
    EXPECT_TRUE(held.Read(1, 100ms).empty());
    EXPECT_TRUE(server.Writes().empty());
    EXPECT_TRUE(Exchange(server.Port(), TRawRequest(0x9001, "", "", "", "").Counted("").Frame()));

    server.ReleaseHeld();
    const auto reply = held.Reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReadI32(*reply, 8), 0);
    ASSERT_EQ(server.Writes().size(), 1u);
    EXPECT_EQ(server.Writes()[0].key, "K");
    // Later requests are held again.
    ASSERT_TRUE(held.Send(WriteRequest()));
    EXPECT_TRUE(held.Read(1, 100ms).empty());
}

TEST_F(PacingTest, AHoldEndsByItselfAndStopEndsItAtOnce) {
    server.SetPacing(HoldRequests({}, 50ms));
    EXPECT_TRUE(Exchange(server.Port(), WriteRequest()));
    EXPECT_EQ(server.Writes().size(), 1u);

    server.SetPacing(HoldRequests({}, 1h));
    TRawClient held;
    ASSERT_TRUE(held.Connect(server.Port()));
    ASSERT_TRUE(held.Send(WriteRequest()));
    ASSERT_TRUE(server.WaitForRequests(2, 60s));
    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // not the hour
    EXPECT_TRUE(held.ClosedByServer(60s));
    EXPECT_EQ(server.Writes().size(), 1u);
}

// A trickled reply comes a byte per interval: byte i is sent no sooner than i intervals
// after the request (and seen no sooner than it is sent).
TEST_F(PacingTest, ATrickledReplyComesAByteAtATime) {
    server.SetPacing(TrickleReplies({0x7000}, 1, 200ms));
    TRawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Send(WriteRequest()));
    std::vector<uint8_t> reply;
    for (int i = 0; i < 12; ++i) {
        const std::vector<uint8_t> byte = client.Read(1, 60s);
        ASSERT_EQ(byte.size(), 1u) << "byte " << i;
        reply.push_back(byte[0]);
        EXPECT_GE(std::chrono::steady_clock::now() - start, i * 200ms) << "byte " << i;
    }
    EXPECT_EQ(ReadI32(reply, 0), 12);
    EXPECT_EQ(server.Writes().size(), 1u);
}

TEST_F(PacingTest, ControlLines) {
    EXPECT_EQ(RunControlLine(server, "hold 0x7000 65"), "hold 0x7000 65");
    EXPECT_EQ(server.HeldCount(), 0u);
    TRawClient held;
    ASSERT_TRUE(held.Connect(server.Port()));
    ASSERT_TRUE(held.Send(WriteRequest()));
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    ASSERT_TRUE(WaitHeld(1));
    EXPECT_EQ(RunControlLine(server, "release"), "released 1 requests");
    EXPECT_TRUE(held.Reply());
    EXPECT_EQ(RunControlLine(server, "trickle all 1000"), "trickle all 1000");
    EXPECT_EQ(RunControlLine(server, "pace off"), "pace off");
    EXPECT_TRUE(Exchange(server.Port(), WriteRequest()));
    for (const char* bad : {"hold", "hold 0x7000", "hold x 1", "hold all 0", "trickle all -1",
                            "release now", "pace on"}) {
        EXPECT_TRUE(RunControlLine(server, bad).starts_with("error:")) << bad;
    }
}

}  // namespace
}  // namespace krv::test
