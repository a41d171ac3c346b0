// Every request the client sends, byte for byte.
#include <cmath>
#include <fstream>
#include <functional>

#include "CommFixture.h"
#include "DateTime.h"

namespace krv {
namespace {

// One case of the byte-layout test: call drives the client, and expected builds the exact bytes
// the test server must record. Both run only inside the test body, after the fixture and
// Config.ini are ready.
struct RequestCase {
    const char* name;
    std::function<void(TKRVComm&)> call;
    std::function<std::vector<uint8_t>()> expected;
};

// GoogleTest prints a parameter through this overload in failure output. Only the name is shown,
// because the two std::function members have no printable form.
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestBytes : public CommFixture, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestBytes, MatchTheLayout) {
    // The directory has to exist before the ofstream opens Config.ini, or nothing is written. The
    // file supplies the C9, op and pw that TableQueryUsesStoredCredentials expects on the wire.
    std::filesystem::create_directories(dir + "/config/ozt/Korvane");
    std::ofstream(dir + "/config/ozt/Korvane/Config.ini")
        << "[Config]\nDefault_ITEM=0\nITEM01CUSTOMER=C9\nITEM01USER=op\nITEM01PASSWORD=pw\n";
    // None of the upload case's own arguments is 77, so the 32-bit 77 at the end of its expected
    // bytes comes from this session id.
    gSessionId = 77;
    GetParam().call(comm);
    // The ASSERT ends the test on a timeout, so LastRaw is compared only once a request has been
    // recorded.
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(60)));
    EXPECT_EQ(LastRaw(), GetParam().expected());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RequestBytes,
    ::testing::Values(
        RequestCase{"ProjectDownloadWithoutLocalArchive",
                    [](TKRVComm& c) {
                        TMemStream sr;
                        int64_t d = 0;
                        std::vector<int32_t> auth;
                        // The archive path does not exist. The expected bytes carry the 0 from d
                        // and only the base name PRJ, without the directory or extension.
                        c.DoDownload(sr, "/nonexistent/Projects/PRJ.krvproj", d, false, &auth);
                    },
                    [] { return RequestHeader(0x9000, "KR01").i64(0).u8(3).txt("PRJ").frame(); }},
        RequestCase{"FileDownload",
                    [](TKRVComm& c) {
                        TMemStream sr;
                        int64_t d = 77;
                        // The stamp goes out as it stands (77), followed by the length byte 10 of
                        // "docs/a.txt" and then the text.
                        c.DoDownload2(sr, "docs/a.txt", d);
                    },
                    [] { return RequestHeader(0x9002).i64(77).u8(10).txt("docs/a.txt").frame(); }},
        RequestCase{"FolderListing",
                    [](TKRVComm& c) {
                        std::vector<std::string> d;
                        std::vector<TServerFile> f;
                        c.GetServerDir("/menu", d, f);
                    },
                    [] { return RequestHeader(0x9001).u8(5).txt("/menu").frame(); }},
        RequestCase{"HistoryNameLengthsArePadded",
                    [](TKRVComm& c) {
                        std::vector<THistTag> tags(2);
                        tags[0].name = "ABCD";
                        tags[1].name = "ABCDEFG";
                        // The last argument picks the command: false gives 0x8000 here, and true
                        // gives 0x8001 in RawHistory.
                        c.GetHist(tags, UnixToDateTime(1000), UnixToDateTime(2000), false);
                    },
                    [] {
                        // Two names give the length bytes 4 and 7 plus two zero bytes, while
                        // RawHistory's one name gives one length byte plus three. The length bytes
                        // are therefore padded to four, and the times go out as whole Unix
                        // seconds.
                        return RequestHeader(0x8000)
                            .i64(1000)
                            .i64(2000)
                            .i32(2)
                            .u8(4)
                            .u8(7)
                            .zeros(2)
                            .txt("ABCD")
                            .txt("ABCDEFG")
                            .frame();
                    }},
        RequestCase{
            "RawHistory",
            [](TKRVComm& c) {
                std::vector<THistTag> tags(1);
                tags[0].name = "T";
                c.GetHist(tags, UnixToDateTime(5), UnixToDateTime(6), true);
            },
            [] {
                return RequestHeader(0x8001).i64(5).i64(6).i32(1).u8(1).zeros(3).txt("T").frame();
            }},
        RequestCase{"TrendCatalogueIsABareFrame",
                    [](TKRVComm& c) {
                        std::vector<std::string> sl;
                        // The expected bytes skip frame(). The leading 12 is the size of the whole
                        // message: four bytes each for itself, "KR00" and the command.
                        c.GetTrend(sl);
                    },
                    [] { return TBytes().i32(12).raw("KR00").i32(0x5100).b; }},
        RequestCase{"TableQueryUsesStoredCredentials",
                    [](TKRVComm& c) {
                        std::vector<std::string> sl;
                        c.GetBrowse(sl);
                    },
                    [] {
                        // The header is built by hand. Four length bytes 2, 0, 2, 2 are followed
                        // by only three texts, so the zero length carries no text.
                        return TBytes()
                            .i32(0)
                            .raw("KR00")
                            .i32(0x5000)
                            .u8(2)
                            .u8(0)
                            .u8(2)
                            .u8(2)
                            .txt("C9")
                            .txt("op")
                            .txt("pw")
                            .frame();
                    }},
        RequestCase{"IntegerWrite",
                    [](TKRVComm& c) {
                        TSVVal1 v;
                        v.fTy = tyInt;
                        v.fdbl = 1;
                        // Expected: a count of 1, then the name length 6 and a second byte 254,
                        // padded with two zeros to four bytes, then the name and the value as a
                        // 32-bit integer.
                        c.AddWrite("PUMP_1", v);
                        c.ExecWrite();
                    },
                    [] {
                        return RequestHeader(0x7000)
                            .i32(1)
                            .u8(6)
                            .u8(254)
                            .zeros(2)
                            .txt("PUMP_1")
                            .i32(1)
                            .frame();
                    }},
        RequestCase{"MixedWrites",
                    [](TKRVComm& c) {
                        TSVVal1 d, t, n, neg;
                        d.fTy = tyDouble;
                        d.fdbl = 2.5;
                        t.fTy = tySTRING;
                        t.fstr = "ON";
                        neg.fTy = tyInt;
                        neg.fdbl = -2.7;
                        c.AddWrite("[!A]", d);
                        c.AddWrite("B", t);
                        // n is never set, so it keeps a new cell's type and gets no value bytes
                        // after its name.
                        c.AddWrite("C", n);
                        c.AddWrite("D", neg);
                        c.ExecWrite();
                    },
                    [] {
                        // Each write adds two bytes before the texts: its name length and a second
                        // byte. That second byte is 253 for the double, 2 (the length of "ON") for
                        // the text, 255 for the unset cell and 254 for the integers. These eight
                        // bytes need no padding, and D's -2.7 goes out as -2, cut toward zero.
                        return RequestHeader(0x7000)
                            .i32(4)
                            .u8(4)
                            .u8(253)
                            .u8(1)
                            .u8(2)
                            .u8(1)
                            .u8(255)
                            .u8(1)
                            .u8(254)
                            .txt("[!A]")
                            .f64(2.5)
                            .txt("B")
                            .txt("ON")
                            .txt("C")
                            .txt("D")
                            .i32(-2)
                            .frame();
                    }},
        RequestCase{"AlarmLists",
                    [](TKRVComm& c) {
                        // A count, then each id as a 32-bit integer in the given order.
                        c.DoDownloadAlarm({1, 2, 3});
                    },
                    [] { return RequestHeader(0x4100).i32(3).i32(1).i32(2).i32(3).frame(); }},
        RequestCase{"AlarmComments",
                    [](TKRVComm& c) { c.DoDownloadAlarmComment(0x0102030405060708LL); },
                    [] { return RequestHeader(0x4200).i64(0x0102030405060708LL).frame(); }},
        RequestCase{"UploadSendsTheWholePayload",
                    [](TKRVComm& c) {
                        TMemStream payload(std::string("xyz"));
                        payload.SetPosition(3);  // left at its end by the caller
                        int32_t id2 = 0;
                        int64_t dt = 0;
                        // All of "xyz" is expected although the stream stands at its end, so the
                        // payload is read from its start, not from the position.
                        c.DoUploadAlarmComment(9, payload, id2, dt);
                    },
                    [] { return RequestHeader(0x4300).i64(9).raw("xyz").i32(77).frame(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// With all four login globals cleared, the header is four four-byte fields, the last of them zero,
// ahead of the i64 argument.
TEST_F(CommFixture, EmptyLoginValuesMakeASixteenByteHeader) {
    gCustomer.Clear();
    gProject.Clear();
    gUser.Clear();
    gPassword.Clear();
    comm.DoDownloadAlarmComment(1);
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(60)));
    EXPECT_EQ(LastRaw(), TBytes().i32(0).raw("KR00").i32(0x4200).i32(0).i64(1).frame());
}

TEST_F(CommFixture, AWriteQueueSentOnceThenEmpty) {
    comm.ExecWrite();  // nothing ever queued: nothing is sent
    TSVVal1 v;
    v.fTy = tyInt;
    v.fdbl = 3;
    ASSERT_TRUE(comm.AddWrite("K", v));
    comm.ExecWrite();
    comm.ExecWrite();  // queued before but nothing since: an empty write
    // There are two requests, not three: the first ExecWrite sent nothing. The third, checked
    // below, has a count of zero, so the queue is emptied once it is sent.
    ASSERT_TRUE(server.WaitForRequests(2, std::chrono::seconds(60)));
    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].raw, RequestHeader(0x7000).i32(0).frame());
}

TEST_F(CommFixture, UnsendableTextsAreRefusedNotTruncated) {
    TSVVal1 text;
    text.fTy = tySTRING;
    text.fstr = std::string(201, 'x');
    TSVVal1 nan;
    nan.fTy = tyInt;
    nan.fdbl = std::nan("");
    TSVVal1 huge;
    huge.fTy = tyInt;
    huge.fdbl = 1e300;
    TSVVal1 ok;
    ok.fTy = tyDouble;
    // Each limit is checked at its edge: a 256-character name and a 201-character text are
    // refused, while 255 and 200 pass below. NaN and 1e300 have no 32-bit integer value.
    EXPECT_FALSE(comm.AddWrite(std::string(256, 'k'), ok));
    EXPECT_FALSE(comm.AddWrite("k", text));
    EXPECT_FALSE(comm.AddWrite("k", nan));
    EXPECT_FALSE(comm.AddWrite("k", huge));
    text.fstr.resize(200);
    EXPECT_TRUE(comm.AddWrite(std::string(255, 'k'), text));

    // An overlong user name makes both calls fail before sending: GetServerDir gives -1,
    // DoDownload2 gives dsNoReply, and the server records nothing.
    gUser.Set(std::string(256, 'u'));
    std::vector<std::string> d;
    std::vector<TServerFile> f;
    EXPECT_EQ(comm.GetServerDir("/", d, f), -1);
    TMemStream sr;
    int64_t stamp = 0;
    EXPECT_EQ(comm.DoDownload2(sr, "a", stamp), dsNoReply);
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace krv
