// Project and file downloads, the authority list and the file cache.
#include <fstream>

#include "CommFixture.h"
#include "FileCache.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Each case pairs a status the server puts in a file download reply with the code DoDownload2 must
// return for it.
struct StatusCase {
    int32_t status;
    int result;
};

// Names each instance by its mapping, such as "2 -> 0", so a failure shows which status was mapped
// wrongly.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.status << " -> " << c.result;
}

class DownloadStatus : public CommFixture, public ::testing::WithParamInterface<StatusCase> {};

// The reply carries a status, a 64-bit stamp 1234, a 32-bit zero and the body "DATA". The stamp
// starts at 5 so that any result other than dsContent can be checked to leave both the stamp and
// the stream untouched.
TEST_P(DownloadStatus, MapsTheReplyStatus) {
    server.SetReply(0x9002, Reply().i32(GetParam().status).i64(1234).i32(0).raw("DATA").frame());
    TMemStream sr;
    int64_t stamp = 5;
    EXPECT_EQ(comm.DoDownload2(sr, "a.txt", stamp), GetParam().result);
    if (GetParam().result == dsContent) {
        EXPECT_EQ(sr.View(), "DATA");
        EXPECT_EQ(stamp, 1234);
    } else {
        EXPECT_EQ(sr.Size(), 0u);
        EXPECT_EQ(stamp, 5);
    }
}

// Status 2 gives 0 and status 1 gives 1, while 0 gives 1001. Any other status, negative ones
// included, falls to 1002.
INSTANTIATE_TEST_SUITE_P(Statuses, DownloadStatus,
                         ::testing::Values(StatusCase{2, 0}, StatusCase{1, 1}, StatusCase{0, 1001},
                                           StatusCase{3, 1002}, StatusCase{-1, 1002}));

// With the server stopped, both the file and the project download report dsNoReply and leave a
// text in gLastError.
TEST_F(CommFixture, NoReplyIsStatus10000) {
    server.Stop();
    TMemStream sr;
    int64_t stamp = 0;
    EXPECT_EQ(comm.DoDownload2(sr, "a.txt", stamp), dsNoReply);
    EXPECT_EQ(comm.DoDownload(sr, dir + "/PRJ.krvproj", stamp, false, nullptr), dsNoReply);
    EXPECT_FALSE(gLastError.Empty());
}

// Under "KR01" the reply holds the status, the authority text's length and the text itself, then
// the stamp, a 32-bit field and the archive. " 3, 10,x ,7" becomes {3, 10, 7}: spaces are dropped,
// the non-numeric item is skipped, and the old 99 is replaced, not appended to.
TEST_F(CommFixture, ProjectReplyWithAuthorityText) {
    const std::string auth = " 3, 10,x ,7";
    server.SetReply(0x9000, Reply("KR01")
                                .i32(2)
                                .i32(static_cast<int32_t>(auth.size()))
                                .raw(auth)
                                .i64(1700000000)
                                .i32(0)
                                .raw("PK-archive")
                                .frame());
    TMemStream sr;
    int64_t stamp = 0;
    std::vector<int32_t> list{99};
    EXPECT_EQ(comm.DoDownload(sr, dir + "/PRJ.krvproj", stamp, false, &list), dsContent);
    EXPECT_EQ(list, (std::vector<int32_t>{3, 10, 7}));
    EXPECT_EQ(sr.View(), "PK-archive");
    EXPECT_EQ(stamp, 1700000000);
}

// An up-to-date reply (status 1) still holds the authority text, so the list is refreshed even
// though no archive or stamp follows.
TEST_F(CommFixture, UpToDateStillBringsTheAuthorityList) {
    server.SetReply(0x9000, Reply("KR01").i32(1).i32(3).raw("1,2").frame());
    TMemStream sr;
    int64_t stamp = 42;
    std::vector<int32_t> list;
    EXPECT_EQ(comm.DoDownload(sr, dir + "/PRJ.krvproj", stamp, false, &list), dsUpToDate);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(sr.Size(), 0u);
    EXPECT_EQ(stamp, 42);
}

// A zero-length authority text keeps the earlier list {5}, where a non-empty one would replace it.
TEST_F(CommFixture, EmptyAuthorityTextLeavesTheListAlone) {
    server.SetReply(0x9000, Reply("KR01").i32(1).i32(0).frame());
    TMemStream sr;
    int64_t stamp = 0;
    std::vector<int32_t> list{5};
    comm.DoDownload(sr, dir + "/PRJ.krvproj", stamp, false, &list);
    EXPECT_EQ(list, (std::vector<int32_t>{5}));
}

// "KR00" replies carry no authority fields: the stamp and archive follow the status directly, the
// list is left alone, and -1 in the 32-bit field does not stop the content.
TEST_F(CommFixture, PlainMagicCarriesTheArchiveFromOffset24) {
    server.SetReply(0x9000, Reply("KR00").i32(2).i64(77).i32(-1).raw("ZIP").frame());
    TMemStream sr;
    int64_t stamp = 0;
    std::vector<int32_t> list{5};
    EXPECT_EQ(comm.DoDownload(sr, dir + "/PRJ.krvproj", stamp, false, &list), dsContent);
    EXPECT_EQ(sr.View(), "ZIP");
    EXPECT_EQ(stamp, 77);
    EXPECT_EQ(list, (std::vector<int32_t>{5}));
}

// Each reply is cut short somewhere, and each one is refused as a whole. Nothing read before the
// cut reaches the stream, the stamp or the list.
TEST_F(CommFixture, MalformedDownloadRepliesWriteNothing) {
    const std::vector<std::vector<uint8_t>> replies = {
        Reply("KR01").i32(2).i32(1000).raw("1,2").frame(),  // authority text overruns
        Reply("KR00").i32(2).i32(5).frame(),                // no room for the stamp
        Reply("KR00").frame(),                              // no status at all
    };
    for (const auto& reply : replies) {
        server.SetReply(0x9000, reply);
        TMemStream sr;
        int64_t stamp = 3;
        std::vector<int32_t> list{5};
        EXPECT_EQ(comm.DoDownload(sr, dir + "/PRJ.krvproj", stamp, false, &list), dsFailed);
        EXPECT_EQ(sr.Size(), 0u);
        EXPECT_EQ(stamp, 3);
        EXPECT_EQ(list, (std::vector<int32_t>{5}));
    }
}

// The request carries the local archive's stored file stamp, then a byte 3 and "PRJ", the
// archive's name without its extension. The wait makes sure the server has the request before
// LastRaw reads it.
TEST_F(CommFixture, LocalArchiveStampIsSentAsStored) {
    const std::string archive = dir + "/PRJ.krvproj";
    ASSERT_TRUE(WriteFileAtomic(archive, "x", 1));
    ASSERT_TRUE(SetFileStamp(archive, 1711852200));
    TMemStream sr;
    int64_t stamp = 0;
    comm.DoDownload(sr, archive, stamp, false, nullptr);
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(60)));
    EXPECT_EQ(LastRaw(), RequestHeader(0x9000, "KR01").i64(1711852200).u8(3).txt("PRJ").frame());
}

TEST_F(CommFixture, SaveToCacheWritesAndOverwritesByLastComponent) {
    server.SetReply(0x9002, Reply().i32(2).i64(1).i32(0).raw("first").frame());
    const std::string path = comm.SaveToCache("docs/pdf/manual.pdf", "Korvane");
    EXPECT_EQ(path, dir + "/Documents/FileCache/manual.pdf");
    server.SetReply(0x9002, Reply().i32(2).i64(1).i32(0).raw("second").frame());
    EXPECT_EQ(comm.SaveToCache("other\\manual.pdf", "Korvane"), path);
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "second");
}

// A refused status, an empty file and a last component of ".." or nothing all return "" and write
// no file, inside the cache folder or above it.
TEST_F(CommFixture, SaveToCacheWritesNothingOnFailure) {
    const std::vector<std::vector<uint8_t>> replies = {
        Reply().i32(3).frame(), Reply().i32(2).i64(1).i32(0).frame() /* empty file */};
    for (const auto& reply : replies) {
        server.SetReply(0x9002, reply);
        EXPECT_EQ(comm.SaveToCache("docs/missing.pdf", "Korvane"), "");
    }
    server.SetReply(0x9002, Reply().i32(2).i64(1).i32(0).raw("evil").frame());
    EXPECT_EQ(comm.SaveToCache("docs/..", "Korvane"), "");
    EXPECT_EQ(comm.SaveToCache("docs/", "Korvane"), "");
    EXPECT_FALSE(fs::exists(dir + "/Documents/FileCache/missing.pdf"));
    EXPECT_FALSE(fs::exists(dir + "/Documents/evil"));
}

// Here the server builds the archive from its own project folder and user table, and the user's
// "1,2,3" becomes the list.
TEST_F(CommFixture, ProjectFromTheServerFolderThenUpToDate) {
    const fs::path project = dir + "/srv/PRJ";
    fs::create_directories(project);
    std::ofstream(project / "SYSTEM.KRVMENU") << "Korvane\tDemo\n";
    test::TUser user{"C1", "operator", "pass", "1,2,3"};
    server.Data().users = {user};
    server.Data().projects["PRJ"] = test::TProject{project, 1700000000};

    const std::string archive = dir + "/PRJ.krvproj";
    TMemStream sr;
    int64_t stamp = 0;
    std::vector<int32_t> list;
    ASSERT_EQ(comm.DoDownload(sr, archive, stamp, false, &list), dsContent);
    EXPECT_EQ(sr.View().substr(0, 2), "PK");
    EXPECT_EQ(stamp, 1700000000);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 3}));

    // The archive is stored with the stamp just received, so the next request sends that stamp and
    // is answered as up to date.
    ASSERT_TRUE(WriteFileAtomic(archive, sr.Data(), sr.Size()));
    ASSERT_TRUE(SetFileStamp(archive, stamp));
    TMemStream again;
    EXPECT_EQ(comm.DoDownload(again, archive, stamp, false, &list), dsUpToDate);
    EXPECT_EQ(again.Size(), 0u);

    // The same request with a wrong password is refused, even though the archive is current.
    gPassword.Set("wrong");
    EXPECT_EQ(comm.DoDownload(again, archive, stamp, false, &list), dsRefused);
}

}  // namespace
}  // namespace krv
