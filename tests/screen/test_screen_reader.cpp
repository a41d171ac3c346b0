// The reader against files written byte by byte, with the record numbers of the format.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "ScreenFixtures.h"

namespace krv {
namespace {

// Shorthand for a payload that holds only one int32.
TScreenBytes I(int32_t v) {
    return TScreenBytes().Int32(v);
}
// Shorthand for a payload that holds only a text, with no length prefix.
TScreenBytes T(std::string_view text) {
    return TScreenBytes().Text(text);
}

struct RecordCase {
    std::string name;
    uint8_t tag;
    TScreenBytes payload;
    std::function<void(const TJDrawObject1&)> check;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class ObjectRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ObjectRecordTest, SetsItsField) {
    const auto& c = GetParam();
    // Each record is followed by one the reader skips, to show it took exactly its payload.
    const auto file = OneObjectFile(5, TScreenBytes().Record(c.tag, c.payload).Record(99, I(1)));
    const TLoad load = Load(file);
    c.check(OnlyObject(load));
}

using O = TJDrawObject1;

// Colour records use the FillColor conversion, so 0x0000FF becomes 0xFFFF0000. The "no colour"
// value gives opaque white for brush and shadow colours but zero for the line colour.
INSTANTIATE_TEST_SUITE_P(
    Tags, ObjectRecordTest,
    ::testing::Values(
        RecordCase{"Angle4", 4, TScreenBytes().Double(-45.5),
                   [](const O& o) { EXPECT_EQ(o.fAngle, -45.5f); }},
        RecordCase{"BkColor5", 5, I(0x0000FF),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fBkColor, 0xFFFF0000u); }},
        RecordCase{"BkColorNone5", 5, I(0x1FFFFFFF),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fBkColor, 0xFFFFFFFFu); }},
        RecordCase{"BkStyle6", 6, I(4),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fBkStyle, 4); }},
        RecordCase{"Members8", 8, TScreenBytes().Int32(2).NamedText("A").NamedText("b"),
                   [](const O& o) {
                       EXPECT_EQ(o.fgrMem, (std::vector<std::string>{"A", "b"}));
                   }},
        RecordCase{"NoMembers8", 8, I(0), [](const O& o) { EXPECT_FALSE(o.fgrMem); }},
        RecordCase{"GradEnable9", 9, I(1),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fGradEnable, 1); }},
        RecordCase{"GradMode10", 10, I(3),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fGradMode, 3); }},
        RecordCase{"GradColor11", 11, I(0x112233),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fGradColor1, 0xFF332211u); }},
        RecordCase{"GradColor12", 12, I(0x445566),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fGradColor2, 0xFF665544u); }},
        RecordCase{"Box13", 13, TScreenBytes().Double(1).Double(2).Double(10).Double(20),
                   [](const O& o) {
                       EXPECT_EQ((std::array<float, 4>{o.fLeft, o.fTop, o.fWidth, o.fHeight}),
                                 (std::array<float, 4>{1, 2, 10, 20}));
                       EXPECT_EQ(o.fPoints, (std::vector<TPointF>{
                                                {1, 2}, {11, 2}, {11, 22}, {1, 22}, {1, 2}}));
                   }},
        RecordCase{"Picture14", 14, TScreenBytes().Raw(FakePicture(7, 5)),
                   [](const O& o) {
                       ASSERT_TRUE(o.fBrushAttrb[0].fBmp);
                       EXPECT_EQ(*o.fBrushAttrb[0].fBmp, (TPicture{FakePicture(7, 5), 7, 5}));
                   }},
        RecordCase{"Points15", 15, TScreenBytes().Double(1).Double(2).Double(3).Double(4),
                   [](const O& o) {
                       EXPECT_EQ(o.fPoints, (std::vector<TPointF>{{1, 2}, {3, 4}}));
                   }},
        RecordCase{"NoPoints15", 15, TScreenBytes(),
                   [](const O& o) { EXPECT_TRUE(o.fPoints.empty()); }},
        RecordCase{"Points16", 16,
                   TScreenBytes().Double(1).Double(2).Byte(9).Double(3).Double(4).Byte(9),
                   [](const O& o) {
                       EXPECT_EQ(o.fPoints, (std::vector<TPointF>{{1, 2}, {3, 4}}));
                   }},
        RecordCase{"LineColor17", 17, I(0x1FFFFFFF),
                   [](const O& o) { EXPECT_EQ(o.fLineAttrb[0].fLineColor, 0u); }},
        RecordCase{"Text18", 18, T("Tank A"),
                   [](const O& o) { EXPECT_EQ(o.fTextAttrb[0].fTextR, "Tank A"); }},
        RecordCase{"OddText18", 18, TScreenBytes().Text("ab").Byte('c'),
                   [](const O& o) { EXPECT_EQ(o.fTextAttrb[0].fTextR, "ab"); }},
        RecordCase{"LoneSurrogate18", 18, TScreenBytes().Byte(0x3D).Byte(0xD8).Text("x"),
                   [](const O& o) { EXPECT_EQ(o.fTextAttrb[0].fTextR, "\xEF\xBF\xBDx"); }},
        RecordCase{"TextColor20", 20, I(0x00FF00),
                   [](const O& o) { EXPECT_EQ(o.fTextAttrb[0].fTextColor, 0xFF00FF00u); }},
        RecordCase{"Transparency21", 21, I(30), [](const O& o) { EXPECT_EQ(o.fTransparency, 30); }},
        RecordCase{"TextSize22", 22, I(9), [](const O& o) { EXPECT_EQ(o.fTextSize, 9); }},
        RecordCase{"LineWidth23", 23, I(6),
                   [](const O& o) { EXPECT_EQ(o.fLineAttrb[0].fLineWidth, 6); }},
        RecordCase{"LineStyle25", 25, I(5),
                   [](const O& o) { EXPECT_EQ(o.fLineAttrb[0].fLineStyle, 5); }},
        RecordCase{"Tag28Dropped", 28,
                   TScreenBytes().Int32(2).Byte(0).Int32(7).Byte(4).Text("ab").Int32(1).Int32(2),
                   [](const O& o) {
                       EXPECT_EQ(o, [] {
                           TJDrawObject1 d;
                           d.fName = "obj";
                           d.fMode2 = md2Close;
                           return d;
                       }());
                   }},
        RecordCase{"PicMode30", 30, I(2),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fPicMode, 2); }},
        RecordCase{"Arrow34", 34, I(6),
                   [](const O& o) { EXPECT_EQ(o.fLineAttrb[0].fLineArrow1, 6); }},
        RecordCase{"Arrow35", 35, I(7),
                   [](const O& o) { EXPECT_EQ(o.fLineAttrb[0].fLineArrow2, 7); }},
        RecordCase{"ShadowOn36", 36, I(1), [](const O& o) { EXPECT_TRUE(o.fShadow.Visible); }},
        RecordCase{"ShadowTwo36", 36, I(2), [](const O& o) { EXPECT_FALSE(o.fShadow.Visible); }},
        RecordCase{"ShadowColor37", 37, I(0x1FFFFFFF),
                   [](const O& o) { EXPECT_EQ(o.fShadow.Color, 0xFFFFFFFFu); }},
        RecordCase{"ShadowH38", 38, I(-3), [](const O& o) { EXPECT_EQ(o.fShadow.HOffset, -3); }},
        RecordCase{"ShadowV39", 39, I(4), [](const O& o) { EXPECT_EQ(o.fShadow.VOffset, 4); }},
        RecordCase{"ShadowAlpha40", 40, I(60),
                   [](const O& o) { EXPECT_EQ(o.fShadow.fTransparency, 60); }},
        RecordCase{"BrushMode43", 43, I(8),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fBrushMode, 8); }},
        RecordCase{"Font46", 46, T("MS Gothic"),
                   [](const O& o) { EXPECT_EQ(o.fTextFont, "MS Gothic"); }},
        RecordCase{"BrColor51", 51, I(0x0000FF),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fBrColor, 0xFFFF0000u); }},
        RecordCase{"BkEnable52", 52, I(0),
                   [](const O& o) { EXPECT_EQ(o.fBrushAttrb[0].fBkColorEnable, 0); }},
        RecordCase{"FillEnable53", 53, I(2),
                   [](const O& o) { EXPECT_EQ(o.fFillAttrb.fEnable, 2); }},
        RecordCase{"FillValue54", 54, T("v"),
                   [](const O& o) { EXPECT_EQ(o.fFillAttrb.fExpValueR, "v"); }},
        RecordCase{"FillMax55", 55, T("mx"),
                   [](const O& o) { EXPECT_EQ(o.fFillAttrb.fExpMaxR, "mx"); }},
        RecordCase{"FillMin56", 56, T("mn"),
                   [](const O& o) { EXPECT_EQ(o.fFillAttrb.fExpMinR, "mn"); }},
        RecordCase{"FillDir57", 57, I(3), [](const O& o) { EXPECT_EQ(o.fFillAttrb.fDir, 3); }},
        RecordCase{"JumpEnable58", 58, T("1"),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fJumpEnableR, "1"); }},
        RecordCase{"JumpFile59", 59, T("B.KRVE"),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fJumpFileR, "B.KRVE"); }},
        RecordCase{"WriteType64", 64, I(5),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fWriteType, 5); }},
        RecordCase{"WriteExp65", 65, T("e"),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fWriteExpR, "e"); }},
        RecordCase{"Max66", 66, T("99"), [](const O& o) { EXPECT_EQ(o.fEventAttrb.fMaxR, "99"); }},
        RecordCase{"Min67", 67, T("-1"), [](const O& o) { EXPECT_EQ(o.fEventAttrb.fMinR, "-1"); }},
        RecordCase{"DlgEnable70", 70, I(-7),
                   [](const O& o) { EXPECT_TRUE(o.fEventAttrb.fDlgEnable); }},
        RecordCase{"DlgTitle71", 71, T("t"),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fDlgTitleR, "t"); }},
        RecordCase{"DlgMsg72", 72, T("m"),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fDlgMsgR, "m"); }},
        RecordCase{"WriteEnable73", 73, I(2),
                   [](const O& o) { EXPECT_TRUE(o.fEventAttrb.fWriteEnable); }},
        RecordCase{"WriteAssign74", 74, T("[!T]"),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fWriteAssignR, "[!T]"); }},
        RecordCase{"DlgTitleEnable75", 75, I(1),
                   [](const O& o) { EXPECT_TRUE(o.fEventAttrb.fDlgTitleEnable); }},
        RecordCase{"DlgMsgEnable76", 76, I(1),
                   [](const O& o) { EXPECT_TRUE(o.fEventAttrb.fDlgMsgEnable); }},
        RecordCase{"Title77", 77, T("入力"),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fTitleR, "入力"); }},
        RecordCase{"Digits78", 78, I(4), [](const O& o) { EXPECT_EQ(o.fEventAttrb.fDigits, 4); }},
        RecordCase{"DigitsHigh78", 78, I(1000),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fDigits, 15); }},
        RecordCase{"DigitsLow78", 78, I(-2),
                   [](const O& o) { EXPECT_EQ(o.fEventAttrb.fDigits, 0); }},
        RecordCase{"Close79", 79, I(1), [](const O& o) { EXPECT_TRUE(o.fEventAttrb.fClose); }},
        RecordCase{"Auth80", 80, I(12), [](const O& o) { EXPECT_EQ(o.fEventAttrb.fAuth, 12); }},
        RecordCase{"Skipped24", 24, T("whatever"),
                   [](const O& o) { EXPECT_EQ(o.fTextAttrb[0].fTextR, ""); }},
        RecordCase{"Skipped81", 81, TScreenBytes().Raw(std::vector<uint8_t>(300, 0)),
                   [](const O& o) { EXPECT_EQ(o.fName, "obj"); }}),
    [](const auto& info) { return info.param.name; });

struct AlignCase {
    uint8_t h, v;
    TTextAlign hAlign, vAlign;
};

class AlignTest : public ::testing::TestWithParam<AlignCase> {};

// The first record 19 sets both sides to code 0. Codes 3 and 255 in the second record therefore
// leave Leading in place instead of changing it.
TEST_P(AlignTest, MapsFileCodes) {
    const auto& c = GetParam();
    // An earlier record sets both sides to Leading, so unknown codes show they change nothing.
    const auto file = OneObjectFile(5, TScreenBytes()
                                           .Record(19, TScreenBytes().Byte(0).Byte(0))
                                           .Record(19, TScreenBytes().Byte(c.h).Byte(c.v)));
    const TJDrawObject1& o = OnlyObject(Load(file));
    EXPECT_EQ(o.fTextHAlign, c.hAlign);
    EXPECT_EQ(o.fTextVAlign, c.vAlign);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, AlignTest,
    ::testing::Values(AlignCase{0, 1, TTextAlign::Leading, TTextAlign::Trailing},
                      AlignCase{1, 2, TTextAlign::Trailing, TTextAlign::Center},
                      AlignCase{2, 0, TTextAlign::Center, TTextAlign::Leading},
                      AlignCase{3, 255, TTextAlign::Leading, TTextAlign::Leading}));

TEST(ScreenReader, KindsSetBothModes) {
    // The kind byte sets both modes at once. The unknown kinds 1 and 200 load like kind 2.
    const std::vector<std::tuple<uint8_t, TDrawMode, TDrawMode2>> kinds = {
        {2, mdBlock, md2Lines},     {3, mdLine, md2Lines},    {4, mdLines, md2Lines},
        {5, mdBlock, md2Close},     {6, mdPolygon, md2Close}, {7, mdCircle, md2Close},
        {8, mdArcLine, md2ArcLine}, {1, mdBlock, md2Lines},   {200, mdBlock, md2Lines}};
    for (const auto& [kind, mode, mode2] : kinds) {
        const TJDrawObject1& o = OnlyObject(Load(OneObjectFile(kind, {})));
        EXPECT_EQ(o.fMode, mode) << int(kind);
        EXPECT_EQ(o.fMode2, mode2) << int(kind);
    }
}

// A file that has only the end tag gives the default 640 × 480 page, with no picture and no items.
// A background colour already set on the page is left unchanged.
TEST(ScreenReader, EmptyFileIsAnEmptyPageThatKeepsItsColour) {
    TScreenPage page;
    page.fPageBackColor = 0xFF00FF00;
    // The header text in FileStart must be skipped without affecting the page.
    TMemStream sr(TScreenBytes().FileStart(1, "header text").Byte(0).Data());
    InternalLoadFromStream(sr, page, {}, FakeDecoder());
    EXPECT_EQ(page.fPageWidth, 640);
    EXPECT_EQ(page.fPageHeight, 480);
    EXPECT_EQ(page.fPageBackColor, 0xFF00FF00u);
    EXPECT_FALSE(page.fPng);
    EXPECT_TRUE(page.fItems.empty());
}

TEST(ScreenReader, UnsupportedVersionRaisesError) {
    // Each of these version bytes makes the load fail with the error text "ERROR".
    for (uint8_t version : {0, 2, 255}) {
        const TLoad load = Load(TScreenBytes().FileStart(version).Byte(0).Data());
        EXPECT_TRUE(load.failed);
        EXPECT_EQ(load.error, "ERROR");
    }
}

TEST(ScreenReader, PageRecords) {
    // Records 1, 7 and 15 carry length bytes of 0 or 77 that the reader ignores. It reads their
    // contents directly: width and height, the object, and the bytes after 15. Record 99 is
    // skipped by its length.
    const auto file = TScreenBytes()
                          .FileStart()
                          // the lengths of records 1, 7 and 15 are not used
                          .Byte(1)
                          .Byte(0)
                          .Int32(800)
                          .Int32(600)
                          .Record(2, I(0x0000FF))
                          .Record(3, TScreenBytes().Raw(FakePicture(4, 3, 20)))
                          .Byte(15)
                          .Byte(77)
                          .Byte(3)
                          .Byte(1)
                          .Byte(2)
                          .Byte(3)
                          .Record(99, T("skipped"))
                          .Byte(7)
                          .Byte(0)
                          .Byte(5)
                          .Byte(0)
                          .NamedText("o")
                          .Byte(0)
                          .Byte(0)
                          .Byte(0)
                          .Data();
    const TLoad load = Load(file);
    ASSERT_FALSE(load.failed) << load.error;
    EXPECT_EQ(load.page.fPageWidth, 800);
    EXPECT_EQ(load.page.fPageHeight, 600);
    // The page colour uses the same byte swap as object colours, so 0x0000FF becomes 0xFFFF0000.
    EXPECT_EQ(load.page.fPageBackColor, 0xFFFF0000u);
    EXPECT_EQ(load.page.fPng, (TPicture{FakePicture(4, 3, 20), 4, 3}));
    ASSERT_EQ(load.page.fItems.size(), 1u);
    EXPECT_EQ(load.page.fItems[0]->fName, "o");
}

// The 0xEE after the end tag would fail the load if the reader went on past the end tag.
TEST(ScreenReader, NothingAfterTheEndTagIsRead) {
    auto file = TScreenBytes().FileStart().Byte(0).Data();
    file.push_back(0xEE);
    EXPECT_FALSE(Load(file).failed);
}

// 127 characters take 254 bytes, and length byte 254 is taken as that length. Byte 255 instead
// introduces a longer length field, read through EscapedLen.
TEST(ScreenReader, LengthByte254IsALengthAnd255Escapes) {
    const std::string text127(127, 'q');  // 254 bytes of UTF-16
    const auto plain = OneObjectFile(5, TScreenBytes().Byte(18).Byte(254).Text(text127));
    EXPECT_EQ(OnlyObject(Load(plain)).fTextAttrb[0].fTextR, text127);
    const auto escaped = OneObjectFile(5, TScreenBytes().Byte(18).EscapedLen(4).Text("ab"));
    EXPECT_EQ(OnlyObject(Load(escaped)).fTextAttrb[0].fTextR, "ab");
    // An escaped length of 0 gives an empty record 18, and the record 22 after it still reads
    // correctly.
    const auto shortEscape =
        OneObjectFile(5, TScreenBytes().Byte(18).EscapedLen(0).Record(22, I(3)));
    EXPECT_EQ(OnlyObject(Load(shortEscape)).fTextSize, 3);
}

TEST(ScreenReader, BoxAndPointsWhicheverComesLast) {
    const auto box = TScreenBytes().Double(0).Double(0).Double(2).Double(2);
    const auto pts = TScreenBytes().Double(5).Double(6).Double(7).Double(8);
    const std::vector<TPointF> boxPts{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    const std::vector<TPointF> ownPts{{5, 6}, {7, 8}};
    // For closed kinds, whichever of record 13 and record 15 comes later sets the points.
    EXPECT_EQ(
        OnlyObject(Load(OneObjectFile(5, TScreenBytes().Record(15, pts).Record(13, box)))).fPoints,
        boxPts);
    EXPECT_EQ(
        OnlyObject(Load(OneObjectFile(5, TScreenBytes().Record(13, box).Record(15, pts)))).fPoints,
        ownPts);
    // a line keeps its own points whatever the order
    EXPECT_EQ(
        OnlyObject(Load(OneObjectFile(3, TScreenBytes().Record(15, pts).Record(13, box)))).fPoints,
        ownPts);
    // A line gets no points from a box, so a box alone leaves its points empty.
    EXPECT_TRUE(OnlyObject(Load(OneObjectFile(3, TScreenBytes().Record(13, box)))).fPoints.empty());
    // a group is an open block: it gets the box's points too
    EXPECT_EQ(OnlyObject(Load(OneObjectFile(2, TScreenBytes().Record(13, box)))).fPoints, boxPts);
}

// A repeated scalar record keeps its last value, so the text size is 2. Each member record
// replaces the list, except the count of -1, which leaves "b". Each list record 26 appends its
// elements, giving three line entries.
TEST(ScreenReader, RecordsThatRepeat) {
    const auto line = [](const char* cond) {
        return TScreenBytes().Int32(1).Record(31, I(1)).Record(32, T(cond)).Byte('!');
    };
    const auto file = OneObjectFile(5, TScreenBytes()
                                           .Record(22, I(1))
                                           .Record(22, I(2))
                                           .Record(8, TScreenBytes().Int32(1).NamedText("a"))
                                           .Record(8, TScreenBytes().Int32(1).NamedText("b"))
                                           .Record(8, I(-1))
                                           .Record(26, line("c1"))
                                           .Record(26, line("c2")));
    const TJDrawObject1& o = OnlyObject(Load(file));
    EXPECT_EQ(o.fTextSize, 2);
    EXPECT_EQ(o.fgrMem, std::vector<std::string>{"b"});
    ASSERT_EQ(o.fLineAttrb.size(), 3u);
    EXPECT_EQ(o.fLineAttrb[1].fExpR, "c1");
    EXPECT_EQ(o.fLineAttrb[2].fExpR, "c2");
}

TEST(ScreenReader, ElementSubRecords) {
    // Inside an element, the object's record numbers fill the alternate. Record 99 before the
    // closing '!' is skipped.
    const auto elem = [](uint8_t tag, TScreenBytes fields) {
        return TScreenBytes().Record(tag, TScreenBytes()
                                              .Int32(1)
                                              .Record(31, I(1))
                                              .Record(32, T("c"))
                                              .Append(fields)
                                              .Record(99, T("skipped"))
                                              .Byte('!'));
    };
    const auto file = OneObjectFile(
        5, TScreenBytes()
               .Append(elem(26, TScreenBytes()
                                    .Record(17, I(0xFF))
                                    .Record(23, I(2))
                                    .Record(25, I(3))
                                    .Record(34, I(4))
                                    .Record(35, I(5))))
               .Append(elem(29, TScreenBytes()
                                    .Record(5, I(1))
                                    .Record(6, I(2))
                                    .Record(9, I(3))
                                    .Record(10, I(4))
                                    .Record(11, I(5))
                                    .Record(12, I(6))
                                    .Record(14, TScreenBytes().Raw(FakePicture(1, 2)))
                                    .Record(30, I(7))
                                    .Record(43, I(8))
                                    .Record(51, I(9))
                                    .Record(52, I(0))))
               .Append(elem(27, TScreenBytes().Record(18, T("txt")).Record(20, I(0x1FFFFFFF))))
               .Append(elem(44, TScreenBytes().Record(45, I(1)))));
    const TJDrawObject1& o = OnlyObject(Load(file));
    ASSERT_EQ(o.fLineAttrb.size(), 2u);
    // Colour sub-records are converted as at object level: 0xFF gives 0xFFFF0000, and 1 and 9 give
    // 0xFF010000 and 0xFF090000.
    EXPECT_EQ(o.fLineAttrb[1], (TLineAttrb{"c", -1, 0xFFFF0000, 2, 3, 4, 5}));
    ASSERT_EQ(o.fBrushAttrb.size(), 2u);
    EXPECT_EQ(o.fBrushAttrb[1],
              (TBrushAttrb{"c", -1, 0xFF010000, 0xFF090000, 0, 2, 3, 4, 0xFF050000, 0xFF060000, 7,
                           TPicture{FakePicture(1, 2), 1, 2}, 8}));
    ASSERT_EQ(o.fTextAttrb.size(), 2u);
    EXPECT_EQ(o.fTextAttrb[1], (TTextAttrb{"c", -1, -1, "txt", 0}));
    ASSERT_EQ(o.fDispAttrb.size(), 2u);
    // Record 45 inside a display element sets its third field to 1.
    EXPECT_EQ(o.fDispAttrb[1], (TDispAttrb{"c", 0, 1}));
}

TEST(ScreenReader, RenamePairs) {
    // Each pair has a '=' source record and a '>' target record, and is closed by '!'. The record
    // 99 in between is skipped.
    const auto pair = [](const char* src, const char* des) {
        TScreenBytes p;
        if (*src) p.Record('=', T(src));
        p.Record(99, T("skipped"));
        if (*des) p.Record('>', T(des));
        return p.Byte('!');
    };
    const auto file = OneObjectFile(5, TScreenBytes().Record(60, TScreenBytes()
                                                                     .Int32(4)
                                                                     .Append(pair("[!A]", "[!B]"))
                                                                     .Append(pair("[!C]", ""))
                                                                     .Append(pair("", "[!D]"))
                                                                     .Append(pair("x", "y"))));
    // The map would turn [!A] into [!Z], yet the pair keeps [!A]. Pairs that lack either side are
    // dropped, leaving two of the four.
    const TJDrawObject1& o = OnlyObject(Load(file, {{"[!A]", "[!Z]"}}));
    // pairs never pass through the rename map; a pair needs both tags
    EXPECT_EQ(o.fEventAttrb.fReplaceTag,
              (std::vector<TReplaceTagAttrb>{{"[!A]", "[!B]"}, {"x", "y"}}));
}

// The decoder refuses the second object's picture, so the load fails with a message. Both objects
// stay, including the one that was being read when the failure happened.
TEST(ScreenReader, PicturesTheDecoderRefusesFailTheLoad) {
    const auto bad = std::vector<uint8_t>{'J', 'U', 'N', 'K'};
    const auto file = TScreenBytes()
                          .FileStart()
                          .Record(7, TScreenBytes()
                                         .Byte(5)
                                         .Byte(0)
                                         .NamedText("first")
                                         .Byte(0)
                                         .Byte(5)
                                         .Byte(0)
                                         .NamedText("second")
                                         .Record(14, TScreenBytes().Raw(bad))
                                         .Byte(0)
                                         .Byte(0))
                          .Byte(0)
                          .Data();
    const TLoad load = Load(file);
    EXPECT_TRUE(load.failed);
    EXPECT_FALSE(load.error.empty());
    // the objects read so far stay
    ASSERT_EQ(load.page.fItems.size(), 2u);
    EXPECT_EQ(load.page.fItems[1]->fName, "second");

    // std::invalid_argument is a logic_error. The catch below therefore matches only if the reader
    // rethrows it as a runtime_error carrying the decoder's message.
    const TPictureDecoder throwing = [](std::span<const uint8_t>) -> std::optional<TPictureSize> {
        throw std::invalid_argument("decoder says no");
    };
    TScreenPage page;
    TMemStream sr(file);
    try {
        InternalLoadFromStream(sr, page, {}, throwing);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "decoder says no");
    }
}

// With no decoder, record 14's payload is kept as it is: 13 characters of two bytes each give 26
// bytes.
TEST(ScreenReader, WithoutDecoderAnyPictureBytesAreKept) {
    const auto file = OneObjectFile(5, TScreenBytes().Record(14, T("not a picture")));
    TScreenPage page;
    TMemStream sr(file);
    InternalLoadFromStream(sr, page, {}, {});
    ASSERT_EQ(page.fItems.size(), 1u);
    ASSERT_TRUE(page.fItems[0]->fBrushAttrb[0].fBmp);
    EXPECT_EQ(page.fItems[0]->fBrushAttrb[0].fBmp->fData.size(), 26u);
}

}  // namespace
}  // namespace krv
