// Built-in commands of the server double, checked byte by byte with the tests'
// own request encoder.
#include <gtest/gtest.h>
#include <utime.h>
#include <zip.h>
#include <zlib.h>

#include <map>

#include "ControlCommands.h"
#include "RawClient.h"
#include "ServerDataLoader.h"
#include "TempDir.h"
#include "TestServer.h"

namespace krv::test {
namespace {

// Sets access and modification time alike; the ASSERT only leaves this helper, so the calling
// SetUp or test goes on after a failure.
void SetMtime(const std::filesystem::path& file, int64_t seconds) {
    utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

// Reads an in-memory archive with libzip into name-to-content pairs; an archive that does not open
// gives an empty map, and reading stops at the first entry that cannot be opened or stat'ed.
std::map<std::string, std::string> Unzip(const std::vector<uint8_t>& archive) {
    std::map<std::string, std::string> entries;
    zip_error_t error;
    zip_error_init(&error);
    // The last argument 0 keeps libzip from freeing the vector's buffer.
    zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!za) {
        // Only a source whose archive failed to open is freed here; an opened archive owns its
        // source and zip_discard releases both.
        zip_source_free(src);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_file_t* f = zip_fopen_index(za, i, 0);
        if (!f || zip_stat_index(za, i, 0, &st) != 0) break;
        std::string content(st.size, '\0');
        zip_fread(f, content.data(), st.size);
        zip_fclose(f);
        entries[st.name] = content;
    }
    zip_discard(za);
    return entries;
}

// ---- project download

constexpr int64_t kProjectStamp = 1700000000;

// P1 holds two files whose stamps differ by 50 seconds, so the newer SCREEN.KRVE makes the
// folder's stamp kProjectStamp; the one user has password "pass" and authority "3,10,7".
class ProjectDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMtime(dir.Write("P1/SYSTEM.KRVMENU", "Korvane\tDemo\n"), kProjectStamp - 50);
        SetMtime(dir.Write("P1/sub/SCREEN.KRVE", "screen"), kProjectStamp);
        TServerData data;
        data.users = {{"C1", "operator", "pass", "3,10,7"}};
        data.projects["P1"] = {dir.Path() / "P1", {}};
        server = std::make_unique<TTestServer>(std::move(data));
        ASSERT_TRUE(server->Start());
    }

    // Sends the project request with the stamp the client claims to hold and the project name
    // counted at the end.
    std::optional<std::vector<uint8_t>> Login(const std::string& password,
                                              const std::string& project, int64_t stamp) {
        return Exchange(server->Port(),
                        TRawRequest(0x9000, "C1", project, "operator", password, "KR01")
                            .Int64(stamp)
                            .Counted(project)
                            .Frame());
    }

    TTempDir dir;
    std::unique_ptr<TTestServer> server;
};

// Fields follow back to back: the authority count at 12 is 6, its text fills 16 to 21, the stamp
// takes 22 to 29, an int32 sits at 30 and the archive starts at 34.
TEST_F(ProjectDownloadTest, SendsAuthorityStampAndArchiveOfTheFolder) {
    auto reply = Login("pass", "P1", 0);
    ASSERT_TRUE(reply);
    ASSERT_EQ(ReadI32(*reply, 0), static_cast<int32_t>(reply->size()));
    EXPECT_EQ(ReadText(*reply, 4, 4), "KR01");
    EXPECT_EQ(ReadI32(*reply, 8), 2);
    ASSERT_EQ(ReadI32(*reply, 12), 6);
    EXPECT_EQ(ReadText(*reply, 16, 6), "3,10,7");
    EXPECT_EQ(ReadI64(*reply, 22), kProjectStamp);  // newest file, right after the text
    EXPECT_EQ(ReadI32(*reply, 30), 0);
    // Entry names are relative to the project folder, with the sub folder joined by "/".
    const auto entries = Unzip({reply->begin() + 34, reply->end()});
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{"SYSTEM.KRVMENU", "Korvane\tDemo\n"},
                                                           {"sub/SCREEN.KRVE", "screen"}}));
}

// One row of the login table; size 0 skips the size check because an archive of varying length
// follows.
struct TLoginCase {
    const char* name;
    std::string password;
    std::string project;
    int64_t stamp;
    std::string magic;
    int32_t status;
    size_t size;  // 0: any (an archive follows)
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TLoginCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginOutcomeTest : public ProjectDownloadTest,
                         public ::testing::WithParamInterface<TLoginCase> {};

TEST_P(LoginOutcomeTest, AnswersWithTheRightFrame) {
    const TLoginCase& c = GetParam();
    auto reply = Login(c.password, c.project, c.stamp);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReadI32(*reply, 0), static_cast<int32_t>(reply->size()));
    EXPECT_EQ(ReadText(*reply, 4, 4), c.magic);
    EXPECT_EQ(ReadI32(*reply, 8), c.status);
    if (c.size != 0) {
        EXPECT_EQ(reply->size(), c.size);
    }
    if (c.magic == "KR01") {  // every answer to an accepted login carries the authority
        // The literal is split because "\0" directly followed by '3' would read as the octal
        // escape "\03"; the length 10 is given because the text holds zero bytes.
        EXPECT_EQ(ReadText(*reply, 12, 10), std::string("\x06\0\0\0"
                                                        "3,10,7",
                                                        10));
    }
}

// A wrong password is refused with status 0 even when the stamp matches; an unknown project gives
// status 3; a matching stamp gives status 1 in 22 bytes (12 of header, 4 of count, 6 of authority)
// with no archive; an older stamp gives status 2 and the archive.
INSTANTIATE_TEST_SUITE_P(
    Logins, LoginOutcomeTest,
    ::testing::Values(TLoginCase{"Refused", "wrong", "P1", 0, "KR00", 0, 12},
                      TLoginCase{"RefusedEvenWhenUpToDate", "wrong", "P1", kProjectStamp, "KR00", 0,
                                 12},
                      TLoginCase{"UnknownProject", "pass", "P9", 0, "KR00", 3, 12},
                      TLoginCase{"UpToDate", "pass", "P1", kProjectStamp, "KR01", 1, 22},
                      TLoginCase{"OlderCopy", "pass", "P1", kProjectStamp - 1, "KR01", 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files

struct TFileCase {
    const char* name;
    std::string path;
    bool sendFileStamp;
    int32_t status;
    std::string content;
};

void PrintTo(const TFileCase& c, std::ostream* os) {
    *os << c.name;
}

class FileDownloadTest : public ::testing::TestWithParam<TFileCase> {};

// The files root holds a.txt with a known stamp and sub/b.txt, while secret.txt lies beside the
// root and is reachable from inside only through link.txt.
TEST_P(FileDownloadTest, StaysInsideTheFilesRoot) {
    const TFileCase& c = GetParam();
    TTempDir dir;
    SetMtime(dir.Write("root/a.txt", "A"), 1600000000);
    dir.Write("root/sub/b.txt", "B");
    dir.Write("secret.txt", "S");
    std::filesystem::create_symlink(dir.Path() / "secret.txt", dir.Path() / "root/link.txt");
    TServerData data;
    data.filesRoot = dir.Path() / "root";
    TTestServer server(std::move(data));
    ASSERT_TRUE(server.Start());

    // The request carries either a.txt's own stamp or 0, then the counted path.
    auto reply = Exchange(server.Port(), TRawRequest(0x9002, "C1", "P1", "u", "p")
                                             .Int64(c.sendFileStamp ? 1600000000 : 0)
                                             .Counted(c.path)
                                             .Frame());
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReadI32(*reply, 8), c.status);
    // Only status 2 carries content, from offset 24 after an int32 of 0 at 20; every other status
    // is a bare 12-byte frame.
    if (c.status == 2) {
        EXPECT_EQ(ReadI32(*reply, 20), 0);
        EXPECT_EQ(ReadText(*reply, 24, reply->size() - 24), c.content);
    } else {
        EXPECT_EQ(reply->size(), 12u);
    }
}

// Status 2 sends the file, 1 answers a stamp equal to the file's, and 3 covers missing, folder and
// refused paths. A leading separator stays inside the root, so "/etc/hostname" looks for
// root/etc/hostname and is missing; the symlink is refused though its target exists.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileDownloadTest,
    ::testing::Values(TFileCase{"Plain", "a.txt", false, 2, "A"},
                      TFileCase{"BackslashAnyCase", "SUB\\B.txt", false, 2, "B"},
                      TFileCase{"SameStamp", "a.txt", true, 1, ""},
                      TFileCase{"Missing", "c.txt", false, 3, ""},
                      TFileCase{"Folder", "sub", false, 3, ""},
                      TFileCase{"DotDot", "../secret.txt", false, 3, ""},
                      TFileCase{"DotDotInside", "sub/../../secret.txt", false, 3, ""},
                      TFileCase{"BackslashDotDot", "sub\\..\\..\\secret.txt", false, 3, ""},
                      TFileCase{"LeadingSlashIsTheRoot", "/a.txt", false, 2, "A"},
                      TFileCase{"LeadingBackslashIsTheRoot", "\\sub\\b.txt", false, 2, "B"},
                      TFileCase{"AbsoluteStaysInside", "/etc/hostname", false, 3, ""},
                      TFileCase{"LeadingSlashDotDot", "/../secret.txt", false, 3, ""},
                      TFileCase{"Drive", "C:\\a.txt", false, 3, ""},
                      TFileCase{"Symlink", "link.txt", false, 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Folders come before files, and a.jpg is listed before b.jpg although b.jpg was written first.
TEST(FolderListingTest, ListsFoldersThenFilesWithContent) {
    TTempDir dir;
    dir.Write("root/pics/x/1.txt", "1");
    dir.Write("root/pics/b.jpg", "bb");
    dir.Write("root/pics/a.jpg", "");
    TServerData data;
    data.filesRoot = dir.Path() / "root";
    TTestServer server(std::move(data));
    ASSERT_TRUE(server.Start());

    // The trailing "/" of "pics/" is accepted.
    auto reply =
        Exchange(server.Port(), TRawRequest(0x9001, "", "", "", "").Counted("pics/").Frame());
    // The length 53 is 12 of header, 8 of counts, 5 for folder x, 13 for the empty a.jpg and 15
    // for b.jpg with its two bytes.
    ASSERT_TRUE(reply);
    // clang-format off
    const std::vector<uint8_t> expected = {
        53, 0, 0, 0, 'K', 'R', '0', '0', 0, 0, 0, 0,     // result 0
        1, 0, 0, 0, 2, 0, 0, 0,                          // one folder, two files
        1, 'x', 0, 0, 0,                                 // folder x
        5, 'a', '.', 'j', 'p', 'g', 0, 0, 0, 0, 0, 0, 0, // a.jpg, empty
        5, 'b', '.', 'j', 'p', 'g', 0, 0, 0, 2, 0, 0, 0, 'b', 'b'};
    // clang-format on
    EXPECT_EQ(*reply, expected);

    auto missing =
        Exchange(server.Port(), TRawRequest(0x9001, "", "", "", "").Counted("nope").Frame());
    ASSERT_TRUE(missing);
    // A missing folder answers result -1 with zero folders and zero files.
    EXPECT_EQ(ReadI32(*missing, 8), -1);
    EXPECT_EQ(ReadI32(*missing, 12), 0);
    EXPECT_EQ(ReadI32(*missing, 16), 0);
}

// ---- history, writes, alarms

TEST(HistoryTest, AnswersPointsInsideTheWindowPerRequestedTag) {
    // Points at 99 and 301 lie outside the window 100 to 300, whose ends are inclusive, so five of
    // the seven points come back.
    TServerData data;
    data.history["AAAA"] = {
        {99, 0.0},       {100, 1.5},           {150, int32_t{7}}, {200, std::string("abc")},
        {250, TValue{}}, {300, std::string()}, {301, 9.0}};
    TTestServer server(std::move(data));
    ASSERT_TRUE(server.Start());

    // Window start and end, two tags, their name lengths 4 and 7, padding to four, then the padded
    // names.
    auto reply = Exchange(server.Port(), TRawRequest(0x8000, "", "", "", "")
                                             .Int64(100)
                                             .Int64(300)
                                             .Int32(2)
                                             .Byte(4)
                                             .Byte(7)
                                             .PadFour()
                                             .Padded("AAAA")
                                             .Padded("BBBBBBB")
                                             .Frame());
    ASSERT_TRUE(reply);
    ASSERT_EQ(ReadI32(*reply, 0), static_cast<int32_t>(reply->size()));
    // The int32 at 16 counts the requested tags, including one without any history.
    EXPECT_EQ(ReadI32(*reply, 16), 2);
    EXPECT_EQ(ReadI64(*reply, 20), 100);  // base time: the window start
    // clang-format off
    const std::vector<uint8_t> results = {
        5, 0, 0, 0,                          // AAAA: five points
        253, 254, 3, 255, 0, 0, 0, 0,        // codes, pad
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,  // +0: 1.5
        50, 0, 0, 0, 7, 0, 0, 0,             // +50: 7
        100, 0, 0, 0, 'a', 'b', 'c', 0,      // +100: "abc"
        150, 0, 0, 0,                        // +150: null
        200, 0, 0, 0,                        // +200: empty text
        0, 0, 0, 0};                         // BBBBBBB: no points
    // clang-format on
    EXPECT_EQ(std::vector<uint8_t>(reply->begin() + 28, reply->end()), results);
}

TEST(WriteTest, KeepsEveryDecodedWrite) {
    TTestServer server;
    ASSERT_TRUE(server.Start());
    // Five writes; each first gives two bytes, the key's length and a code, then after padding to
    // four come the padded keys, each followed by its value: an int32, a double, a padded text,
    // and nothing for the last two.
    auto reply = Exchange(server.Port(), TRawRequest(0x7000, "C1", "P1", "u", "p")
                                             .Int32(5)
                                             .Byte(6)
                                             .Byte(254)
                                             .Byte(5)
                                             .Byte(253)
                                             .Byte(4)
                                             .Byte(2)
                                             .Byte(1)
                                             .Byte(255)
                                             .Byte(1)
                                             .Byte(0)
                                             .PadFour()
                                             .Padded("PUMP_1")
                                             .Int32(-2)
                                             .Padded("[!SP]")
                                             .Double(2.5)
                                             .Padded("MODE")
                                             .Padded("ON")
                                             .Padded("X")
                                             .Padded("Y")
                                             .Frame());
    ASSERT_TRUE(reply);
    // The writes are acknowledged with a bare 12-byte frame of status 0.
    EXPECT_EQ(*reply, (std::vector<uint8_t>{12, 0, 0, 0, 'K', 'R', '0', '0', 0, 0, 0, 0}));
    // Keys are kept as sent: "[!SP]" is not stripped, since TwinKey affects only the live values.
    const std::vector<TWrite> expected = {{"PUMP_1", 254, int32_t{-2}},
                                          {"[!SP]", 253, 2.5},
                                          {"MODE", 2, std::string("ON")},
                                          {"X", 255, TValue{}},
                                          {"Y", 0, std::string()}};
    const auto writes = server.Writes();
    ASSERT_EQ(writes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(writes[i].key, expected[i].key);
        EXPECT_EQ(writes[i].code, expected[i].code);
        EXPECT_EQ(writes[i].value, expected[i].value);
    }
}

// Decompresses with zlib's uncompress into at most 64 KiB, starting at from; an offset past the
// end or any zlib error gives an empty vector.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& in, size_t from) {
    std::vector<uint8_t> out(1 << 16);
    uLongf size = out.size();
    if (from > in.size() ||
        uncompress(out.data(), &size, in.data() + from, in.size() - from) != Z_OK) {
        return {};
    }
    out.resize(size);
    return out;
}

// Alarm 5 of region 2 starts with comment number 3; alarm 6 lies in region 7, so the list for
// region 2 returns only alarm 5.
TEST(AlarmTest, UploadedCommentsComeBackInTheListAndTheCounts) {
    TServerData data;
    TAlarm alarm;
    alarm.id = 5;
    alarm.occurred = 1000;
    alarm.level = 2;
    alarm.statusText = "On";
    alarm.region = 2;
    alarm.captions = {"Pump", "", ""};
    alarm.document = "d.pdf";
    alarm.comments = {{3, 900, "ann", "first", {}}};
    TAlarm other;
    other.id = 6;
    other.region = 7;
    data.alarms = {alarm, other};
    data.now = 1234567;
    TTestServer server(std::move(data));
    ASSERT_TRUE(server.Start());

    // A text upload (kind 0) of "hello" to alarm 5; the 24-byte reply gives the new comment number
    // 4 at 12 and the server's now at 16.
    auto text = Exchange(server.Port(), TRawRequest(0x4300, "C1", "P1", "operator", "p")
                                            .Int64(5)
                                            .Int32(0)
                                            .Counted("hello")
                                            .Int32(77)
                                            .Frame());
    ASSERT_TRUE(text);
    ASSERT_EQ(text->size(), 24u);
    EXPECT_EQ(ReadI32(*text, 12), 4);
    EXPECT_EQ(ReadI64(*text, 16), 1234567);
    // A photo upload (kind 1) with a three-byte picture gets the next number, 5.
    auto photo = Exchange(server.Port(), TRawRequest(0x4300, "C1", "P1", "operator", "p")
                                             .Int64(5)
                                             .Int32(1)
                                             .Int32(3)
                                             .Byte(0xFF)
                                             .Byte(0xD8)
                                             .Byte(0xFF)
                                             .Int32(77)
                                             .Frame());
    ASSERT_TRUE(photo);
    EXPECT_EQ(ReadI32(*photo, 12), 5);

    // Both uploads follow the loaded comment, each with the request's user as author and data.now
    // as time; the picture bytes come after their length of 3.
    auto comments = Exchange(server.Port(), TRawRequest(0x4200, "", "", "", "").Int64(5).Frame());
    ASSERT_TRUE(comments);
    // clang-format off
    const std::vector<uint8_t> expectedComments = {
        3, 0, 0, 0,                                        // count
        3, 0, 0, 0, 132, 3, 0, 0, 0, 0, 0, 0,              // number 3, time 900
        0, 0, 0, 0, 3, 'a', 'n', 'n', 5, 'f', 'i', 'r', 's', 't',  // text, author, text
        4, 0, 0, 0, 0x87, 0xD6, 0x12, 0, 0, 0, 0, 0,       // number 4, time 1234567
        0, 0, 0, 0, 8, 'o', 'p', 'e', 'r', 'a', 't', 'o', 'r', 5, 'h', 'e', 'l', 'l', 'o',
        5, 0, 0, 0, 0x87, 0xD6, 0x12, 0, 0, 0, 0, 0,       // number 5
        1, 0, 0, 0, 8, 'o', 'p', 'e', 'r', 'a', 't', 'o', 'r',  // photo, author
        3, 0, 0, 0, 0xFF, 0xD8, 0xFF};                     // picture bytes
    // clang-format on
    EXPECT_EQ(std::vector<uint8_t>(comments->begin() + 12, comments->end()), expectedComments);

    auto list =
        Exchange(server.Port(), TRawRequest(0x4100, "", "", "", "").Int32(1).Int32(2).Frame());
    ASSERT_TRUE(list);
    EXPECT_EQ(ReadI32(*list, 12), 1);  // only the alarm of region 2
    // The record is zlib data from offset 16, after the alarm count at 12; its comment count is 3
    // because the two uploads were added.
    const std::vector<uint8_t> record = Inflate(*list, 16);
    // clang-format off
    const std::vector<uint8_t> expectedRecord = {
        5, 0, 0, 0, 0, 0, 0, 0,                  // id
        0xE8, 3, 0, 0, 0, 0, 0, 0,               // occurred, recovered
        2, 0, 0, 0, 0, 0, 0, 0,                  // level, status code
        2, 'O', 'n', 2, 0, 0, 0,                 // status text, region
        4, 'P', 'u', 'm', 'p', 0, 0,             // captions
        0, 0, 0, 0, 0, 0,                        // infos, jump
        5, 'd', '.', 'p', 'd', 'f', 3, 0, 0, 0}; // document, comment count
    // clang-format on
    EXPECT_EQ(record, expectedRecord);
}

// ---- data folder

TEST(LoaderTest, ReadsTheDemoFolder) {
    const TServerData data = LoadServerData(KRV_TESTSERVER_DEMO_DATA);
    ASSERT_EQ(data.users.size(), 1u);
    EXPECT_EQ(data.users[0].authority, "1,2,3");
    ASSERT_TRUE(data.projects.contains("DEMO"));
    EXPECT_TRUE(std::filesystem::exists(data.projects.at("DEMO").folder / "SYSTEM.KRVMENU"));
    EXPECT_EQ(data.history.at("PUMP_1.FLOW").size(), 3u);
    ASSERT_EQ(data.trendCatalogue.size(), 6u);
    // The demo plant's rows name tags that --simulate moves, so the tag browser finds history.
    for (size_t i = 2; i < data.trendCatalogue.size(); ++i)
        EXPECT_TRUE(data.live.contains("[!" + data.trendCatalogue[i][1] + "]")) << i;
    ASSERT_EQ(data.alarms.size(), 3u);
    EXPECT_EQ(data.alarms[0].comments.size(), 1u);
    EXPECT_EQ(data.alarms[1].recovered, 0u);
    EXPECT_EQ(data.alarms[2].jump, "DETAIL.KRVE");
    EXPECT_TRUE(std::filesystem::exists(data.filesRoot / data.alarms[2].document));
    ASSERT_EQ(data.alarms[2].comments.size(), 2u);
    EXPECT_GT(data.alarms[2].comments[0].photo.size(), 8u);
    EXPECT_TRUE(data.alarms[2].comments[0].text.empty());
    // Live keys are stored in bracketed form, here with int, double and text values.
    EXPECT_EQ(data.live.at("[!PUMP_1]"), TValue{int32_t{1}});
    EXPECT_EQ(data.live.at("[!TANK_LEVEL]"), TValue{42.5});
    EXPECT_EQ(data.live.at("[!MODE]"), TValue{std::string("AUTO")});
}

TEST(LoaderTest, SkipsLinesThatDoNotParse) {
    TTempDir dir;
    // The first user line has only two fields and is dropped; CRLF endings still yield the
    // password "p".
    dir.Write("users.tsv", "C1\tu\r\nC1\tu\tp\t5\r\n");
    // Of five history lines two stay: "noon" is no time, "x" no known type and 1.5 no int, while a
    // date-and-time text is accepted as a time.
    dir.Write(
        "history.tsv",
        "T\t20\td\t2.5\nT\tnoon\td\t1\nT\t10\tx\t1\nT\t2024-01-01 00:00:10\ti\t7\nT\t5\ti\t1.5\n");
    // An alarm id of "abc" drops its line, while an empty third field still loads alarm 9.
    dir.Write("alarms.tsv", "abc\t1\t0\t1\t1\tx\t1\n9\t1\t\t1\t1\tx\t1\n");
    // A comment for alarm 8, which does not exist, is dropped.
    dir.Write("comments.tsv", "8\t1\t1\tu\tno such alarm\n9\t1\t1\tu\tok\n");
    // [!B] fails as an int and [!E] has an unknown type; null and text need no value, so [!D]
    // loads as empty text.
    dir.Write("live.tsv", "[!A]\td\t1.5\n[!B]\ti\tx\n[!C]\tn\n[!D]\ts\n[!E]\tq\t1\n");
    const TServerData data = LoadServerData(dir.Path());
    ASSERT_EQ(data.users.size(), 1u);
    EXPECT_EQ(data.users[0].password, "p");
    const auto& points = data.history.at("T");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].time, 20);
    EXPECT_EQ(points[1].time, 1704067210);
    EXPECT_EQ(points[1].value, TValue{int32_t{7}});
    ASSERT_EQ(data.alarms.size(), 1u);
    EXPECT_EQ(data.alarms[0].id, 9);
    ASSERT_EQ(data.alarms[0].comments.size(), 1u);
    EXPECT_EQ(data.alarms[0].comments[0].text, "ok");
    const std::map<std::string, TValue> live = {
        {"[!A]", 1.5}, {"[!C]", TValue{}}, {"[!D]", std::string()}};
    EXPECT_EQ(data.live, live);
}

TEST(LoaderTest, PhotoCommentsComeFromFilesOfTheDataFolder) {
    TTempDir dir;
    dir.Write("alarms.tsv", "9\t1\t\t1\t1\tx\t1\n");
    dir.Write("pics/a.png", "PNGBYTES");
    dir.Write("secret", "outside");
    // The sixth field names a photo file in the data folder: its bytes replace the text, and a
    // missing file, one reached through "..", or an absolute path drops the comment, while a line
    // without it keeps its text and an empty photo.
    dir.Write("comments.tsv",
              "9\t1\t1\tu\tignored\tpics/a.png\n"
              "9\t2\t1\tu\t\tpics/missing.png\n"
              "9\t3\t1\tu\t\t../secret\n"
              "9\t4\t1\tu\t\t/etc/hostname\n"
              "9\t5\t1\tu\ttext\n");
    const TServerData data = LoadServerData(dir.Path());
    ASSERT_EQ(data.alarms.size(), 1u);
    const auto& c = data.alarms[0].comments;
    // Comments 2, 3 and 4 were dropped, leaving ids 1 and 5.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].id, 1);
    EXPECT_EQ(std::string(c[0].photo.begin(), c[0].photo.end()), "PNGBYTES");
    EXPECT_EQ(c[0].text, "");
    EXPECT_EQ(c[1].id, 5);
    EXPECT_TRUE(c[1].photo.empty());
}

TEST(SimulationTest, ANewAlarmNowAndThen) {
    TServerData data;
    data.alarms.push_back({});
    data.alarms[0].id = 1002;
    data.alarms[0].region = 7;
    int raised = 0;
    // Over three periods, an alarm comes on each tick whose successor is a multiple of
    // kAlarmEveryTicks; for a period of 10 that is ticks 9, 19 and 29.
    for (int64_t tick = 0; tick < 3 * kAlarmEveryTicks; ++tick) {
        auto a = SimulatedAlarm(data, tick, 1700000000 + tick);
        if (!a) continue;
        ++raised;
        EXPECT_EQ((tick + 1) % kAlarmEveryTicks, 0);
        // Ids continue from the alarms in data, 1002 first, since each raised alarm is appended
        // before the next tick: 1003, 1004, 1005.
        EXPECT_EQ(a->id, 1002 + raised);
        // The region is that of the existing alarms.
        EXPECT_EQ(a->region, 7);
        EXPECT_EQ(a->recovered, 0u);
        // occurred is the wall time argument, not the tick.
        EXPECT_EQ(a->occurred, static_cast<uint32_t>(1700000000 + tick));
        data.alarms.push_back(*a);
    }
    EXPECT_EQ(raised, 3);
    // With no alarms at all, the simulated one gets region 1.
    EXPECT_EQ(SimulatedAlarm(TServerData{}, kAlarmEveryTicks - 1, 1)->region, 1);
}

}  // namespace
}  // namespace krv::test
