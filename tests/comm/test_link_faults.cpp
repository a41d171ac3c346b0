// The kept connections (live values and alarm regions) against servers that misbehave:
// frames that never end, and links that are answered and then dropped at once.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "CommFixture.h"

namespace krv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSubscribe = 0x6000;
constexpr uint32_t kRegister = 0x4500;

// A live frame of one integer for tag index 0.
std::vector<uint8_t> IntFrame(int32_t v) {
    return TBytes().i32(0).i32(1).u8(254).zeros(3).i32(0).i32(v).frame();
}

size_t Requests(const test::TTestServer& server, uint32_t command) {
    const auto all = server.Requests();
    return static_cast<size_t>(
        std::ranges::count_if(all, [command](const auto& r) { return r.command == command; }));
}

class LinkFaults : public CommFixture {
protected:
    // The text of expression e as the screens get it.
    std::string Text(int e) {
        TSVVal1 v;
        comm.GetExpVal(v, e);
        return v.fstr;
    }
    // Scans until expression e shows want.
    bool ShowsWithin(int e, const std::string& want, std::chrono::milliseconds timeout) {
        return Eventually(
            [&] {
                comm.DoScan();
                return Text(e) == want;
            },
            timeout);
    }
    // Subscribes to [!PUMP_1], which holds v, with this silence time; the expression that
    // shows it, or "---" without a value.
    int ShowPump(int silenceMs, int32_t v) {
        comm.fSilenceMs = silenceMs;
        server.SetLive("[!PUMP_1]", v);
        const int e = comm.DoRegExp("[!PUMP_1] or '---'");
        comm.SetConnected(true);
        EXPECT_TRUE(ShowsWithin(e, std::to_string(v), 60s));
        return e;
    }
};

// --- a stream that stops completing frames

struct StuckCase {
    const char* name;
    // Makes the subscription's stream stop completing frames.
    std::function<void(test::TTestServer&)> stick;
};

void PrintTo(const StuckCase& c, std::ostream* os) {
    *os << c.name;
}

class StuckStream : public LinkFaults, public ::testing::WithParamInterface<StuckCase> {};

// Bytes that never make up a frame do not keep the link: it is renewed after the silence
// time, the values show as missing while the server does not answer, and they are back
// once it does.
TEST_P(StuckStream, IsRenewedAndShowsNoValueUntilTheServerAnswers) {
    const int e = ShowPump(300, 1);

    test::TFaults hung;
    hung.stall = true;  // a renewal gets no answer
    server.SetFaults(hung);
    GetParam().stick(server);
    EXPECT_TRUE(ShowsWithin(e, "---", 60s));
    EXPECT_FALSE(comm.Linked());
    EXPECT_TRUE(Eventually([&] { return Requests(server, kSubscribe) >= 2; }));

    server.SetSubscriptionTrickle(std::nullopt);
    server.SetSubscriptionSilent(false);
    server.SetFaults({});
    server.SetLive("[!PUMP_1]", int32_t{2});
    EXPECT_TRUE(ShowsWithin(e, "2", 60s));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StuckStream,
    ::testing::Values(
        // A length of 16 MiB announced, then a byte every 20 ms: the link never goes quiet.
        StuckCase{"AFrameThatNeverEnds",
                  [](test::TTestServer& s) {
                      s.SetSubscriptionTrickle(test::TTrickle{16 << 20, 20ms});
                  }},
        StuckCase{"AFrameCutOffHalfWay",
                  [](test::TTestServer& s) {
                      const auto f = IntFrame(5);
                      s.PushRaw({f.begin(), f.begin() + 9});
                  }},
        StuckCase{"NoFrameAtAll", [](test::TTestServer& s) { s.SetSubscriptionSilent(true); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames that keep completing within the silence time keep the link, however long it runs.
TEST_F(LinkFaults, FramesThatKeepComingKeepTheLink) {
    const int e = ShowPump(2000, 0);
    for (int32_t i = 1; i <= 60; ++i) {
        server.SetLive("[!PUMP_1]", i);
        std::this_thread::sleep_for(50ms);
        comm.DoScan();
    }
    EXPECT_TRUE(ShowsWithin(e, "60", 60s));
    EXPECT_EQ(Requests(server, kSubscribe), 1u);
}

// A notification that never ends does not keep the registration either.
TEST_F(LinkFaults, ARegionFrameThatNeverEndsIsRenewed) {
    comm.fSilenceMs = 300;
    comm.fRegionIDs = {3};
    comm.RegisterRegion("", false);
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    server.PushRegionRaw(TBytes().i32(100).b);
    const bool renewed = Eventually([&] {
        server.PushRegionRaw({0});
        std::this_thread::sleep_for(15ms);
        return Requests(server, kRegister) >= 2;
    });
    EXPECT_TRUE(renewed);
    EXPECT_FALSE(comm.fbAlarm.load());
}

// --- links that are answered and dropped at once

// Sends what the process writes to stderr into a file while it lives.
class StderrCapture {
public:
    StderrCapture() {
        char path[] = "/tmp/krv-stderr-XXXXXX";
        fFile = ::mkstemp(path);
        ::unlink(path);
        std::fflush(stderr);
        fSaved = ::dup(STDERR_FILENO);
        ::dup2(fFile, STDERR_FILENO);
    }
    ~StderrCapture() { Restore(); }
    // Restores stderr; the lines written meanwhile.
    size_t Lines() {
        Restore();
        size_t lines = 0;
        char buf[4096];
        ::lseek(fFile, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(fFile, buf, sizeof buf)) > 0;)
            lines += static_cast<size_t>(std::count(buf, buf + n, '\n'));
        return lines;
    }

private:
    void Restore() {
        if (fSaved < 0) return;
        std::fflush(stderr);
        ::dup2(fSaved, STDERR_FILENO);
        ::close(fSaved);
        fSaved = -1;
    }
    int fFile = -1;
    int fSaved = -1;
};

struct FlapCase {
    const char* name;
    uint32_t command;  // the subscription or the registration
    std::function<void(test::TTestServer&)> flap;
    // The attempts the waits allow in the first 2 s and the first 4 s.
    size_t most2s, most4s;
};

void PrintTo(const FlapCase& c, std::ostream* os) {
    *os << c.name;
}

class Flapping : public LinkFaults, public ::testing::WithParamInterface<FlapCase> {};

// A server that answers and drops at once gets three quick attempts, 100 ms apart, then
// waits that double; one whose answer has an impossible length gets the doubling waits
// from the start. Log lines grow with the attempts (when KRV_DEBUG is set, they are
// counted).
TEST_P(Flapping, GetsAFewAttemptsASecondAndThenFewer) {
    const FlapCase& c = GetParam();
    c.flap(server);
    const bool logging = std::getenv("KRV_DEBUG") != nullptr;
    std::optional<StderrCapture> log;
    if (logging) log.emplace();
    const auto start = Clock::now();
    if (c.command == kSubscribe) {
        comm.DoRegTag("[!PUMP_1]");
        comm.SetConnected(true);
    } else {
        comm.fRegionIDs = {3};
        comm.RegisterRegion("", false);
    }
    // Times are when the server saw each attempt: never earlier than it was made, so no
    // window below can count more than the client made in it.
    const auto times = AttemptTimes(server, start, c.command, 100, 4000ms);
    const auto within = [&](long long ms) {
        return static_cast<size_t>(
            std::ranges::count_if(times, [ms](long long t) { return t < ms; }));
    };
    EXPECT_LE(within(2000), c.most2s);
    EXPECT_LE(within(4000), c.most4s);
    EXPECT_GE(times.size(), 4u);  // and it keeps trying
    if (logging) {
        comm.SetConnected(false);
        EXPECT_LE(log->Lines(), 8 * c.most4s + 10);
    }
}

// A subscription's first frame, then the end of the connection.
test::TReply AnsweredThenClosed(const test::TRecordedRequest&) {
    return {IntFrame(1), [](test::TPushChannel&) {}};
}

test::TReply AnsweredThenBadLength(const test::TRecordedRequest&) {
    return {IntFrame(1), [](test::TPushChannel& channel) {
                channel.Send(TBytes().i32(0x7fffffff).i32(1).b);
                channel.Wait(100ms);
            }};
}

test::TReply RegisteredThenClosed(const test::TRecordedRequest&) {
    return {Reply().i32(0).frame(), [](test::TPushChannel&) {}};
}

INSTANTIATE_TEST_SUITE_P(
    Histories, Flapping,
    ::testing::Values(
        // Attempts at 0, 0.1, 0.2, 0.3, 0.4, 0.6, 1.0, 1.8, 3.4 s.
        FlapCase{"AnsweredThenClosed", kSubscribe,
                 [](test::TTestServer& s) { s.SetSessionHandler(kSubscribe, AnsweredThenClosed); },
                 8, 9},
        FlapCase{
            "AnsweredThenABadLength", kSubscribe,
            [](test::TTestServer& s) { s.SetSessionHandler(kSubscribe, AnsweredThenBadLength); }, 8,
            9},
        // Attempts at 0, 0.1, 0.3, 0.7, 1.5, 3.1 s.
        FlapCase{
            "AnImpossibleLengthAsTheAnswer", kSubscribe,
            [](test::TTestServer& s) { s.SetReply(kSubscribe, TBytes().i32(0x7fffffff).i32(1).b); },
            5, 6},
        FlapCase{"RegisteredThenClosed", kRegister,
                 [](test::TTestServer& s) { s.SetSessionHandler(kRegister, RegisteredThenClosed); },
                 8, 9},
        FlapCase{"ARegistrationAnsweredWithAnImpossibleLength", kRegister,
                 [](test::TTestServer& s) {
                     s.SetReply(kRegister, TBytes().i32(0x7fffffff).raw("KR00").i32(0).b);
                 },
                 5, 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
