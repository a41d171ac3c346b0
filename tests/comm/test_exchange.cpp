// One request, one reply: assembly, time-outs, connection failures.
#include <chrono>
#include <fstream>

#include "CommFixture.h"
#include "Wire.h"

namespace krv {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int32_t kEcho = 0x1234;  // a command with a scripted reply

// Builds a request with no body, just the kEcho header with the "KR00" magic, closed by
// FinishFrame.
TMemStream Request() {
    TMemStream req;
    TKRVComm::SetCmdHeader(req, kEcho, "KR00");
    TKRVComm::FinishFrame(req);
    return req;
}

std::string Text(const TMemStream& s) {
    return std::string(s.View());
}

// A reply that arrives one byte at a time must be joined into the whole frame, with the stream's
// position left at its end.
TEST_F(CommFixture, ReplyAssembledFromOneBytePieces) {
    const auto reply = Reply().i32(2).raw("0123456789").frame();
    server.SetReply(kEcho, reply);
    test::TFaults faults;
    faults.pieceSize = 1;
    server.SetFaults(faults);
    auto r = comm.SendRecv(Request(), nullptr, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(*r), std::string(reply.begin(), reply.end()));
    EXPECT_EQ(r->Position(), r->Size());
}

// Bytes that arrive after the frame are kept in the returned stream, after the reply.
TEST_F(CommFixture, BytesBehindTheReplyStayBehindIt) {
    const auto reply = Reply().i32(2).raw("0123456789").frame();
    server.SetReply(kEcho, reply);
    test::TFaults faults;
    faults.trailing = "TAIL";
    server.SetFaults(faults);
    auto r = comm.SendRecv(Request(), nullptr, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(Text(*r), std::string(reply.begin(), reply.end()) + "TAIL");
}

// A reply of only four bytes, whose length field is 2, counts as complete at those four bytes;
// SendRecv does not wait for more.
TEST_F(CommFixture, LengthBelowFourCompletesAtFourBytes) {
    server.SetReply(kEcho, TBytes().i32(2).b);
    auto r = comm.SendRecv(Request(), nullptr, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Size(), 4u);
}

// The connection closes after 50 of the reply's bytes, and the partial reply gives no result.
TEST_F(CommFixture, CloseMidReplyIsNoReply) {
    server.SetReply(kEcho, Reply().i32(2).raw(std::string(100, 'x')).frame());
    test::TFaults faults;
    faults.closeAfterBytes = 50;
    server.SetFaults(faults);
    EXPECT_FALSE(comm.SendRecv(Request(), nullptr, ""));
}

// The lower bound shows that the 300 ms reply time-out was waited out. The upper bound allows for
// a slow machine.
TEST_F(CommFixture, SilentServerTimesOut) {
    test::TFaults faults;
    faults.stall = true;
    server.SetFaults(faults);
    comm.fNet.replyTimeoutMs = 300;
    const auto start = steady_clock::now();
    EXPECT_FALSE(comm.SendRecv(Request(), nullptr, ""));
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(250));
    EXPECT_LT(took, milliseconds(30000));  // not the stalled server's forever
}

// A length of 0x7FFFFFFF must fail quickly, long before the ten-minute reply time-out, so the
// length is refused without waiting for a body.
TEST_F(CommFixture, OversizedLengthIsRefusedBeforeReading) {
    server.SetReply(kEcho, Reply().i32(2).frame());
    test::TFaults faults;
    faults.lengthOverride = 0x7FFFFFFF;
    server.SetFaults(faults);
    comm.fNet.replyTimeoutMs = 600000;
    const auto start = steady_clock::now();
    EXPECT_FALSE(comm.SendRecv(Request(), nullptr, ""));
    EXPECT_LT(steady_clock::now() - start, milliseconds(60000));  // not the reply's ten minutes
}

// Passing a socket keeps one connection across exchanges. A close without a reply then fails the
// exchange and invalidates the socket.
TEST_F(CommFixture, KeptConnectionServesSeveralExchanges) {
    TSocket kept;
    ASSERT_TRUE(comm.SendRecv(Request(), &kept, ""));
    ASSERT_TRUE(kept.Valid());
    ASSERT_TRUE(comm.SendRecv(Request(), &kept, ""));
    EXPECT_EQ(server.ConnectionCount(), 1u);

    test::TFaults faults;
    faults.closeWithoutReply = true;
    server.SetFaults(faults);
    EXPECT_FALSE(comm.SendRecv(Request(), &kept, ""));
    EXPECT_FALSE(kept.Valid());  // a failed exchange leaves no connection
}

// The texts are compared exactly, spelling included. fHost0 keeps the host that was tried even
// when the connection fails.
TEST_F(CommFixture, ConnectionFailureTexts) {
    // no host anywhere: no argument, no login server, no fallback file
    gServer.Clear();
    EXPECT_FALSE(comm.DoConnect("").Valid());
    EXPECT_EQ(gLastError.Get(), "Manager で設定して下さい");

    EXPECT_FALSE(comm.DoConnect("no-such-host.invalid").Valid());
    EXPECT_EQ(gLastError.Get(), "host \"no-such-host.invalid\" unkown");

    const int port = server.Port();
    server.Stop();
    SetServerPort(port);
    EXPECT_FALSE(comm.DoConnect("127.0.0.1").Valid());
    EXPECT_EQ(gLastError.Get(), "can not connect host \"127.0.0.1\" err=111");
    EXPECT_EQ(comm.fHost0, "127.0.0.1");

    // the next attempt starts with a clean text
    ASSERT_TRUE(server.Start(port));
    gServer.Set("127.0.0.1");
    EXPECT_TRUE(comm.DoConnect("").Valid());
    EXPECT_EQ(gLastError.Get(), "");
}

// With gServer empty, the host comes from Config.ini; the test expects Default_ITEM=2 to select
// the ITEM03SERVER entry.
TEST_F(CommFixture, FallbackServerComesFromTheConfigFile) {
    gServer.Clear();
    std::filesystem::create_directories(dir + "/config/ozt/Korvane");
    std::ofstream(dir + "/config/ozt/Korvane/Config.ini")
        << "[Config]\nDefault_ITEM=2\nITEM03SERVER=127.0.0.1\n";
    EXPECT_TRUE(comm.DoConnect("").Valid());
    EXPECT_EQ(comm.fHost0, "127.0.0.1");
}

TEST_F(CommFixture, CancelEndsAnExchangeAtOnce) {
    // Threads that stop a client set this flag; every wait must notice it quickly, not
    // after the ten minutes a stalled server would take.
    test::TFaults faults;
    faults.stall = true;
    server.SetFaults(faults);
    comm.fNet.replyTimeoutMs = 600000;
    // The flag is already set before the call, so SendRecv must give up at once despite the
    // stalled server and the ten-minute time-out.
    std::atomic<bool> cancel{true};
    comm.fNet.cancel = &cancel;
    const auto start = steady_clock::now();
    EXPECT_FALSE(comm.SendRecv(Request(), nullptr, ""));
    EXPECT_LT(steady_clock::now() - start, milliseconds(60000));
}

}  // namespace
}  // namespace krv
