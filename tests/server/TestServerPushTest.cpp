// Kept connections of the server double: live-value subscriptions and region
// registrations, checked byte by byte with the tests' own encoder.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <utility>

#include "ControlCommands.h"
#include "HistoryRecord.h"
#include "RawClient.h"
#include "ServerDataLoader.h"
#include "TestServer.h"

namespace krv::test {
namespace {

using namespace std::chrono_literals;

using TTags = std::vector<std::pair<int32_t, std::string>>;

// Builds a subscription request with command 0x6000. It holds the tag count, one length byte per
// key, the PadFour pad, then each index with its key through Padded. The server answers with these
// client-chosen indices, so they need not run 0..n-1.
std::vector<uint8_t> SubscribeRequest(const TTags& tags) {
    TRawRequest req(0x6000, "C1", "DEMO", "operator", "pass");
    req.Int32(static_cast<int32_t>(tags.size()));
    for (const auto& [index, key] : tags) req.Byte(static_cast<uint8_t>(key.size()));
    req.PadFour();
    for (const auto& [index, key] : tags) req.Int32(index).Padded(key);
    return req.Frame();
}

// index 0 is a key the server does not know
const TTags kTags = {
    {7, "[!TANK_LEVEL]"}, {3, "[!MODE]"}, {0, "[!NOPE]"}, {5, "[!OFF]"}, {9, "[!PUMP_1]"}};

// Each test gets a server whose live values cover an int32, a double, a text and a null. Together
// with the unknown [!NOPE] in kTags, the first frame therefore shows five different value codes.
class SubscriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Data().live = {{"[!PUMP_1]", int32_t{1}},
                              {"[!TANK_LEVEL]", 42.5},
                              {"[!MODE]", std::string("AUTO")},
                              {"[!OFF]", TValue{}}};
        // A failed start is a fatal failure in SetUp, and gtest then skips the test body.
        ASSERT_TRUE(server.Start());
    }

    // Connects, subscribes kTags and returns the first frame.
    std::optional<std::vector<uint8_t>> Subscribe(TRawClient& client) {
        // An empty result means connecting or sending failed. NextFrame's own empty result means
        // no whole frame arrived, and callers check both with ASSERT_TRUE alike.
        if (!client.Connect(server.Port()) || !client.Send(SubscribeRequest(kTags))) return {};
        return client.NextFrame();
    }

    TTestServer server;
};

// The expected 52 bytes add up as follows: 4 length + 4 count + 8 (five codes and three pad bytes)
// + 12 (index 7 and the double) + 8 (index 3 and AUTO) + 4 + 4 (indices 0 and 5, which carry no
// bytes) + 8 (index 9 and the int32). The length counts itself. The codes 253, 4, 250, 255 and 254
// follow kTags order: double, text length, no value, null, int32.
TEST_F(SubscriptionTest, FirstFrameCarriesEverySubscribedKeyWithTheClientsIndices) {
    TRawClient client;
    const auto first = Subscribe(client);
    // clang-format off
    const std::vector<uint8_t> expected = {
        52, 0, 0, 0, 5, 0, 0, 0,              // length, count (no magic)
        253, 4, 250, 255, 254, 0, 0, 0,       // codes, pad
        7, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x45, 0x40,  // 42.5
        3, 0, 0, 0, 'A', 'U', 'T', 'O',
        0, 0, 0, 0,                           // no value
        5, 0, 0, 0,                           // null
        9, 0, 0, 0, 1, 0, 0, 0};
    // clang-format on
    EXPECT_EQ(first, expected);
    // Waits up to 60 s for the server to count this connection as a subscriber before the exact
    // count is checked.
    EXPECT_TRUE(server.WaitForSubscribers(1, 60s));
    EXPECT_EQ(server.SubscriberCount(), 1u);
    // Only the subscription is recorded as a request; the first frame is its answer, not a further
    // request.
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].command, 0x6000u);
    EXPECT_EQ(server.Requests()[0].user, "operator");
}

TEST_F(SubscriptionTest, ChangesAndWritesArePushedWithTheSubscribersIndices) {
    TRawClient client;
    ASSERT_TRUE(Subscribe(client));
    ASSERT_TRUE(server.WaitForSubscribers(1, 60s));

    // The expected 20 bytes are: length 20, count 1, code 3 (the text's length) with three pad
    // bytes, index 3, then MAN padded to four bytes with a zero.
    server.SetLive("[!MODE]", std::string("MAN"));
    EXPECT_EQ(client.NextFrame(), (std::vector<uint8_t>{20, 0, 0, 0, 1, 0, 0,   0,   3,   0,
                                                        0,  0, 3, 0, 0, 0, 'M', 'A', 'N', 0}));

    // Not subscribed: no frame. Several keys at once: one frame, in subscription order.
    server.SetLive("[!ELSEWHERE]", int32_t{4});
    // PUMP_1 is given first, yet the frame lists TANK_LEVEL (index 7, code 253) before PUMP_1
    // (index 9, code 254). The 32 bytes are 4 + 4 + 4 (two codes and two pad bytes) + 12 + 8.
    server.SetLive({{"[!PUMP_1]", int32_t{2}}, {"[!TANK_LEVEL]", 1.5}});
    // clang-format off
    EXPECT_EQ(client.NextFrame(), (std::vector<uint8_t>{
        32, 0, 0, 0, 2, 0, 0, 0, 253, 254, 0, 0,
        7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
        9, 0, 0, 0, 2, 0, 0, 0}));
    // clang-format on

    // A write names the tag without brackets; it comes back under the subscribed key.
    const auto write = Exchange(server.Port(), TRawRequest(0x7000, "C1", "DEMO", "operator", "pass")
                                                   .Int32(1)
                                                   .Byte(6)
                                                   .Byte(254)
                                                   .PadFour()
                                                   .Padded("PUMP_1")
                                                   .Int32(0)
                                                   .Frame());
    // Exchange is given only the port, so the write travels over a connection other than client's,
    // and client's connection carries nothing but pushes.
    ASSERT_TRUE(write);
    EXPECT_EQ(ReadI32(*write, 8), 0);
    // The written 0 reaches the subscriber as index 9, code 254 and int32 0, because the
    // bracketless PUMP_1 was matched to the subscribed [!PUMP_1].
    EXPECT_EQ(client.NextFrame(), (std::vector<uint8_t>{20, 0, 0, 0, 1, 0, 0, 0, 254, 0,
                                                        0,  0, 9, 0, 0, 0, 0, 0, 0,   0}));
    // The recorded key is the one the request carried, without brackets.
    ASSERT_EQ(server.Writes().size(), 1u);
    EXPECT_EQ(server.Writes()[0].key, "PUMP_1");
}

// While silent, value changes and PushRaw send nothing to existing subscribers. A new subscription
// still gets its whole first frame, built from the values stored in the meantime.
TEST_F(SubscriptionTest, SilenceHoldsPushesButNotFirstFrames) {
    TRawClient quiet;
    ASSERT_TRUE(Subscribe(quiet));
    ASSERT_TRUE(server.WaitForSubscribers(1, 60s));
    server.SetSubscriptionSilent(true);
    server.SetLive("[!MODE]", std::string("MAN"));
    server.PushRaw({4, 0, 0, 0});
    EXPECT_FALSE(quiet.NextFrame(150ms));

    TRawClient late;
    const auto first = Subscribe(late);
    ASSERT_TRUE(first);
    // Byte 9 is the second code, after length (bytes 0-3), count (bytes 4-7) and the first code
    // (byte 8). It belongs to [!MODE] and equals its text length: 3 for MAN, not 4 for AUTO.
    EXPECT_EQ((*first)[9], 3);  // the stored "MAN"
    ASSERT_TRUE(server.WaitForSubscribers(2, 60s));

    // Raw bytes go out as they are, several frames in one send.
    server.SetSubscriptionSilent(false);
    // The bytes form three pieces: a 4-byte frame, an 8-byte frame and two bytes of a third. Read
    // counts raw bytes, so the partial piece can be compared as well.
    const std::vector<uint8_t> raw = {4, 0, 0, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0};
    server.PushRaw(raw);
    // quiet's next bytes are exactly raw, so what was pushed while silent is not sent later
    // either.
    EXPECT_EQ(quiet.Read(raw.size()), raw);
    EXPECT_EQ(late.Read(raw.size()), raw);
}

// A frame that never ends: its length, then a byte at a time, one short of it; nothing
// else is pushed into it, and its end closes the subscription.
TEST_F(SubscriptionTest, AnEndlessFrameNeverCompletes) {
    // From here on, pushes are trickle frames that declare 12 bytes and send one byte every 2 ms.
    server.SetSubscriptionTrickle(TTrickle{12, 2ms});
    TRawClient client;
    ASSERT_TRUE(Subscribe(client));  // the first frame is whole
    ASSERT_TRUE(server.WaitForSubscribers(1, 60s));
    server.SetLive("[!MODE]", std::string("MAN"));
    // Eleven bytes arrive, one short of the declared 12, which include the length field itself:
    // the int32 12, then seven zeros. The MODE change appears nowhere in them.
    EXPECT_EQ(client.Read(11), (std::vector<uint8_t>{12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(client.Read(1, 100ms).empty());
    // Turning the trickle off ends the unfinished frame by closing the connection rather than by
    // completing it.
    server.SetSubscriptionTrickle(std::nullopt);
    EXPECT_TRUE(client.ClosedByServer(60s));
}

TEST_F(SubscriptionTest, DropClosesEverySubscriptionAndCountsFollowTheClients) {
    TRawClient a, b;
    ASSERT_TRUE(Subscribe(a));
    ASSERT_TRUE(Subscribe(b));
    ASSERT_TRUE(server.WaitForSubscribers(2, 60s));
    server.SetLive("[!MODE]", std::string("LAST"));
    // The drop takes effect before the call returns, so the count is 0 without any wait.
    server.DropSubscribers();
    EXPECT_EQ(server.SubscriberCount(), 0u);
    server.SetLive("[!MODE]", std::string("GONE"));
    // What was pushed before the drop still arrives, nothing after it.
    auto last = a.NextFrame();
    ASSERT_TRUE(last);
    EXPECT_EQ(ReadText(*last, 16, 4), "LAST");
    // No GONE frame arrives within a second, because the drop stopped all pushes to a.
    EXPECT_FALSE(a.NextFrame(1s));
    EXPECT_TRUE(a.ClosedByServer(60s));
    EXPECT_TRUE(b.ClosedByServer(60s));

    TRawClient again;
    ASSERT_TRUE(Subscribe(again));
    EXPECT_TRUE(server.WaitForSubscribers(1, 60s));
    again.Close();
    // A close from the client side is noticed as well: the server stops counting the connection
    // without any drop.
    EXPECT_TRUE(server.WaitForSubscribers(0, 60s));
    // The count includes a, b and again even though all three are closed, so it counts connections
    // made rather than connections open.
    EXPECT_EQ(server.ConnectionCount(), 3u);
}

// With stall set, the request is still received and recorded, but no first frame is sent and the
// connection is never counted as a subscriber.
TEST_F(SubscriptionTest, StalledServerNeverSendsTheFirstFrame) {
    TFaults stall;
    stall.stall = true;
    server.SetFaults(stall);
    TRawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    ASSERT_TRUE(client.Send(SubscribeRequest(kTags)));
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    EXPECT_FALSE(client.NextFrame(150ms));
    EXPECT_EQ(server.SubscriberCount(), 0u);
}

class RegionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // Sends command 0x4500 with 77, the region count and the region numbers, and returns the first
    // reply frame, which is kRegistered on success.
    std::optional<std::vector<uint8_t>> Register(TRawClient& client,
                                                 const std::vector<int32_t>& regions) {
        TRawRequest req(0x4500, "C1", "DEMO", "operator", "pass");
        req.Int32(77).Int32(static_cast<int32_t>(regions.size()));
        for (int32_t r : regions) req.Int32(r);
        if (!client.Connect(server.Port()) || !client.Send(req.Frame())) return {};
        return client.NextFrame();
    }

    TTestServer server;
};

// The same bytes answer both registrations below, whatever regions were asked for.
const std::vector<uint8_t> kRegistered = {12, 0, 0, 0, 'K', 'R', '0', '0', 0, 0, 0, 0};

TEST_F(RegionTest, RegistrationGetsKeepAlivesAndTheNotificationsOfItsRegions) {
    // The keep-alive interval is read when a registration arrives. The first connection therefore
    // keeps 20 ms after the reset below, and five gets no keep-alives.
    server.Data().keepAliveMs = 20;
    TRawClient both;
    EXPECT_EQ(Register(both, {1, 2}), kRegistered);
    server.Data().keepAliveMs = 0;  // taken at registration
    TRawClient five;
    EXPECT_EQ(Register(five, {5}), kRegistered);
    ASSERT_TRUE(server.WaitForRegionConnections(2, 60s));
    // A keep-alive is a frame of 4 bytes holding only its own length.
    EXPECT_EQ(both.NextFrame(), (std::vector<uint8_t>{4, 0, 0, 0}));

    server.NotifyRegion(2);
    server.NotifyRegion(5);
    // Keep-alives can arrive before the notification, so the loop skips frames of 4 bytes.
    auto frame = both.NextFrame();
    while (frame && frame->size() == 4) frame = both.NextFrame();
    // A notification is 16 bytes: the length, the bytes K R 0 0, the region as an int32 and an
    // int32 0. both is registered for regions 1 and 2, so it gets region 2; five gets only region
    // 5.
    EXPECT_EQ(frame,
              (std::vector<uint8_t>{16, 0, 0, 0, 'K', 'R', '0', '0', 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(five.NextFrame(),
              (std::vector<uint8_t>{16, 0, 0, 0, 'K', 'R', '0', '0', 5, 0, 0, 0, 0, 0, 0, 0}));
    // The bytes go out exactly as given: a declared length of 9 followed by a single byte. Read
    // counts bytes, so the partial frame can still be checked.
    server.PushRegionRaw({9, 0, 0, 0, 1});
    EXPECT_EQ(five.Read(5), (std::vector<uint8_t>{9, 0, 0, 0, 1}));
    EXPECT_TRUE(five.Read(1, 100ms).empty());  // no keep-alives with 0

    // As with DropSubscribers, the region count is 0 as soon as the call returns.
    server.DropRegionConnections();
    EXPECT_EQ(server.RegionConnectionCount(), 0u);
    EXPECT_TRUE(both.ClosedByServer(60s));
    EXPECT_TRUE(five.ClosedByServer(60s));
    EXPECT_EQ(server.Requests()[0].command, 0x4500u);
}

TEST(KeptConnectionTest, StopReturnsPromptlyWithKeptConnectionsOpen) {
    TTestServer server;
    ASSERT_TRUE(server.Start());
    TRawClient subscriber, region;
    ASSERT_TRUE(subscriber.Connect(server.Port()));
    ASSERT_TRUE(subscriber.Send(SubscribeRequest(kTags)));
    ASSERT_TRUE(region.Connect(server.Port()));
    // Empty client, database, user and password fields are enough here. The three ints are 1 in
    // place of Register's 77, a region count of 1, and region 1.
    ASSERT_TRUE(
        region.Send(TRawRequest(0x4500, "", "", "", "").Int32(1).Int32(1).Int32(1).Frame()));
    ASSERT_TRUE(server.WaitForSubscribers(1, 60s));
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    // More than the socket buffers hold: the subscription's thread blocks in send.
    for (int i = 0; i < 16; ++i) server.PushRaw(std::vector<uint8_t>(1 << 20, 0));

    const auto start = std::chrono::steady_clock::now();
    // Stop has to close both kept connections, including the one whose send is blocked, and return
    // within 10 s.
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // not the blocked send's forever
    EXPECT_TRUE(subscriber.ClosedByServer(60s));
    EXPECT_TRUE(region.ClosedByServer(60s));
}

// ---- control lines and simulation of krv-testserver

TEST(ControlLineTest, DrivesValuesNotificationsSilenceAndDrops) {
    TTestServer server;
    ASSERT_TRUE(server.Start());
    TRawClient region;
    ASSERT_TRUE(region.Connect(server.Port()));
    ASSERT_TRUE(
        region.Send(TRawRequest(0x4500, "", "", "", "").Int32(1).Int32(1).Int32(3).Frame()));
    // Reading the registration reply first means the next frame read on this connection is the
    // notification.
    ASSERT_TRUE(region.NextFrame());
    TRawClient subscriber;
    ASSERT_TRUE(subscriber.Connect(server.Port()));
    ASSERT_TRUE(subscriber.Send(SubscribeRequest({{4, "[!MODE]"}})));
    ASSERT_TRUE(subscriber.NextFrame());
    ASSERT_TRUE(server.WaitForSubscribers(1, 60s));
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));

    // The text after the type letter s runs to the end of the line: the inner blank is kept and
    // the trailing blank dropped, giving HAND ON. The reply names the key that was set.
    EXPECT_EQ(RunControlLine(server, "set [!MODE] s HAND ON "), "set [!MODE]");
    EXPECT_EQ(server.Data().live.at("[!MODE]"), TValue{std::string("HAND ON")});
    auto pushed = subscriber.NextFrame();
    ASSERT_TRUE(pushed);
    // For a one-tag subscription, the text starts at offset 16, after the length, the count, one
    // code with its pad, and index 4.
    EXPECT_EQ(ReadText(*pushed, 16, 7), "HAND ON");

    RunControlLine(server, "notify 3");
    // The region number sits at offset 8 of the notification frame, after the length and the bytes
    // K R 0 0.
    EXPECT_EQ(ReadI32(region.NextFrame().value_or(std::vector<uint8_t>{}), 8), 3);

    RunControlLine(server, "silent on");
    RunControlLine(server, "set [!MODE] n");
    // No frame arrives within 100 ms, because silent on holds back the push for the "set [!MODE]
    // n" change.
    EXPECT_FALSE(subscriber.NextFrame(100ms));
    RunControlLine(server, "silent off");
    RunControlLine(server, "drop");
    EXPECT_TRUE(subscriber.ClosedByServer(60s));
    RunControlLine(server, "drop regions");
    EXPECT_TRUE(region.ClosedByServer(60s));

    // A line of blanks followed by a comment gives an empty reply, not an error.
    EXPECT_EQ(RunControlLine(server, "  # comment"), "");
    // The bad lines are: a fraction after i, q as the type letter, set alone, notify with a
    // non-number or with two numbers, silent maybe, drop all, and the word jump.
    for (const char* bad : {"set [!X] i 1.5", "set [!X] q 1", "set", "notify x", "notify 1 2",
                            "silent maybe", "drop all", "jump"}) {
        EXPECT_TRUE(RunControlLine(server, bad).starts_with("error:")) << bad;
    }
}

TEST(ControlLineTest, EndlessFrameOnAndOff) {
    TTestServer server;
    ASSERT_TRUE(server.Start());
    // endless on takes the declared length and the milliseconds between bytes, and its reply
    // echoes both.
    EXPECT_EQ(RunControlLine(server, "endless on 9 1"), "endless on: length 9, a byte every 1 ms");
    TRawClient subscriber;
    ASSERT_TRUE(subscriber.Connect(server.Port()));
    ASSERT_TRUE(subscriber.Send(SubscribeRequest({{4, "[!MODE]"}})));
    ASSERT_TRUE(subscriber.NextFrame());
    // Eight of the nine declared bytes arrive: 9 as an int32 and four zeros, one byte short of the
    // end.
    EXPECT_EQ(subscriber.Read(8), (std::vector<uint8_t>{9, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(RunControlLine(server, "endless off"), "endless off");
    EXPECT_TRUE(subscriber.ClosedByServer(60s));
    EXPECT_TRUE(RunControlLine(server, "endless on").starts_with("endless on: length 16777216"));
    // The refused lines are: endless alone, an unknown word, a non-number, a zero interval, an
    // extra number, and a word after off.
    for (const char* bad : {"endless", "endless maybe", "endless on x", "endless on 8 0",
                            "endless on 8 5 1", "endless off now"}) {
        EXPECT_TRUE(RunControlLine(server, bad).starts_with("error:")) << bad;
    }
}

// d and i change at every tick while s and n do not, so each step returns exactly two values.
TEST(SimulationTest, MovesNumbersAroundWhereTheyAreAndLeavesTheRest) {
    std::map<std::string, TValue> live = {
        {"d", 42.5}, {"i", int32_t{1}}, {"s", std::string("AUTO")}, {"n", TValue{}}};
    std::vector<double> doubles;
    std::vector<int32_t> ints;
    for (int64_t tick = 0; tick < 60; ++tick) {
        auto next = SimulationStep(live, tick);
        ASSERT_EQ(next.size(), 2u);
        // Each step is applied to live before the next one runs, so the steps build one curve from
        // the start values.
        for (auto& [key, value] : next) live[key] = value;
        doubles.push_back(std::get<double>(live["d"]));
        ints.push_back(std::get<int32_t>(live["i"]));
    }
    EXPECT_NE(doubles[0], 42.5);
    EXPECT_NE(doubles[0], doubles[1]);
    EXPECT_NEAR(doubles.back(), 42.5, 1e-9);  // one period
    // i ramps from its start of 1 up to 10, wraps back to 1 at tick 9 and goes on, giving a period
    // of 10 ticks.
    EXPECT_EQ(std::vector<int32_t>(ints.begin(), ints.begin() + 11),
              (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
    EXPECT_EQ(live["s"], TValue{std::string("AUTO")});
}

TEST(SimulationTest, ValuesAtFollowTheStepsAndRunBackwards) {
    // The recorded past must join the live curve: what the steps give from the start values
    // at tick t is the closed form at t, and before the start the curves go on backwards.
    const std::map<std::string, TValue> start = {
        {"a", 5.0}, {"b", 3.0}, {"i", int32_t{1}}, {"s", std::string("AUTO")}, {"[!M.CMD]", 2.0}};
    std::map<std::string, TValue> live = start;
    for (int64_t tick = 0; tick < 150; ++tick) {
        for (auto& [key, value] : SimulationStep(live, tick)) live[key] = value;
        // After steps 0..tick, live holds the state tick + 1 steps from the start, so the closed
        // form is asked for at tick + 1.
        const auto at = SimulatedValuesAt(start, tick + 1);
        ASSERT_EQ(at.size(), 3u) << "texts and commands are not recorded";
        EXPECT_NEAR(std::get<double>(at.at("a")), std::get<double>(live["a"]), 1e-9) << tick;
        EXPECT_NEAR(std::get<double>(at.at("b")), std::get<double>(live["b"]), 1e-9) << tick;
        EXPECT_EQ(at.at("i"), live["i"]) << tick;
    }
    struct Case {
        int64_t tick;
        int32_t ramp;
    };
    // The ramp run backwards with its period of 10: tick -1 gives 10, -9 gives 2 and -10 gives 1
    // again. Tick -3601 is -1 minus 360 periods, so it gives 10.
    for (const Case c : {Case{0, 1}, Case{-1, 10}, Case{-9, 2}, Case{-10, 1}, Case{-3601, 10}}) {
        EXPECT_EQ(SimulatedValuesAt(start, c.tick).at("i"), TValue{c.ramp}) << c.tick;
    }
    // a returns to its start value one 60-tick period back. A quarter period back, at tick -15, it
    // lies more than 2.4 below that start value.
    EXPECT_NEAR(std::get<double>(SimulatedValuesAt(start, -60).at("a")), 5.0, 1e-9);
    EXPECT_LT(std::get<double>(SimulatedValuesAt(start, -15).at("a")), 5.0 - 2.4);
}

TEST(SimulationTest, TheRecordedPastReplacesSamplesOfItsSpan) {
    // Samples of a data file in the span would cut into the curve as spikes on a trend.
    TServerData data;
    data.live = {{"[!A]", 5.0}, {"[!I]", int32_t{1}}, {"[!S]", std::string("x")}};
    data.history["A"] = {{900, 99.0}, {1950, 99.0}, {2000, 99.0}};
    data.history["B"] = {{1950, 7.0}};  // not moved: stays
    // With now at 2000 and a span of 100, the curve covers the seconds 1900..2000, which is 101
    // samples.
    RecordSimulatedPast(data, 2000, 100);
    const auto& a = data.history.at("A");
    ASSERT_EQ(a.size(), 102u);  // the older sample and 101 seconds of the curve
    EXPECT_EQ(a.front().time, 900);
    for (size_t k = 1; k < a.size(); ++k) {
        // k = 1 gives time 1900 and k = 101 gives time 2000, one sample per second.
        EXPECT_EQ(a[k].time, 1899 + static_cast<int64_t>(k));
        EXPECT_NEAR(std::get<double>(a[k].value), 5.0, 2.5 + 1e-9);
    }
    EXPECT_EQ(a.back().value, TValue{5.0});  // now: the live value itself
    EXPECT_EQ(data.history.at("I").size(), 101u);
    EXPECT_EQ(data.history.at("B").size(), 1u);
    EXPECT_FALSE(data.history.contains("S"));
}

TEST(SimulationTest, AStoppedPumpDeliversNoFlowInTheRecordedHistory) {
    // The demo's screens show a stopped pump at 0.0 m3/h: its recorded flow must agree, in
    // the hour recorded before the start and in every second of the simulation.
    TServerData data = LoadServerData(KRV_TESTSERVER_DEMO_DATA);
    ASSERT_EQ(data.flowRules.size(), 2u);
    const int64_t now = 1'700'000'000;
    // The hour before now is recorded first. The 120 steps below are then recorded at now + 1
    // through now + 120, so flow and state samples share their times.
    RecordSimulatedPast(data, now, 3600);
    for (int64_t tick = 0; tick < 120; ++tick) {  // as krv-testserver --simulate does
        const auto next = SimulationStep(data.live, tick);
        for (const auto& [key, value] : next) data.live[key] = value;
        RecordHistory(data, next, now + 1 + tick);
    }
    struct Pump {
        const char* flow;
        const char* state;
        bool (*runs)(int32_t);
    };
    for (const Pump& p : {Pump{"PUMP_1.FLOW", "PUMP_1", [](int32_t s) { return s <= 5; }},
                          Pump{"PUMP_2.FLOW", "PUMP_2", [](int32_t s) { return s > 5; }}}) {
        std::map<int64_t, int32_t> states;
        for (const THistPoint& h : data.history.at(p.state))
            states[h.time] = std::get<int32_t>(h.value);
        size_t stopped = 0, running = 0;
        for (const THistPoint& h : data.history.at(p.flow)) {
            if (h.time < now - 3600) continue;  // the data file's own samples
            // Every flow sample needs a state sample at the same second; otherwise there is no
            // state to check the flow against.
            ASSERT_TRUE(states.contains(h.time)) << p.flow << " at " << h.time;
            const double flow = std::get<double>(h.value);
            if (p.runs(states[h.time])) {
                EXPECT_GT(flow, 0.0) << p.flow << " at " << h.time;
                ++running;
            } else {
                EXPECT_EQ(flow, 0.0) << p.flow << " at " << h.time;
                ++stopped;
            }
        }
        // Both conditions must hold more than 1000 times out of the 3601 + 120 samples, so both
        // cases really occur.
        EXPECT_GT(stopped, 1000u) << p.flow;
        EXPECT_GT(running, 1000u) << p.flow;
    }

    // A pump whose state is not a number (or unknown) is not known to stand still.
    TServerData unknown;
    unknown.flowRules = {TFlowRule{"[!F]", "[!S]", 1, 5}};
    // Traced through the four calls: the text state RUN leaves 3.0 as it is; a batch without a
    // state leaves 4.0; state 9 in the batch turns 5.0 into 0.0; and with no state in the batch,
    // the live state 2 leaves 6.0 as it is.
    RecordHistory(unknown, {{"[!F]", 3.0}, {"[!S]", std::string("RUN")}}, 10);
    RecordHistory(unknown, {{"[!F]", 4.0}}, 11);
    RecordHistory(unknown, {{"[!F]", 5.0}, {"[!S]", int32_t{9}}}, 12);
    unknown.live["[!S]"] = int32_t{2};
    RecordHistory(unknown, {{"[!F]", 6.0}}, 13);  // the state from the live values
    const auto& f = unknown.history.at("F");
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].value, TValue{3.0});
    EXPECT_EQ(f[1].value, TValue{4.0});
    EXPECT_EQ(f[2].value, TValue{0.0});
    EXPECT_EQ(f[3].value, TValue{6.0});
}

TEST(SimulationTest, OldAlarmsMoveToTheRecentPastWithTheirSpacing) {
    TServerData data;
    TAlarm a;
    a.occurred = 1000;
    a.recovered = 1600;
    a.comments = {TAlarmComment{1, 1100, "op", "seen", {}}};
    TAlarm b;
    b.occurred = 4000;  // the newest, still active
    data.alarms = {a, b};
    // Traced with a shift to 600 s before now: b, the newest alarm, moves to now - 600. a keeps
    // its 3000 s lead before b (4000 - 1000), its 600 s to recovery, and its comment 100 s after
    // it occurred. b's recovered value of 0 stays 0.
    ShiftAlarmsBefore(data, 1'700'000'000, 600);
    EXPECT_EQ(data.alarms[1].occurred, 1'700'000'000u - 600);
    EXPECT_EQ(data.alarms[1].recovered, 0u);
    EXPECT_EQ(data.alarms[0].occurred, 1'700'000'000u - 600 - 3000);
    EXPECT_EQ(data.alarms[0].recovered, data.alarms[0].occurred + 600);
    EXPECT_EQ(data.alarms[0].comments[0].time, int64_t{data.alarms[0].occurred} + 100);

    const TServerData recent = data;
    // Nothing moves once the newest alarm lies within the given span before now, and now - 600 is
    // within 3600 s.
    ShiftAlarmsBefore(data, 1'700'000'000, 3600);  // already within the hour: stays
    EXPECT_EQ(data.alarms[1].occurred, recent.alarms[1].occurred);
    TServerData none;
    ShiftAlarmsBefore(none, 1'700'000'000, 600);
    EXPECT_TRUE(none.alarms.empty());
}

TEST(SimulationTest, LeavesCommandsWhereTheyWerePut) {
    const std::map<std::string, TValue> live = {{"[!M.CMD]", 1.0}, {"[!N.CMD]", int32_t{3}}};
    // Neither the double nor the int32 command value is stepped, so the step returns nothing.
    EXPECT_TRUE(SimulationStep(live, 0).empty());
}

TEST(SimulationTest, DoublesMoveOutOfStep) {
    std::map<std::string, TValue> live = {{"a", 5.0}, {"b", 3.0}};
    bool apart = false;
    for (int64_t tick = 0; tick < 73; ++tick) {
        auto next = SimulationStep(live, tick);
        const double stepA = std::get<double>(next["a"]) - std::get<double>(live["a"]);
        const double stepB = std::get<double>(next["b"]) - std::get<double>(live["b"]);
        // apart becomes true at any tick where one value rises while the other does not.
        apart |= (stepA > 0) != (stepB > 0);
        live = next;
    }
    EXPECT_TRUE(apart) << "one rises while the other falls at some time";
    EXPECT_NEAR(std::get<double>(live["b"]), 3.0, 1e-9);  // its own period: 73 s
}

}  // namespace
}  // namespace krv::test
