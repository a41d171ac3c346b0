// Tag writes through the process's write sender: how a write ends against a server that
// answers, holds its reply, trickles it or cannot be reached; the order of writes; closing.
#include <future>

#include "CommFixture.h"
#include "TestWrites.h"

namespace krv {
namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Queues one write of the integer 1 to "K" on comm and hands it over.
bool WriteK(TKRVComm& comm, int value = 1) {
    TSVVal1 v;
    v.fTy = tyInt;
    v.fdbl = value;
    return comm.AddWrite("K", v) && comm.ExecWrite();
}

// Until the server holds n requests.
bool WaitHeld(const test::TTestServer& server, size_t n) {
    return Eventually([&] { return server.HeldCount() == n; });
}

enum class TPace { None, Held, Trickled };

struct WriteEndCase {
    const char* name;
    TPace pace;
    bool serverDown;
    bool noHost;
    int replyTimeoutMs;
    TWriteEnd end;
    std::string text;   // what the operator is told
    size_t carriedOut;  // writes the server carried out once it was let go on
};

void PrintTo(const WriteEndCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteEnds : public CommFixture, public ::testing::WithParamInterface<WriteEndCase> {};

// A write sent whole but not answered is never called failed: the server may still carry it
// out, and here it does once it goes on.
TEST_P(WriteEnds, AreReportedAsTheyHappened) {
    const WriteEndCase& c = GetParam();
    TNetLimits limits;
    limits.replyTimeoutMs = c.replyTimeoutMs;
    TTestWrites w(limits);
    // Held for good, or a 12-byte reply in 11 pauses of 200 ms.
    if (c.pace == TPace::Held)
        server.SetPacing(test::HoldRequests({0x7000}, std::chrono::hours(1)));
    if (c.pace == TPace::Trickled) server.SetPacing(test::TrickleReplies({0x7000}, 1, 200ms));
    if (c.serverDown) server.Stop();
    if (c.noHost) gServer.Clear();
    ASSERT_TRUE(WriteK(comm));
    ASSERT_TRUE(w.WaitIdle(30s));
    const auto reports = w.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].end, c.end);
    EXPECT_EQ(reports[0].targets, "K");
    EXPECT_EQ(WriteReportText(reports[0]), c.text);
    if (c.pace == TPace::Held) {
        ASSERT_TRUE(WaitHeld(server, 1));
    }
    server.ReleaseHeld();
    EXPECT_TRUE(Eventually([&] { return server.Writes().size() == c.carriedOut; }));
}

const std::string kNoReply = "No reply came to the write to K; it may still be carried out";

INSTANTIATE_TEST_SUITE_P(
    Servers, WriteEnds,
    ::testing::Values(
        WriteEndCase{"Answered", TPace::None, false, false, 10000, TWriteEnd::Answered, "", 1},
        WriteEndCase{"HeldReply", TPace::Held, false, false, 300, TWriteEnd::NoReply, kNoReply, 1},
        WriteEndCase{"TrickledReply", TPace::Trickled, false, false, 300, TWriteEnd::NoReply,
                     kNoReply, 1},
        WriteEndCase{"ServerDown",
                     {},
                     true,
                     false,
                     10000,
                     TWriteEnd::Failed,
                     "The value could not be written to K: can not connect host \"127.0.0.1\" "
                     "err=111",
                     0},
        WriteEndCase{"NoHost",
                     {},
                     false,
                     true,
                     10000,
                     TWriteEnd::Failed,
                     "The value could not be written to K: Manager で設定して下さい",
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two writes, 1 then 0, to a server that holds every write; the first is held already.
class HeldWrites : public CommFixture {
protected:
    void SetUp() override {
        CommFixture::SetUp();
        server.SetPacing(test::HoldRequests({0x7000}, std::chrono::hours(1)));
        ASSERT_TRUE(WriteK(comm, 1));
        ASSERT_TRUE(WriteK(comm, 0));
        ASSERT_TRUE(WaitHeld(server, 1));
    }
    static TNetLimits PatientLimits() {
        TNetLimits l;
        l.replyTimeoutMs = 60000;
        return l;
    }
    TTestWrites w{PatientLimits()};
};

// One write leaves after the other has ended, so the server carries them out in the order
// the operator made them, even when the first waits for its reply.
TEST_F(HeldWrites, LeaveOneAfterAnotherInTheirOrder) {
    EXPECT_EQ(server.RequestCount(), 1u);  // the second waits for the first's end
    server.ReleaseHeld();
    ASSERT_TRUE(server.WaitForRequests(2, 60s));
    ASSERT_TRUE(WaitHeld(server, 1));
    server.ReleaseHeld();
    ASSERT_TRUE(w.WaitIdle(30s));
    const auto written = server.Writes();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].value, test::TValue(int32_t{1}));
    EXPECT_EQ(written[1].value, test::TValue(int32_t{0}));
    EXPECT_EQ(w.Reports().size(), 2u);
}

// Closing does not wait for a reply a hung server keeps back, yet a write queued behind it
// still leaves within the grace; nothing is reported any more.
TEST_F(HeldWrites, StopWaitsForNoReplyButLetsQueuedWritesLeave) {
    auto stopped = std::async(std::launch::async, [&] { w.Sender().Stop(20s); });
    // Had it waited for the first reply, only the reply time-out would end it.
    ASSERT_EQ(stopped.wait_for(40s), std::future_status::ready);
    EXPECT_TRUE(server.WaitForRequests(2, 60s));
    EXPECT_TRUE(w.Reports().empty());
    EXPECT_FALSE(WriteK(comm));  // a stopped sender takes nothing
    ASSERT_TRUE(WaitHeld(server, 2));
    server.ReleaseHeld();
    EXPECT_TRUE(Eventually([&] { return server.Writes().size() == 2u; }));
}

// The fixture's own sender is replaced for a scope and comes back after it.
TEST_F(CommFixture, ASenderScopeRestoresTheOneBefore) {
    TWriteSender* before = ProcessWriteSender();
    ASSERT_NE(before, nullptr);
    {
        TTestWrites inner;
        EXPECT_EQ(ProcessWriteSender(), &inner.Sender());
    }
    EXPECT_EQ(ProcessWriteSender(), before);
}

}  // namespace
}  // namespace krv
