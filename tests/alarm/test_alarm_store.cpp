// The alarm payload decoder, the checksum and the read marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "AlarmBytes.h"
#include "AlarmDB.h"
#include "AlarmPayload.h"
#include "AlarmText.h"
#include "Globals.h"
#include "Inflate.h"
#include "MemoryLimit.h"
#include "ReadMarks.h"

namespace krv {
namespace {

// A record with only its status text set and every other field left at its default.
TAlarmRec1 WithStatus(const std::string& s) {
    TAlarmRec1 r;
    r.fStatusText = s;
    return r;
}

// The checksum adds the two times, the status code, the comment count and the UTF-16 unit sums of
// the status text, captions and infos; "abc" gives 97 + 98 + 99 = 294.
TEST(AlarmChecksum, Table) {
    struct Case {
        const char* name;
        TAlarmRec1 rec;
        int64_t cs;
    };
    TAlarmRec1 times;
    times.fDt1 = 0xFFFFFFFFu;  // unsigned, not -1
    times.fDt2 = 10;
    // -5 + 3 = -2: the status code counts with its sign.
    TAlarmRec1 signedOnes;
    signedOnes.fStatusCode = -5;
    signedOnes.fiComment = 3;
    TAlarmRec1 texts;
    texts.fCap = {"a", "b", "c"};                     // 97 + 98 + 99
    texts.fInfo = {"A", "", "", "", "\xE3\x81\x82"};  // 65 + U+3042
    // Fields outside the checksum are set on top of "abc", so the sum must stay 294.
    TAlarmRec1 ignored = WithStatus("abc");
    ignored.fID = 77;
    ignored.fLevel = 9;
    ignored.fRegion = 4;
    ignored.fJump = "X.KRVE";
    ignored.fpdf = "/doc.pdf";
    ignored.fiReaded = 1;
    ignored.fIndex = 3;
    const Case cases[] = {
        {"empty", TAlarmRec1{}, 0},
        {"abc", WithStatus("abc"), 294},
        {"outside BMP counts both surrogates", WithStatus("\xF0\x9F\x98\x80"), 0xD83D + 0xDE00},
        {"bad UTF-8 counts U+FFFD", WithStatus(SanitizeUtf8("a\xFF")), 97 + 0xFFFD},
        {"times unsigned", times, 4294967295LL + 10},
        {"status and comments signed", signedOnes, -2},
        {"captions and infos", texts, 97 + 98 + 99 + 65 + 0x3042},
        {"id, level, region, jump, document, marks left out", ignored, 294},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rec.GetCS(), c.cs) << c.name;
}

TEST(AlarmChecksum, TextSumWrapsIn32Bits) {
    // 40000 x U+FFFD passes 2^31: the sum wraps to a negative signed value.
    std::string s;
    for (int i = 0; i < 40000; ++i) s += "\xEF\xBF\xBD";
    // 0xFFFD × 40000 = 2621320000, which is above 2^31; as int32 it is 2621320000 − 4294967296 =
    // −1673647296.
    const uint32_t sum = 0xFFFDu * 40000u;
    EXPECT_EQ(Utf16UnitSum(s), static_cast<int32_t>(sum));
    EXPECT_LT(Utf16UnitSum(s), 0);
}

// Each malformed spot becomes U+FFFD: a cut sequence gives one replacement, while an overlong form
// or a surrogate gives one per byte.
TEST(AlarmText, Sanitize) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xE3\x81\x82", "\xE3\x81\x82"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE3\x81", "\xEF\xBF\xBD"},                              // cut sequence: one replacement
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(SanitizeUtf8(c.in), c.out);
}

// --- payload decoder -----------------------------------------------------------------

struct Decoded {
    bool ok;
    std::vector<std::unique_ptr<TAlarmRec1>> list;
};

// Takes the stream by value so a case's payload can be moved in; ok and the list come back
// together so a failure can be checked for an empty list.
Decoded Decode(TMemStream s) {
    Decoded d;
    d.ok = DecodeAlarmPayload(s, d.list);
    return d;
}

// Fields come back as written and records in the order sent.
TEST(AlarmPayload, RecordsInServerOrder) {
    auto a = Alarm(7, 1000, 0, 3, "HIGH", "Tank");
    a.fRegion = 2;
    a.fJump = "DETAIL.KRVE";
    a.fpdf = "/docs/manual.pdf";
    a.fStatusCode = -4;
    a.fiComment = 2;
    // A negative id and times above INT32_MAX must come back unchanged, the times as unsigned.
    const auto b = Alarm(-3, 4000000000u, 4000000100u, 1, "LOW");
    const Decoded d = Decode(AlarmPayload({a, b}));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.list.size(), 2u);
    const TAlarmRec1& r = *d.list[0];
    EXPECT_EQ(r.fID, 7);
    EXPECT_EQ(r.fDt1, 1000u);
    EXPECT_EQ(r.fLevel, 3);
    EXPECT_EQ(r.fStatusCode, -4);
    EXPECT_EQ(r.fStatusText, "HIGH");
    EXPECT_EQ(r.fRegion, 2);
    EXPECT_EQ(r.fCap[0], "Tank");
    EXPECT_EQ(r.fInfo[4], "Info5");
    EXPECT_EQ(r.fJump, "DETAIL.KRVE");
    EXPECT_EQ(r.fpdf, "/docs/manual.pdf");
    EXPECT_EQ(r.fiComment, 2);
    EXPECT_EQ(d.list[1]->fID, -3);
    EXPECT_EQ(d.list[1]->fDt1, 4000000000u);
    EXPECT_EQ(d.list[1]->fDt2, 4000000100u);
}

TEST(AlarmPayload, Table) {
    TMemStream one;
    PutRecord(one, Alarm(1, 10, 0, 1, "S"));
    std::vector<uint8_t> raw = one.Bytes();
    // Dropping the last 3 bytes cuts into the final comment count, so the record cannot be
    // completed.
    std::vector<uint8_t> cut(raw.begin(), raw.end() - 3);
    std::vector<uint8_t> extra = raw;
    // Five stray bytes follow a whole record; they are ignored because the count says one record.
    extra.insert(extra.end(), {1, 2, 3, 4, 5});

    TMemStream badUtf8Raw;
    PutRecord(badUtf8Raw, Alarm(2, 10, 0, 1, "a\xFF"));

    // Appends bytes after whatever the stream holds and rewinds it for the decoder.
    auto withTail = [](TMemStream s, std::vector<uint8_t> tail) {
        s.SetPosition(s.Size());
        s.Write(tail.data(), tail.size());
        s.SetPosition(0);
        return s;
    };
    // Dropping 6 bytes removes zlib's 4-byte Adler-32 trailer and 2 bytes of deflate data, so
    // inflation cannot finish.
    auto truncatedZ = [](TMemStream s) {
        std::vector<uint8_t> b(s.Bytes().begin(), s.Bytes().end() - 6);
        return TMemStream(b);
    };
    TMemStream badZ;
    WriteInt32(badZ, 0);
    WriteInt32(badZ, 1);
    badZ.Write("not zlib at all");
    badZ.SetPosition(0);
    // Six bytes: a status word and only two bytes of the count.
    TMemStream shortHead(std::vector<uint8_t>{0, 0, 0, 0, 1, 0});

    // The cases show several rules. The zlib stream is inflated and checked even when the count is
    // 0 or negative. Bytes after the records or after the stream are ignored. Any failure leaves
    // the list empty rather than partial.
    const struct {
        const char* name;
        TMemStream payload;
        bool ok;
        size_t count;
    } cases[] = {
        {"N = 0", AlarmPayload(0, raw), true, 0},
        {"N negative", AlarmPayload(-5, raw), true, 0},
        {"N = 0 with a bad stream", withTail(TMemStream(std::vector<uint8_t>(8, 0)), {1, 2}), false,
         0},
        {"one record", AlarmPayload(1, raw), true, 1},
        {"bytes after the records", AlarmPayload(1, extra), true, 1},
        {"bytes after the zlib stream", withTail(AlarmPayload(1, raw), {9, 9, 9}), true, 1},
        {"record list cut short", AlarmPayload(1, cut), false, 0},
        {"more records than bytes", AlarmPayload(2, raw), false, 0},
        {"truncated zlib stream", truncatedZ(AlarmPayload(1, raw)), false, 0},
        {"not zlib", std::move(badZ), false, 0},
        {"shorter than the header", std::move(shortHead), false, 0},
        {"bad UTF-8 is replaced", AlarmPayload(1, badUtf8Raw.Bytes()), true, 1},
    };
    for (const auto& c : cases) {
        // The cases are const, so each payload is copied before being moved into Decode.
        TMemStream s = c.payload;
        const Decoded d = Decode(std::move(s));
        EXPECT_EQ(d.ok, c.ok) << c.name;
        EXPECT_EQ(d.list.size(), c.count) << c.name;
    }
    // Decoded again outside the table to check the replacement text itself: 0xFF becomes EF BF BD.
    TMemStream bad = AlarmPayload(1, badUtf8Raw.Bytes());
    const Decoded d = Decode(std::move(bad));
    ASSERT_EQ(d.list.size(), 1u);
    EXPECT_EQ(d.list[0]->fStatusText, "a\xEF\xBF\xBD");
}

TEST(AlarmPayload, InflateCap) {
    // A megabyte of zeros deflates to far fewer bytes, so the cap is measured against the inflated
    // size only.
    const std::vector<uint8_t> zeros(1 << 20, 0);
    const auto z = Deflate(zeros);
    std::vector<uint8_t> out;
    EXPECT_TRUE(InflateZlib(z.data(), z.size(), out, zeros.size()));
    EXPECT_EQ(out.size(), zeros.size());
    // A cap one byte short of the output fails and leaves out empty, not holding the part inflated
    // so far.
    EXPECT_FALSE(InflateZlib(z.data(), z.size(), out, zeros.size() - 1));
    EXPECT_TRUE(out.empty());
}

TEST(AlarmPayload, OverTheDefaultCap) {
    // 65 MiB of zeros inflate past the 64 MiB cap: no reply, not a partial list.
    TMemStream raw;
    raw.Resize((size_t{65} << 20));
    const Decoded d = Decode(AlarmPayload(1, raw.Bytes()));
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.list.empty());
}

// 0x7fffffff alarms declared over 64 MiB of zeros (the inflate cap): refused by the count
// before any record is made.
TMemStream ImpossibleCount() {
    // Zero bytes read as records whose numbers are 0 and texts empty, so 64 MiB hold at most
    // 67108864 / kMinAlarmRecordBytes records, far fewer than the count declares.
    return AlarmPayload(0x7FFFFFFF, std::vector<uint8_t>(kMaxInflated, 0));
}

TEST(AlarmPayload, AnImpossibleCountIsRefusedBeforeAllocating) {
    TMemStream s = ImpossibleCount();
    std::vector<std::unique_ptr<TAlarmRec1>> list;
    std::string error;
    // The error text names the declared count and the inflated size.
    EXPECT_FALSE(DecodeAlarmPayload(s, list, &error));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(error, "The alarm list declares 2147483647 alarms in 67108864 bytes");
    // The bound is the smallest record: as many empty records as fit are a list.
    const size_t fit = 1000 / kMinAlarmRecordBytes;
    TMemStream exact = AlarmPayload(static_cast<int32_t>(fit), std::vector<uint8_t>(1000, 0));
    EXPECT_TRUE(DecodeAlarmPayload(exact, list, &error));
    EXPECT_EQ(list.size(), fit);
    TMemStream over = AlarmPayload(static_cast<int32_t>(fit + 1), std::vector<uint8_t>(1000, 0));
    EXPECT_FALSE(DecodeAlarmPayload(over, list, &error));
    EXPECT_EQ(error, "The alarm list declares 24 alarms in 1000 bytes");
}

// A well-formed list longer than a list can show is refused whole, before its records are
// made; one of the largest size is a list.
TEST(AlarmPayload, AListOverTheCapIsRefused) {
    std::vector<std::unique_ptr<TAlarmRec1>> list;
    std::string error;
    // Each payload holds exactly n smallest records of zeros, so only the cap on list length can
    // refuse it.
    const auto payload = [](int32_t n) {
        return AlarmPayload(n,
                            std::vector<uint8_t>(static_cast<size_t>(n) * kMinAlarmRecordBytes, 0));
    };
    TMemStream over = payload(kMaxAlarms + 1);
    EXPECT_FALSE(DecodeAlarmPayload(over, list, &error));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(error, "The alarm list holds 200001 alarms, more than the 200000 a list can show");
    TMemStream largest = payload(kMaxAlarms);
    EXPECT_TRUE(DecodeAlarmPayload(largest, list, &error)) << error;
    EXPECT_EQ(list.size(), static_cast<size_t>(kMaxAlarms));
}

// The same reply decoded in a child process whose address space is the test's own plus
// 256 MiB: the inflated 64 MiB fit, a record per 43 bytes (about 800 MiB) would not.
TEST(AlarmPayload, AnImpossibleCountStaysWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not hold under the address sanitizer";
#endif
    TMemStream s = ImpossibleCount();
    // The limit leaves room for the 64 MiB of inflated bytes but not for a record per declared
    // alarm, so only a refusal before allocating can return 0.
    const int code = test::RunWithinMemory(size_t{256} << 20, [&s] {
        try {
            std::vector<std::unique_ptr<TAlarmRec1>> list;
            std::string error;
            return DecodeAlarmPayload(s, list, &error) ? 1 : 0;
        } catch (const std::bad_alloc&) {
            return 2;
        }
    });
    EXPECT_EQ(code, 0) << "1: decoded, 2: out of memory, 10: no limit";
}

// --- read marks ----------------------------------------------------------------------

TEST(ReadMarks, ParseTable) {
    // Each line is an id and a checksum as signed 64-bit decimals split by a tab, ending in CR LF
    // or LF. The first bad line stops parsing and the lines before it stay. Text after a field's
    // number is ignored, and a later line for the same id replaces the earlier one.
    const struct {
        const char* name;
        std::string text;
        TReadMarks marks;
    } cases[] = {
        {"CR LF", "1\t10\r\n2\t-20\r\n", {{1, 10}, {2, -20}}},
        {"LF only", "1\t10\n2\t20\n", {{1, 10}, {2, 20}}},
        {"no final line end", "1\t10\r\n2\t20", {{1, 10}, {2, 20}}},
        {"empty line stops", "1\t10\r\n2\t20\r\n\r\n3\t30\r\n", {{1, 10}, {2, 20}}},
        {"one field stops", "1\t10\r\n2\r\n3\t30\r\n", {{1, 10}}},
        {"field without digits stops", "1\t10\r\nx\t20\r\n3\t30\r\n", {{1, 10}}},
        {"checksum without digits stops", "1\t10\r\n2\tabc\r\n3\t30\r\n", {{1, 10}}},
        {"blank is part of a field", "1\t10\r\n 2\t20\r\n", {{1, 10}}},
        {"later duplicate wins", "1\t10\r\n1\t11\r\n", {{1, 11}}},
        {"trailing text ignored", "1x\t10 y\r\n2\t20\tmore\r\n", {{1, 10}, {2, 20}}},
        {"64-bit values",
         "9223372036854775807\t-9223372036854775808\r\n",
         {{INT64_MAX, INT64_MIN}}},
        {"out of range stops", "99999999999999999999\t1\r\n", {}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseReadMarks(c.text), c.marks) << c.name;
}

// The mark file is named server_project.read inside the folder; slashes and backslashes in either
// name become underscores, so ".." can no longer climb out of it.
TEST(ReadMarks, PathStaysInFolder) {
    EXPECT_EQ(ReadMarkPath("/a/Alarm", "127.0.0.1", "DEMO"), "/a/Alarm/127.0.0.1_DEMO.read");
    EXPECT_EQ(ReadMarkPath("/a/Alarm", "../../x", "p/q"), "/a/Alarm/.._.._x_p_q.read");
    EXPECT_EQ(ReadMarkPath("/a/Alarm", "h\\..", ".."), "/a/Alarm/h_.._...read");
}

TEST(ReadMarks, FormatWritesReadRecordsOnly) {
    TAlarmRec1 a = WithStatus("abc");
    a.fID = 5;
    a.fiReaded = 1;
    TAlarmRec1 b;
    b.fID = 6;
    TAlarmRec1 c;
    c.fID = -7;
    c.fStatusCode = -3;
    c.fiReaded = 1;
    // Only read records are written, each as id, tab, checksum and CR LF: a gives 294 from "abc",
    // c gives -3 from its status code, and unread b is left out.
    EXPECT_EQ(FormatReadMarks({&a, &b, &c}), "5\t294\r\n-7\t-3\r\n");
    EXPECT_EQ(FormatReadMarks({&b}), "");
}

// --- the store with marks ------------------------------------------------------------

class AlarmStoreFixture : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, and gServer and gProject fix the mark file's name
    // as srv_PRJ.read.
    void SetUp() override {
        char tmpl[] = "/tmp/krv-alarm-XXXXXX";
        dir = mkdtemp(tmpl);
        gServer.Set("srv");
        gProject.Set("PRJ");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void WriteMarks(const std::string& text) {
        std::ofstream(dir + "/srv_PRJ.read", std::ios::binary) << text;
    }
    std::string ReadMarksFile() {
        std::ifstream in(dir + "/srv_PRJ.read", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir;
};

TEST_F(AlarmStoreFixture, MarksApplyOnlyWithTheSameChecksum) {
    const auto a = Alarm(1, 100, 0, 1, "A");
    const auto b = Alarm(2, 100, 0, 1, "B");
    const auto c = Alarm(3, 100, 0, 1, "C");
    // a: current checksum; b: checksum from before it recovered; c: no mark.
    auto bOld = b;
    // b's earlier checksum differs by its fDt2 of 200, so its old mark no longer matches and b
    // reads as unread again.
    bOld.fDt2 = 0;
    auto bNow = b;
    bNow.fDt2 = 200;
    WriteMarks("1\t" + std::to_string(a.GetCS()) + "\r\n2\t" + std::to_string(bOld.GetCS()) +
               "\r\n");
    TMemStream reply = AlarmPayload({a, bNow, c});
    TAlarmDB db;
    db.Apply(&reply, dir);
    ASSERT_TRUE(db.fbValid);
    ASSERT_EQ(db.fList.size(), 3u);
    EXPECT_EQ(db.fList[0]->fiReaded, 1);
    EXPECT_EQ(db.fList[1]->fiReaded, 0);
    EXPECT_EQ(db.fList[2]->fiReaded, 0);
    EXPECT_EQ(db.UnreadCount(), 2);

    // Opening c and saving writes every read record, in list order; old marks go.
    db.fList[2]->fiReaded = 1;
    // Saving rewrites the whole file from the list, so b's stale mark is dropped.
    ASSERT_TRUE(db.SaveMR(dir));
    EXPECT_EQ(ReadMarksFile(),
              "1\t" + std::to_string(a.GetCS()) + "\r\n3\t" + std::to_string(c.GetCS()) + "\r\n");
}

TEST_F(AlarmStoreFixture, FailedSyncKeepsTheMarks) {
    WriteMarks("1\t5\r\n");
    TAlarmDB db;
    // Without a reply the store stays invalid and refuses to save, so the mark file on disk is not
    // overwritten.
    db.Apply(nullptr, dir);  // no reply
    EXPECT_FALSE(db.fbValid);
    EXPECT_FALSE(db.SaveMR(dir));
    // Three declared records in three raw bytes fail to decode and leave the list empty.
    TMemStream cut = AlarmPayload(3, {1, 2, 3});
    db.Apply(&cut, dir);
    EXPECT_FALSE(db.fbValid);
    EXPECT_TRUE(db.fList.empty());
    EXPECT_FALSE(db.SaveMR(dir));
    EXPECT_EQ(ReadMarksFile(), "1\t5\r\n");
}

// A sync that brings no list keeps the last one, its read marks and its badge count, and
// says why; the next list that comes replaces it and clears the reason.
TEST_F(AlarmStoreFixture, ASyncWithoutAListKeepsTheLastOne) {
    TMemStream one;
    PutRecord(one, Alarm(9, 10, 0, 1, "S"));
    std::vector<uint8_t> cut = one.Bytes();
    // Cutting 5 bytes removes the document text's length byte and the comment count.
    cut.resize(cut.size() - 5);
    TMemStream notZlib;
    WriteInt32(notZlib, 0);
    WriteInt32(notZlib, 1);
    notZlib.Write("not zlib at all");
    const struct {
        const char* name;
        std::optional<TMemStream> reply;
        std::string error;
    } cases[] = {
        {"no reply", std::nullopt, "No reply from the server"},
        {"inflate error", notZlib, "The alarm list does not inflate"},
        {"cut list", AlarmPayload(1, cut), "The alarm list is cut short at alarm 1 of 1"},
        {"more records than bytes", AlarmPayload(2, one.Bytes()),
         "The alarm list declares 2 alarms in 82 bytes"},
        {"impossible count", AlarmPayload(0x7FFFFFFF, std::vector<uint8_t>(4096, 0)),
         "The alarm list declares 2147483647 alarms in 4096 bytes"},
        {"shorter than its header", TMemStream(std::vector<uint8_t>{0, 0, 0, 0, 1}),
         "The alarm list reply is too short"},
    };
    // 82 bytes hold one record from Alarm(9, 10, 0, 1, "S"), too few for the two that the
    // more-records case declares.
    const auto a = Alarm(1, 100, 0, 1, "A");
    const auto b = Alarm(2, 100, 0, 1, "B");
    WriteMarks("1\t" + std::to_string(a.GetCS()) + "\r\n");
    // Each case starts from a fresh store loaded with a and b, with a already read through its
    // mark.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAlarmDB db;
        TMemStream good = AlarmPayload({a, b});
        ASSERT_TRUE(db.Apply(&good, dir));
        ASSERT_EQ(db.UnreadCount(), 1);
        // The case is const and notZlib was left at its end after writing, so a copy is rewound
        // before decoding.
        std::optional<TMemStream> reply = c.reply;
        if (reply) reply->SetPosition(0);
        EXPECT_FALSE(db.Apply(reply ? &*reply : nullptr, dir));
        EXPECT_TRUE(db.fbValid);
        ASSERT_EQ(db.fList.size(), 2u);
        EXPECT_EQ(db.fList[1]->fID, 2);
        EXPECT_EQ(db.UnreadCount(), 1);
        EXPECT_EQ(db.fError, c.error);
        EXPECT_TRUE(db.SaveMR(dir));  // the kept list's marks can still be saved
        TMemStream next = AlarmPayload({b});
        // A good reply after the failure replaces the kept list and clears the reason.
        EXPECT_TRUE(db.Apply(&next, dir));
        EXPECT_EQ(db.fList.size(), 1u);
        EXPECT_TRUE(db.fError.empty());
        // The mark file is written back so the next case starts from the same marks.
        WriteMarks("1\t" + std::to_string(a.GetCS()) + "\r\n");
    }
}

TEST_F(AlarmStoreFixture, EmptyListWritesAnEmptyFile) {
    WriteMarks("1\t5\r\n");
    // An empty but valid list saves as an empty file, dropping the old mark.
    TMemStream reply = AlarmPayload({});
    TAlarmDB db;
    db.Apply(&reply, dir);
    ASSERT_TRUE(db.fbValid);
    ASSERT_TRUE(db.SaveMR(dir));
    EXPECT_EQ(ReadMarksFile(), "");
}

}  // namespace
}  // namespace krv
