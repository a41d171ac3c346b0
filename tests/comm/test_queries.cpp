// Folder listings, history, tables and alarm exchanges: parsing sound and hostile replies.
#include "CommFixture.h"
#include "DateTime.h"

namespace krv {
namespace {

// The reply reads as status 7, two folders, then two files. Every name is a length byte followed
// by its text. Each file then carries an i32 size and that many bytes; "e" has size 0.
TEST_F(CommFixture, FolderListingWithEmptyFile) {
    server.SetReply(0x9001, Reply()
                                .i32(7)
                                .i32(2)
                                .i32(2)
                                .u8(3)
                                .txt("sub")
                                .u8(1)
                                .txt("b")
                                .u8(5)
                                .txt("a.txt")
                                .i32(3)
                                .raw("abc")
                                .u8(1)
                                .txt("e")
                                .i32(0)
                                .frame());
    // "old" is there in advance to show that the call replaces the list rather than appending to
    // it.
    std::vector<std::string> dirs{"old"};
    std::vector<TServerFile> files;
    // The call returns the reply's leading status.
    EXPECT_EQ(comm.GetServerDir("/x", dirs, files), 7);
    EXPECT_EQ(dirs, (std::vector<std::string>{"sub", "b"}));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "a.txt");
    ASSERT_TRUE(files[0].content);
    EXPECT_EQ(files[0].content->View(), "abc");
    // The file's stream holds the received bytes and is rewound to the start.
    EXPECT_EQ(files[0].content->Position(), 0u);
    EXPECT_EQ(files[1].name, "e");
    // A zero-length file gets no stream at all.
    EXPECT_FALSE(files[1].content);
}

TEST_F(CommFixture, FolderListingWithoutReply) {
    server.Stop();
    std::vector<std::string> dirs{"old"};
    std::vector<TServerFile> files;
    // With no reply the call returns -1 and still clears both outputs.
    EXPECT_EQ(comm.GetServerDir("/x", dirs, files), -1);
    EXPECT_TRUE(dirs.empty());
    EXPECT_TRUE(files.empty());
}

TEST_F(CommFixture, HistoryPointsByCode) {
    // The reply holds two results and a base time of 1000. Tag 0 has five points: five type bytes
    // padded to eight with three zeros, then for each point an i32 offset from the base time and
    // its value, if any. The text point's type byte 3 matches the three bytes of "abc", and the
    // null and 251 points carry no value.
    server.SetReply(0x8000, Reply()
                                .i32(0)
                                .i32(0)
                                .i32(2)
                                .i64(1000)
                                // tag 0: double, int, text "abc", null, byte (no bytes)
                                .i32(5)
                                .u8(253)
                                .u8(254)
                                .u8(3)
                                .u8(255)
                                .u8(251)
                                .zeros(3)
                                .i32(0)
                                .f64(1.5)
                                .i32(60)
                                .i32(-7)
                                .i32(120)
                                .txt("abc")
                                .i32(180)
                                .i32(240)
                                // tag 1: no points
                                .i32(0)
                                .frame());
    std::vector<THistTag> tags(2);
    tags[0].name = "A";
    tags[1].name = "B";
    comm.GetHist(tags, 0, 1, false);
    ASSERT_TRUE(tags[0].hist);
    const auto& h = *tags[0].hist;
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(h[0].fDt, UnixToDateTime(1000));
    EXPECT_EQ(h[0].fdbl, 1.5);
    // The int point is stored as a double, and its type byte 254 is kept.
    EXPECT_EQ(h[1].fdbl, -7);
    EXPECT_EQ(h[1].fiTy, 254);
    EXPECT_EQ(h[2].fStr, "abc");
    EXPECT_EQ(h[2].fdbl, 0);
    EXPECT_EQ(h[3].fiTy, 255);
    EXPECT_EQ(h[3].fdbl, 0);
    EXPECT_EQ(h[3].fStr, "");
    EXPECT_EQ(h[4].fiTy, 251);
    // The time of the last point is the base plus its offset: 1000 + 240 = 1240.
    EXPECT_EQ(h[4].fDt, UnixToDateTime(1240));
    // A tag whose result has zero points gets an empty list, not a missing one.
    ASSERT_TRUE(tags[1].hist);
    EXPECT_TRUE(tags[1].hist->empty());

    server.Stop();  // a second query frees the first result even without a reply
    comm.GetHist(tags, 0, 1, false);
    EXPECT_FALSE(tags[0].hist);
    EXPECT_FALSE(tags[1].hist);
}

TEST_F(CommFixture, TableRowsEndWithTabs) {
    // Status 0, two rows and three columns, then six length bytes (1, 0, 2, 3, 1, 1), then the
    // cell texts back to back.
    server.SetReply(0x5100, Reply()
                                .i32(0)
                                .i32(2)
                                .i32(3)
                                .u8(1)
                                .u8(0)
                                .u8(2)
                                .u8(3)
                                .u8(1)
                                .u8(1)
                                .txt("a")
                                .txt("bb")
                                .txt("ccc")
                                .txt("d")
                                .txt("e")
                                .frame());
    std::vector<std::string> sl{"old"};
    comm.GetTrend(sl);
    // Every cell, including the empty one and the last in a row, is followed by a tab, so row one
    // is "a", "" and "bb" joined as "a\t\tbb\t".
    EXPECT_EQ(sl, (std::vector<std::string>{"a\t\tbb\t", "ccc\td\te\t"}));

    // Zero rows still clear the earlier result.
    server.SetReply(0x5100, Reply().i32(0).i32(0).i32(3).frame());
    comm.GetTrend(sl);
    EXPECT_TRUE(sl.empty());
}

TEST_F(CommFixture, TableQueryRefusedCredentials) {
    // A second field of -99 is turned into the refused-credentials message in gLastError, and the
    // list is emptied.
    server.SetReply(0x5000, Reply().i32(0).i32(-99).i32(-1).frame());
    std::vector<std::string> sl{"old"};
    comm.GetBrowse(sl);
    EXPECT_TRUE(sl.empty());
    EXPECT_EQ(gLastError.Get(), "user/password incorrect");
}

TEST_F(CommFixture, AlarmPayloadsStartAtTheStatus) {
    server.SetReply(0x4100, Reply().i32(1).raw("payload").frame());
    auto list = comm.DoDownloadAlarm({1});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Position(), 0u);
    // The stream keeps the 4-byte little-endian status (01 00 00 00) in front of the 7 payload
    // bytes, 11 bytes in all, positioned at 0.
    EXPECT_EQ(list->View(), std::string("\x01\0\0\0payload", 11));

    // Status 0, then the new id 42 and the i64 time, which are written to id2 and dt.
    server.SetReply(0x4300, Reply().i32(0).i32(42).i64(1700000000).frame());
    int32_t id2 = 0;
    int64_t dt = 0;
    comm.DoUploadAlarmComment(1, TMemStream(), id2, dt);
    EXPECT_EQ(id2, 42);
    EXPECT_EQ(dt, 1700000000);

    server.Stop();
    dt = 5;
    comm.DoUploadAlarmComment(1, TMemStream(), id2, dt);
    // Without a reply, id2 becomes -1 while dt keeps its earlier value, and the comment download
    // returns no stream.
    EXPECT_EQ(id2, -1);
    EXPECT_EQ(dt, 5);
    EXPECT_FALSE(comm.DoDownloadAlarmComment(1));
}

// Replies whose counts and lengths lie: the client keeps what it could read and stops.
struct HostileCase {
    // Used as the test's name through the generator at the end of the instantiation.
    const char* name;
    // The request code that the canned reply answers.
    int32_t command;
    // Builds the reply bytes when the test runs.
    std::function<std::vector<uint8_t>()> reply;
    // Makes the client call and asserts on what it kept.
    std::function<void(TKRVComm&)> check;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Combines the fixture's server and client with a HostileCase parameter.
class HostileReply : public CommFixture, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileReply, IsReadWithinItsBounds) {
    server.SetReply(static_cast<uint32_t>(GetParam().command), GetParam().reply());
    GetParam().check(comm);
}

// Lists the root folder and returns the folder names, ignoring the status; when files is given, it
// also reports how many files were kept.
std::vector<std::string> Dirs(TKRVComm& c, size_t* files = nullptr) {
    std::vector<std::string> d;
    std::vector<TServerFile> f;
    c.GetServerDir("/", d, f);
    if (files) *files = f.size();
    return d;
}

// Queries history for n tags named T0, T1 and so on, and returns them with whatever lists the
// reply filled.
std::vector<THistTag> Hist(TKRVComm& c, size_t n) {
    std::vector<THistTag> tags(n);
    for (size_t i = 0; i < n; ++i) tags[i].name = "T" + std::to_string(i);
    c.GetHist(tags, 0, 1, false);
    return tags;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HostileReply,
    ::testing::Values(
        HostileCase{
            "FolderCountsBeyondTheReply", 0x9001,
            [] { return Reply().i32(0).i32(0x7FFFFFFF).i32(0x7FFFFFFF).u8(1).txt("a").frame(); },
            [](TKRVComm& c) { EXPECT_EQ(Dirs(c), std::vector<std::string>{"a"}); }},
        HostileCase{"FolderNegativeCounts", 0x9001,
                    [] { return Reply().i32(0).i32(-5).i32(-1).frame(); },
                    [](TKRVComm& c) { EXPECT_TRUE(Dirs(c).empty()); }},
        HostileCase{"FileSizeBeyondTheReply", 0x9001,
                    [] {
                        // The first file's 2 bytes are present and it is kept. The second claims 1
                        // << 30 bytes but only one follows, so it is dropped, leaving one file.
                        return Reply()
                            .i32(0)
                            .i32(0)
                            .i32(2)
                            .u8(1)
                            .txt("a")
                            .i32(2)
                            .raw("ab")
                            .u8(1)
                            .txt("b")
                            .i32(1 << 30)
                            .raw("x")
                            .frame();
                    },
                    [](TKRVComm& c) {
                        size_t files = 0;
                        Dirs(c, &files);
                        EXPECT_EQ(files, 1u);
                    }},
        HostileCase{
            "FolderNameNotUtf8", 0x9001,
            [] {
                // The first folder name, 0xFF 0xFE, is not valid UTF-8. The whole listing comes
                // back empty, including the valid "a" after it.
                return Reply().i32(0).i32(2).i32(0).u8(2).txt("\xFF\xFE").u8(1).txt("a").frame();
            },
            [](TKRVComm& c) { EXPECT_TRUE(Dirs(c).empty()); }},
        HostileCase{"HistoryPointCountBeyondTheReply", 0x8000,
                    [] { return Reply().i32(0).i32(0).i32(1).i64(0).i32(0x7FFFFFFF).frame(); },
                    [](TKRVComm& c) { EXPECT_FALSE(Hist(c, 1)[0].hist); }},
        HostileCase{"HistoryCutInsideAPoint", 0x8000,
                    [] {
                        // Two double points have their two type bytes padded to four. The first
                        // point is complete (offset 0, value 1); the second has its offset but
                        // only 3 of its 8 value bytes, so only one point is kept.
                        return Reply()
                            .i32(0)
                            .i32(0)
                            .i32(1)
                            .i64(0)
                            .i32(2)
                            .u8(253)
                            .u8(253)
                            .zeros(2)
                            .i32(0)
                            .f64(1)
                            .i32(1)
                            .raw("abc")
                            .frame();
                    },
                    [](TKRVComm& c) {
                        auto tags = Hist(c, 1);
                        ASSERT_TRUE(tags[0].hist);
                        EXPECT_EQ(tags[0].hist->size(), 1u);
                    }},
        HostileCase{"HistoryMoreResultsThanTags", 0x8000,
                    [] { return Reply().i32(0).i32(0).i32(3).i64(0).i32(0).i32(0).i32(0).frame(); },
                    [](TKRVComm& c) {
                        // The reply claims three results for two tags; both tags get lists and
                        // nothing is written past them.
                        auto tags = Hist(c, 2);
                        EXPECT_TRUE(tags[0].hist);
                        EXPECT_TRUE(tags[1].hist);
                    }},
        HostileCase{"HistoryNegativeResultCount", 0x8000,
                    [] { return Reply().i32(0).i32(0).i32(-3).i64(0).frame(); },
                    [](TKRVComm& c) { EXPECT_FALSE(Hist(c, 1)[0].hist); }},
        HostileCase{"TableCellsOverflowTheReply", 0x5100,
                    [] { return Reply().i32(0).i32(0x10000).i32(0x10000).frame(); },
                    [](TKRVComm& c) {
                        // 0x10000 rows times 0x10000 columns is 2^32 cells, more than 32 bits hold
                        // and more than the reply carries; the list stays empty.
                        std::vector<std::string> sl;
                        c.GetTrend(sl);
                        EXPECT_TRUE(sl.empty());
                    }},
        HostileCase{
            "TableTextsCutShort", 0x5100,
            [] { return Reply().i32(0).i32(2).i32(1).u8(1).u8(200).txt("a").raw("bb").frame(); },
            [](TKRVComm& c) {
                // Two one-column rows with lengths 1 and 200, but only "a" and "bb" follow. The
                // first row is kept as "a\t" and the second is dropped.
                std::vector<std::string> sl;
                c.GetTrend(sl);
                EXPECT_EQ(sl, std::vector<std::string>{"a\t"});
            }},
        HostileCase{"ShortAlarmReply", 0x4100, [] { return TBytes().i32(6).raw("KR").b; },
                    [](TKRVComm& c) {
                        // The frame's length prefix of 6 leaves no room for a status, so the
                        // stream exists but is empty.
                        auto s = c.DoDownloadAlarm({1});
                        ASSERT_TRUE(s);
                        EXPECT_EQ(s->Size(), 0u);
                    }},
        HostileCase{"UploadReplyTooShort", 0x4300, [] { return Reply().i32(0).i32(5).frame(); },
                    [](TKRVComm& c) {
                        // The reply has a status and an id but no time. The upload is treated as
                        // failed: id2 is -1 and dt is untouched.
                        int32_t id2 = 0;
                        int64_t dt = 9;
                        c.DoUploadAlarmComment(1, TMemStream(), id2, dt);
                        EXPECT_EQ(id2, -1);
                        EXPECT_EQ(dt, 9);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
