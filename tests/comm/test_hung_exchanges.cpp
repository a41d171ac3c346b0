// Folder listings and downloads against a server that holds or trickles its reply: each ends
// by its budget (or for too little progress) as no reply, however patient the silence timer.
#include <future>

#include "CommFixture.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

enum class TExchangeKind { Listing, Download };
// Held for good, or at most one byte per pause of 10 or 20 ms.
enum class TPace { None, Held, ByteEvery10ms, ByteEvery20ms };

struct HungCase {
    const char* name;
    TExchangeKind kind;
    TPace pace;
    int listDeadlineMs;
    int downloadDeadlineMs;
    size_t downloadMinBytes;  // per window of 200 ms (a minute when answered)
    bool answered;
};

void PrintTo(const HungCase& c, std::ostream* os) {
    *os << c.name;
}

class HungExchanges : public CommFixture, public ::testing::WithParamInterface<HungCase> {
protected:
    void SetUp() override {
        CommFixture::SetUp();
        // Larger than a trickle brings within any budget below.
        server.SetReply(
            0x9000,
            Reply("KR01").i32(2).i32(0).i64(1700000000).i32(0).raw(std::string(4000, 'z')).frame());
        server.SetReply(0x9001, Reply().i32(0).i32(1).i32(0).u8(3).txt("sub").frame());
    }
};

TEST_P(HungExchanges, EndByTheirBudget) {
    const HungCase& c = GetParam();
    if (c.pace == TPace::Held) server.SetPacing(test::HoldRequests({}, std::chrono::hours(1)));
    if (c.pace == TPace::ByteEvery10ms) server.SetPacing(test::TrickleReplies({}, 1, 10ms));
    if (c.pace == TPace::ByteEvery20ms) server.SetPacing(test::TrickleReplies({}, 1, 20ms));
    // The silence timer alone would wait as long as the test may run.
    comm.fNet.replyTimeoutMs = 600000;
    comm.fNet.listDeadlineMs = c.listDeadlineMs;
    comm.fNet.downloadDeadlineMs = c.downloadDeadlineMs;
    comm.fNet.downloadMinBytes = c.downloadMinBytes;
    // A reply that comes at once is never cut for want of progress, however long a loaded
    // machine keeps the server from sending it: its window is a minute.
    comm.fNet.progressWindowMs = c.answered ? 60000 : 200;
    std::atomic<bool> cancel{false};  // a hang found must not hang the test too
    comm.fNet.cancel = &cancel;
    auto ended = std::async(std::launch::async, [&] {
        if (c.kind == TExchangeKind::Listing) {
            std::vector<std::string> dirs;
            std::vector<TServerFile> files;
            bool answered = true;
            const int result = comm.GetServerDir("docs", dirs, files, &answered);
            EXPECT_EQ(result, answered ? 0 : -1);
            EXPECT_EQ(dirs.size(), answered ? 1u : 0u);
            return answered;
        }
        TMemStream sr;
        int64_t stamp = 0;
        const int status = comm.DoDownload(sr, dir + "/PRJ.krvproj", stamp, false, nullptr);
        EXPECT_EQ(sr.Size(), status == dsContent ? 4000u : 0u);
        return status == dsContent;
    });
    // A budget of a fraction of a second; only a hang takes this long.
    const bool ends = ended.wait_for(60s) == std::future_status::ready;
    cancel = !ends;
    ASSERT_TRUE(ends);
    EXPECT_EQ(ended.get(), c.answered);
    server.ReleaseHeld();
}

constexpr int kLong = 3600000;

INSTANTIATE_TEST_SUITE_P(
    Servers, HungExchanges,
    ::testing::Values(
        HungCase{"ListingAnswered", TExchangeKind::Listing, TPace::None, kLong, kLong, 0, true},
        HungCase{"ListingHeld", TExchangeKind::Listing, TPace::Held, 300, kLong, 0, false},
        HungCase{"ListingTrickled", TExchangeKind::Listing, TPace::ByteEvery20ms, 300, kLong, 0,
                 false},
        HungCase{"DownloadAnswered", TExchangeKind::Download, TPace::None, kLong, kLong, 64, true},
        HungCase{"DownloadHeld", TExchangeKind::Download, TPace::Held, kLong, 300, 64, false},
        // Fewer than 64 bytes in a window, with all the time in the world.
        HungCase{"DownloadTooSlow", TExchangeKind::Download, TPace::ByteEvery20ms, kLong, kLong, 64,
                 false},
        // No progress rule: the deadline ends it.
        HungCase{"DownloadPastItsDeadline", TExchangeKind::Download, TPace::ByteEvery10ms, kLong,
                 300, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
