// Framing, fault injection, scripted replies and shutdown of the server double.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RawClient.h"
#include "TestServer.h"

namespace krv::test {
namespace {

using namespace std::chrono_literals;

// Command number that the fault, stall and trickle tests give a scripted reply through SetReply,
// so each request of it is answered with kCannedReply or the scripted bytes.
constexpr uint32_t kScripted = 0x1234;

// length 16, "KR00", status 7, one more word
const std::vector<uint8_t> kCannedReply = {16, 0, 0, 0, 'K',  'R',  '0',  '0',
                                           7,  0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA};

// Each test gets its own freshly started server; a fatal failure of Start in SetUp stops gtest
// from running the test body.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    TTestServer server;
};

TEST_F(ServerTest, ServesSeveralRequestsOnOneConnectionAndRecordsTheirHeaders) {
    TRawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    // The four texts land in the customer, project, user and password fields of the recorded
    // request, and Int32(42) becomes the body, sent little-endian as {42, 0, 0, 0}.
    ASSERT_TRUE(
        client.Send(TRawRequest(0x7777, "ABCDE", "P1", "operator", "pw").Int32(42).Frame()));
    auto first = client.Reply();
    ASSERT_TRUE(first);
    // Twelve-byte reply: length word 12, the "KR00" magic and a zero status word.
    EXPECT_EQ(*first, (std::vector<uint8_t>{12, 0, 0, 0, 'K', 'R', '0', '0', 0, 0, 0, 0}));

    ASSERT_TRUE(client.Send(TRawRequest(0x5100).Frame()));
    auto second = client.Reply();
    ASSERT_TRUE(second);
    EXPECT_EQ(ReadI32(*second, 12), 0);  // no catalogue rows

    // The table query has no project text even when its count byte is set.
    ASSERT_TRUE(client.Send(TRawRequest(0x5000)
                                .Byte(2)
                                .Byte(9)
                                .Byte(1)
                                .Byte(3)
                                .Padded("C1")
                                .Padded("u")
                                .Padded("pwd")
                                .Frame()));
    // Only checks that a reply arrived; this request is here for what the server records from it.
    ASSERT_TRUE(client.Reply());

    // All three requests went over the single connection opened above, so the server must have
    // counted exactly one.
    EXPECT_EQ(server.ConnectionCount(), 1u);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].command, 0x7777u);
    EXPECT_EQ(requests[0].magic, "KR00");
    EXPECT_EQ(requests[0].customer, "ABCDE");
    EXPECT_EQ(requests[0].project, "P1");
    EXPECT_EQ(requests[0].user, "operator");
    EXPECT_EQ(requests[0].password, "pw");
    EXPECT_EQ(requests[0].body, (std::vector<uint8_t>{42, 0, 0, 0}));
    // raw is the whole frame as received, 44 bytes here, not only the four body bytes.
    EXPECT_EQ(requests[0].raw.size(), 12u + 4 + 8 + 4 + 8 + 4 + 4);
    EXPECT_EQ(requests[1].command, 0x5100u);
    // A request built from a command alone carries no text fields, so they are recorded empty.
    EXPECT_TRUE(requests[1].customer.empty());
    EXPECT_TRUE(requests[1].body.empty());
    EXPECT_EQ(requests[2].customer, "C1");
    EXPECT_EQ(requests[2].project, "");
    EXPECT_EQ(requests[2].user, "u");
    EXPECT_EQ(requests[2].password, "pwd");
}

// Parameterised by the value written over the frame's length word.
class BadLengthTest : public ServerTest, public ::testing::WithParamInterface<int32_t> {};

// For each length, the server must close the connection and record nothing from the frame.
TEST_P(BadLengthTest, ClosesTheConnectionWithoutReading) {
    std::vector<uint8_t> frame = TRawRequest(0x9001, "", "", "", "").Frame();
    // The cast keeps the two's-complement bits, and the loop writes them little-endian: 11 gives
    // {11, 0, 0, 0} and -12 gives {0xF4, 0xFF, 0xFF, 0xFF}.
    const auto v = static_cast<uint32_t>(GetParam());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(v >> (8 * i));
    TRawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    ASSERT_TRUE(client.Send(frame));
    EXPECT_TRUE(client.ClosedByServer());
    EXPECT_EQ(server.RequestCount(), 0u);
}

// Zero, 11, a negative length and 64 MiB + 1 (67108865).
INSTANTIATE_TEST_SUITE_P(Lengths, BadLengthTest,
                         ::testing::Values(0, 11, -12, 64 * 1024 * 1024 + 1));

struct TFaultCase {
    const char* name;
    TFaults faults;
    std::vector<uint8_t> expected;  // what the client receives for one request
    bool closes;                    // the server closes the connection after it
};

// Lets gtest show a case by its name in failure output instead of dumping its bytes.
void PrintTo(const TFaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Returns a copy with patch written at at, growing the vector with zeros when the patch reaches
// past the end: With(r, 16, {'X'}) appends one byte to the 16-byte reply, while With(r, 0, {99, 0,
// 0, 0}) overwrites the length word in place.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> patch) {
    bytes.resize(std::max(bytes.size(), at + patch.size()));
    std::copy(patch.begin(), patch.end(), bytes.begin() + at);
    return bytes;
}

// Starts from a default TFaults and lets the lambda change only the fields it names, so a table
// entry can be built in one expression.
template <typename TSet>
TFaults MakeFaults(TSet set) {
    TFaults f;
    set(f);
    return f;
}

// Pieces must leave the bytes unchanged; Trailing adds "XY" after the frame; LengthOverride
// rewrites only the length word, so 16 bytes still arrive; the Close cases end the connection
// after the given byte count or before any byte.
std::vector<TFaultCase> FaultCases() {
    const auto& r = kCannedReply;
    return {
        {"Pieces", MakeFaults([](TFaults& f) { f.pieceSize = 3; }), r, false},
        {"Trailing", MakeFaults([](TFaults& f) { f.trailing = "XY"; }),
         With(r, r.size(), {'X', 'Y'}), false},
        {"CloseMidReply",
         MakeFaults([](TFaults& f) { f.closeAfterBytes = 6; }),
         {r.begin(), r.begin() + 6},
         true},
        {"CloseMidTrailing", MakeFaults([](TFaults& f) {
             f.trailing = "XY";
             // 17 is the 16-byte canned reply plus one of the two trailing bytes, so the client
             // sees the reply and 'X' and then the close.
             f.closeAfterBytes = 17;
         }),
         With(r, 16, {'X'}), true},
        {"LengthOverride", MakeFaults([](TFaults& f) { f.lengthOverride = 99; }),
         With(r, 0, {99, 0, 0, 0}), false},
        {"CloseWithoutReply", MakeFaults([](TFaults& f) { f.closeWithoutReply = true; }), {}, true},
    };
}

class FaultTest : public ServerTest, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(FaultTest, ShapesTheReply) {
    const TFaultCase& c = GetParam();
    server.SetReply(kScripted, kCannedReply);
    server.SetFaults(c.faults);
    TRawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    // Cases that keep the connection send a second request to show the fault shapes every reply
    // and leaves the connection usable; closing cases can send only one.
    for (int round = 0; round < (c.closes ? 1 : 2); ++round) {
        ASSERT_TRUE(client.Send(TRawRequest(kScripted).Frame()));
        // Reads exactly as many bytes as expected, so an empty expectation reads nothing.
        EXPECT_EQ(client.Read(c.expected.size()), c.expected) << "round " << round;
    }
    if (c.closes) {
        EXPECT_TRUE(client.ClosedByServer());
    }
    // The server must have recorded one request per round, including the one whose reply was cut
    // or never sent.
    EXPECT_TRUE(server.WaitForRequests(c.closes ? 1 : 2, 60s));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerTest, TrailingBytesArriveWithTheLastPiece) {
    server.SetReply(kScripted, kCannedReply);
    server.SetFaults(MakeFaults([](TFaults& f) {
        f.pieceSize = 1;
        f.trailing = "XY";
    }));
    TRawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    ASSERT_TRUE(client.Send(TRawRequest(kScripted).Frame()));
    // Reply() stops as soon as the frame is complete: the tail must already be there.
    EXPECT_EQ(client.Reply(), With(kCannedReply, 16, {'X', 'Y'}));
}

TEST_F(ServerTest, StallReadsButNeverRepliesAndStopReturnsPromptly) {
    server.SetFaults(MakeFaults([](TFaults& f) { f.stall = true; }));
    TRawClient stalled;
    ASSERT_TRUE(stalled.Connect(server.Port()));
    // Two requests are sent so that a stall holds for every request on the connection, not just
    // the first.
    ASSERT_TRUE(stalled.Send(TRawRequest(0x9001, "", "", "", "").Counted("").Frame()));
    ASSERT_TRUE(stalled.Send(TRawRequest(0x9001, "", "", "", "").Counted("docs").Frame()));
    ASSERT_TRUE(server.WaitForRequests(2, 60s));
    // Both requests were recorded, yet not one byte comes back within 100 ms.
    EXPECT_TRUE(stalled.Read(1, 100ms).empty());

    // A second client stuck mid-reply in slow pieces must not hold Stop up either.
    server.SetFaults(MakeFaults([](TFaults& f) { f.pieceSize = 1; }));
    // A 100000-byte reply sent one byte per piece keeps this connection busy far beyond the bound
    // checked below.
    server.SetReply(kScripted, std::vector<uint8_t>(100000, 0));
    TRawClient slow;
    ASSERT_TRUE(slow.Connect(server.Port()));
    ASSERT_TRUE(slow.Send(TRawRequest(kScripted).Frame()));
    // Three counts the stalled client's two requests plus this one.
    ASSERT_TRUE(server.WaitForRequests(3, 60s));

    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // not the 200 s of the pieces
    // Stop must also have closed the stalled connection.
    EXPECT_TRUE(stalled.ClosedByServer(60s));
}

TEST_F(ServerTest, ScriptsOverrideBuiltInCommandsUntilCleared) {
    server.SetReply(0x9001, kCannedReply);
    // The handler builds its reply from the request: 8 header bytes plus the 4-byte body give 12,
    // stored only in the lowest length byte.
    server.SetHandler(0x9002, [](const TRecordedRequest& req) {
        std::vector<uint8_t> echo = {0, 0, 0, 0, 'K', 'R', '0', '0'};
        echo.insert(echo.end(), req.body.begin(), req.body.end());
        echo[0] = static_cast<uint8_t>(echo.size());
        return echo;
    });
    EXPECT_EQ(Exchange(server.Port(), TRawRequest(0x9001, "", "", "", "").Counted("x").Frame()),
              kCannedReply);
    auto echoed = Exchange(server.Port(), TRawRequest(0x9002, "", "", "", "").Int32(5).Frame());
    ASSERT_TRUE(echoed);
    // Offset 8 is the first word after the length and magic, the echoed body value.
    EXPECT_EQ(ReadI32(*echoed, 8), 5);

    // Drops both the fixed reply and the handler, so 0x9001 falls back to its built-in behaviour.
    server.ClearScripts();
    auto builtIn =
        Exchange(server.Port(), TRawRequest(0x9001, "", "", "", "").Counted("x").Frame());
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(ReadI32(*builtIn, 8), -1);  // no such folder
}

TEST_F(ServerTest, SessionHandlerKeepsTheConnectionForPushedFrames) {
    server.SetSessionHandler(0x6000, [](const TRecordedRequest&) {
        TReply reply;
        // An 8-byte frame: length word 8 and one zero word.
        reply.frame = {8, 0, 0, 0, 0, 0, 0, 0};
        // Runs on the connection after the frame is sent and sends a 4-byte keep-alive every 5 ms;
        // the loop ends only when Wait or Send returns false.
        reply.takeOver = [](TPushChannel& channel) {
            const std::vector<uint8_t> keepAlive = {4, 0, 0, 0};
            while (channel.Wait(5ms) && channel.Send(keepAlive)) {
            }
        };
        return reply;
    });
    TRawClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    ASSERT_TRUE(client.Send(TRawRequest(0x6000).Frame()));
    // The first 8 bytes are the session reply, whose length word is 8.
    EXPECT_EQ(ReadI32(client.Read(8), 0), 8);
    // The next 8 bytes are two keep-alive frames pushed by the session.
    EXPECT_EQ(client.Read(8), (std::vector<uint8_t>{4, 0, 0, 0, 4, 0, 0, 0}));

    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // not held by the session
}

}  // namespace
}  // namespace krv::test
