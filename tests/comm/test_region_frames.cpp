// Cutting the alarm-region connection's bytes into keep-alives and notifications.
#include <gtest/gtest.h>

#include <atomic>

#include "FrameBytes.h"
#include "RegionWorker.h"

namespace krv {
namespace {

// One byte stream fed to the cutter in pieces, with the flag expected after each piece, whether
// every Feed succeeds, and the bytes left buffered at the end.
struct CutCase {
    const char* name;
    std::vector<std::vector<uint8_t>> pieces;  // received one after another
    std::vector<bool> alarmAfter;              // flag after each piece (cleared between)
    bool ok;
    // Compared only when every Feed succeeded.
    size_t held;
    bool replyFirst = false;  // the stream of a registration whose reply is still to come
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class RegionCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(RegionCut, SetsTheFlagOnCompleteNotificationsOnly) {
    const auto& c = GetParam();
    TRegionFrameCutter cutter;
    // When true, the first complete frame is taken as the registration's reply and does not set
    // the flag.
    cutter.Reset(c.replyFirst);
    std::atomic<bool> alarm{false};
    bool ok = true;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
        alarm = false;
        // Feed runs before the && so that every piece is fed even after a failure; once any piece
        // fails, ok stays false.
        ok = cutter.Feed(c.pieces[i].data(), c.pieces[i].size(), alarm) && ok;
        EXPECT_EQ(alarm.load(), c.alarmAfter[i]) << "after piece " << i;
    }
    EXPECT_EQ(ok, c.ok);
    if (ok) {
        EXPECT_EQ(cutter.Held(), c.held);
    }
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each frame starts with an i32 length that counts itself: a keep-alive is 4, a notice 8 with one
// i32, the reply 12, and the long frame 6000 with 5996 zero bytes.
const std::vector<uint8_t> kKeepAlive = TBytes().i32(4).b;
const std::vector<uint8_t> kNotice = TBytes().i32(8).i32(1).b;
const std::vector<uint8_t> kReply = TBytes().i32(12).raw("KR00").i32(0).b;
const std::vector<uint8_t> kLong = TBytes().i32(6000).zeros(5996).b;

// Frames past the buffer, such as the 6000-byte one, are skipped by counting their bytes and raise
// the flag only once their last byte arrives. A length below 4 or a negative length fails the
// feed, but a notice completed earlier in the same piece still raises the flag. A reply whose
// length no buffer can hold is refused.
INSTANTIATE_TEST_SUITE_P(
    Streams, RegionCut,
    ::testing::Values(
        CutCase{"KeepAlive", {kKeepAlive}, {false}, true, 0},
        CutCase{"Notification", {kNotice}, {true}, true, 0},
        CutCase{"TwoNoticesAndAKeepAliveInOnePiece",
                {Cat({kNotice, kKeepAlive, kNotice})},
                {true},
                true,
                0},
        CutCase{"SplitNoticeCountsWhenComplete",
                {{kNotice.begin(), kNotice.begin() + 6}, {kNotice.begin() + 6, kNotice.end()}},
                {false, true},
                true,
                0},
        CutCase{"LongNoticeSkippedByCounting",
                {{kLong.begin(), kLong.begin() + 3000},
                 {kLong.begin() + 3000, kLong.end() - 1},
                 Cat({{kLong.back()}, kKeepAlive})},
                {false, false, true},
                true,
                0},
        CutCase{"LongNoticeAfterANotice",
                {Cat({kNotice, {kLong.begin(), kLong.begin() + 3000}}),
                 {kLong.begin() + 3000, kLong.end()},
                 kKeepAlive},
                {true, true, false},
                true,
                0},
        CutCase{"AThousandKeepAlivesThenANotice",
                {[] {
                    // 4000 bytes of keep-alives and a notice; the last 2 bytes begin another
                    // notice, so the cutter ends holding 2.
                    std::vector<uint8_t> b;
                    for (int i = 0; i < 1000; ++i)
                        b.insert(b.end(), kKeepAlive.begin(), kKeepAlive.end());
                    return Cat({b, kNotice, {kNotice.begin(), kNotice.begin() + 2}});
                }()},
                {true},
                true,
                2},
        CutCase{"PartialFrameIsHeld", {{kNotice.begin(), kNotice.begin() + 3}}, {false}, true, 3},
        CutCase{"LengthBelowFour", {TBytes().i32(3).b}, {false}, false, 0},
        CutCase{"NegativeLength", {Cat({kNotice, TBytes().i32(-8).b})}, {true}, false, 0},
        CutCase{"TheReplyIsNoNotification", {kReply, kNotice}, {false, true}, true, 0, true},
        CutCase{"AReplyLongerThanTheBufferIsRefused",
                {TBytes().i32(0x7fffffff).zeros(8).b},
                {false},
                false,
                0,
                true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
