// History for trends of the present: times relative to now in the data files, live values
// recorded as history, and the bare codes 251 and 252 in history replies.
#include <gtest/gtest.h>

#include "HistoryRecord.h"
#include "RawClient.h"
#include "ServerDataLoader.h"
#include "Stamps.h"
#include "TempDir.h"
#include "TestServer.h"
#include "TsvFile.h"

namespace krv::test {
namespace {

// The second argument stands for now; "now" with an optional signed offset in seconds, with or
// without spaces, is resolved against it, so "now - 120" at 1000 gives 880, and any other
// operator, a non-number or a doubled sign yields no value.
TEST(HistoryTimes, RelativeToNow) {
    EXPECT_EQ(ParseTimeAt("now", 1000), 1000);
    EXPECT_EQ(ParseTimeAt("now - 120", 1000), 880);
    EXPECT_EQ(ParseTimeAt("now-5", 1000), 995);
    EXPECT_EQ(ParseTimeAt("now + 5", 1000), 1005);
    EXPECT_EQ(ParseTimeAt("2024-01-01 00:00:10", 1000), 1704067210);
    EXPECT_FALSE(ParseTimeAt("now * 2", 1000));
    EXPECT_FALSE(ParseTimeAt("now - x", 1000));
    EXPECT_FALSE(ParseTimeAt("now - -5", 1000));
}

TEST(HistoryTimes, TheLoaderReadsRelativeTimesAndBareCodes) {
    TTempDir dir;
    // Four rows of name, time, a one-letter type and value; the row with 250 must be dropped.
    dir.Write("history.tsv", "T\tnow - 60\td\t1.5\nT\tnow\tc\t251\nT\t5\tc\t252\nT\t6\tc\t250\n");
    const int64_t before = LocalWallClockNow();
    const TServerData data = LoadServerData(dir.Path());
    const int64_t after = LocalWallClockNow();
    const auto& points = data.history.at("T");
    ASSERT_EQ(points.size(), 3u);  // 250 is no bare code
    // Points come out sorted by time, so the absolute time 5 precedes both times relative to now.
    EXPECT_EQ(points[0].time, 5);
    EXPECT_EQ(points[0].code, 252);
    // "now" is read during loading, so its time is bounded by the clocks read before and after.
    EXPECT_GE(points[1].time, before - 60);
    EXPECT_LE(points[1].time, after - 60);
    EXPECT_EQ(points[1].value, TValue{1.5});
    EXPECT_EQ(points[2].code, 251);
}

TEST(HistoryReply, BareCodesCarryNoBytes) {
    TServerData data;
    data.history["AAAA"] = {
        {100, 1.5}, {110, TValue{}, 251}, {120, TValue{}, 252}, {130, int32_t{7}}};
    TTestServer server(std::move(data));
    ASSERT_TRUE(server.Start());
    // Asks for the history of "AAAA" between times 100 and 200.
    auto reply = Exchange(server.Port(), TRawRequest(0x8000, "", "", "", "")
                                             .Int64(100)
                                             .Int64(200)
                                             .Int32(1)
                                             .Byte(4)
                                             .PadFour()
                                             .Padded("AAAA")
                                             .Frame());
    ASSERT_TRUE(reply);
    // clang-format off
    const std::vector<uint8_t> results = {
        4, 0, 0, 0,
        253, 251, 252, 254,                        // codes
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,  // +0: 1.5
        10, 0, 0, 0,                               // +10: 251
        20, 0, 0, 0,                               // +20: 252
        30, 0, 0, 0, 7, 0, 0, 0};                  // +30: 7
    // clang-format on
    EXPECT_EQ(std::vector<uint8_t>(reply->begin() + 28, reply->end()), results);
}

TEST(HistoryRecord, LiveValuesBecomeHistoryInTimeOrder) {
    TServerData data;
    data.history["TANK_1.LEVEL"] = {{100, 1.0}, {300, 3.0}};
    // The name inside "[!…]" is recorded under TANK_1.LEVEL, where the point at 200 lands between
    // 100 and 300; PLAIN starts a new series.
    RecordHistory(data, {{"[!TANK_1.LEVEL]", 2.0}, {"PLAIN", int32_t{4}}}, 200);
    const auto& tank = data.history.at("TANK_1.LEVEL");
    ASSERT_EQ(tank.size(), 3u);
    EXPECT_EQ(tank[1].time, 200);
    EXPECT_EQ(tank[1].value, TValue{2.0});
    EXPECT_EQ(data.history.at("PLAIN").size(), 1u);
    // Only the newest points are kept.
    for (int64_t t = 400; t < 410; ++t) RecordHistory(data, {{"[!TANK_1.LEVEL]", 9.0}}, t, 5);
    ASSERT_EQ(data.history.at("TANK_1.LEVEL").size(), 5u);
    EXPECT_EQ(data.history.at("TANK_1.LEVEL").front().time, 405);
}

}  // namespace
}  // namespace krv::test
