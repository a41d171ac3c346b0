/*
 * Checks that a screen page written by WriteScreen and read back by Load compares equal to the
 * page it came from, with one parameterized case per field or record kind. Each case starts from a
 * fresh page holding one object added by AddObject, then a lambda edits the page or the object
 * before ExpectRoundTrip writes, loads and compares it. On a mismatch both pages are printed as
 * JSON, so the differing field can be found. A second test gives WriteScreen single-object pages
 * that break one rule each and expects std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ScreenFixtures.h"
#include "ScreenJson.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

void ExpectRoundTrip(const TScreenPage& page) {
    // The writer's output goes straight into Load, so every byte sequence the writer emits must be
    // accepted by the reader; a load failure is reported through failed and error.
    const TLoad back = Load(WriteScreen(page));
    // ASSERT ends the case here, so the page comparison below never runs against a page that
    // failed to load.
    ASSERT_FALSE(back.failed) << back.error;
    // The check relies on the page's own operator==, so no case here can catch a field that
    // operator== ignores; the JSON dumps are only for diagnosis.
    EXPECT_TRUE(back.page == page) << "written:\n"
                                   << ScreenJson(page, "") << "read back:\n"
                                   << ScreenJson(back.page, "");
}

// name becomes the test-name suffix through the instantiation's name generator, so it must be
// unique within the Values list and contain only letters, digits or underscores.
struct RoundTripCase {
    std::string name;
    TObjectKind kind;
    // The edit receives both the page and the object just added; the cases that clear fItems or
    // replace the whole page ignore the object argument.
    std::function<void(TScreenPage&, TJDrawObject1&)> edit;
};

// gtest calls this to print a case, so failures show the case name rather than the bytes of the
// struct and its std::function.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ReaderGivesBackWhatTheWriterWrote) {
    TScreenPage page;
    // AddObject appends the object to the page and returns it, so the edit below changes the
    // object that is actually written.
    TJDrawObject1& o = AddObject(page, GetParam().kind, "obj");
    GetParam().edit(page, o);
    ExpectRoundTrip(page);
}

using P = TScreenPage;
using O = TJDrawObject1;

INSTANTIATE_TEST_SUITE_P(
    Records, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"PageSize", okBlock, [](P& p, O&) { p.fPageWidth = 1, p.fPageHeight = 9999; }},
        RoundTripCase{"PageBackColor", okBlock, [](P& p, O&) { p.fPageBackColor = 0xFFFFFFFF; }},
        RoundTripCase{"PagePicture", okBlock,
                      [](P& p, O&) { p.fPng = TPicture{FakePicture(3, 4, 400), 3, 4}; }},
        RoundTripCase{"NoObjects", okBlock, [](P& p, O&) { p.fItems.clear(); }},
        RoundTripCase{"GroupKind", okGroup, [](P&, O& o) { o.SetBox(1, 2, 3, 4); }},
        RoundTripCase{"LineKind", okLine, [](P&, O& o) { o.fPoints = {{1, 2}, {3, 4}}; }},
        RoundTripCase{"LinesKind", okLines, [](P&, O& o) { o.fPoints = {{1, 2}, {3, 4}, {5, 0}}; }},
        RoundTripCase{"PolygonKind", okPolygon, [](P&, O& o) { o.fPoints = {{0, 0}, {4, 0}, {2, 2}}; }},
        RoundTripCase{"CircleKind", okCircle, [](P&, O& o) { o.SetBox(5, 5, 10, 20); }},
        RoundTripCase{"ArcKind", okArcLine, [](P&, O& o) { o.fPoints = {{0, 0}, {1, 1}, {2, 0}}; }},
        RoundTripCase{"Name", okBlock, [](P&, O& o) { o.fName = "ポンプ\t\"1\""; }},
        RoundTripCase{"Angle", okBlock, [](P&, O& o) { o.fAngle = -12.25f; }},
        RoundTripCase{"BlockBox", okBlock, [](P&, O& o) { o.SetBox(0.1f, -7, 1e5f, 0); }},
        RoundTripCase{"BlockAtOrigin", okBlock, [](P&, O& o) { o.SetBox(0, 0, 0, 0); }},
        RoundTripCase{"BlockOwnPoints", okBlock,
                      [](P&, O& o) { o.SetBox(1, 1, 2, 2), o.fPoints = {{9, 9}, {8, 8}}; }},
        RoundTripCase{"BlockNoPoints", okBlock, [](P&, O& o) { o.SetBox(1, 1, 2, 2), o.fPoints.clear(); }},
        RoundTripCase{"LineBoxAndPoints", okLine,
                      [](P&, O& o) { o.SetBox(1, 1, 2, 2), o.fPoints = {{1, 1}, {3, 3}}; }},
        RoundTripCase{"Members", okGroup, [](P&, O& o) { o.fgrMem = {{"a", "", "B"}}; }},
        RoundTripCase{"LineBase", okBlock,
                      [](P&, O& o) { o.fLineAttrb[0] = {"", -1, 0, 7, 4, 2, 6}; }},
        RoundTripCase{"LineColorOpaque", okBlock,
                      [](P&, O& o) { o.fLineAttrb[0].fLineColor = 0xFFFFFFFF; }},
        RoundTripCase{"BrushBase", okBlock,
                      [](P&, O& o) {
                          // Aggregate initialization fills the fields in declaration order, so
                          // reordering TBrushAttrb's members would silently change what this case
                          // sets; its colours keep a top byte of 0xFF, unlike the 0x80 top byte
                          // the refusal test expects to be rejected.
                          o.fBrushAttrb[0] = {"",         -1, 0xFF000001, 0xFF000002, 5, 7, 1, 3,
                                              0xFF000003, 0xFF000004, 2, TPicture{FakePicture(1, 1), 1, 1},
                                              9};
                      }},
        RoundTripCase{"TextBase", okBlock,
                      [](P&, O& o) { o.fTextAttrb[0].fTextR = "a\xF0\x9F\x98\x80", o.fTextAttrb[0].fTextColor = 0xFF00FF00; }},
        RoundTripCase{"LongText", okBlock,
                      [](P&, O& o) { o.fTextAttrb[0].fTextR = std::string(127, 'y'); }},
        RoundTripCase{"LongerText", okBlock,
                      [](P&, O& o) { o.fTextAttrb[0].fTextR = std::string(40000, 'z'); }},
        RoundTripCase{"Align", okBlock,
                      [](P&, O& o) { o.fTextHAlign = TTextAlign::Trailing, o.fTextVAlign = TTextAlign::Leading; }},
        RoundTripCase{"AlignOneSide", okBlock, [](P&, O& o) { o.fTextVAlign = TTextAlign::Leading; }},
        RoundTripCase{"Transparency", okBlock, [](P&, O& o) { o.fTransparency = 55; }},
        RoundTripCase{"TextSize", okBlock, [](P&, O& o) { o.fTextSize = -3; }},
        RoundTripCase{"LineAlternates", okLine,
                      [](P&, O& o) {
                          // Alternates carry non-empty condition texts, because the refusal test
                          // expects an alternate with an empty condition to be rejected.
                          o.fLineAttrb.push_back({"c1", -1, 0, 2, 3, 4, 5});
                          o.fLineAttrb.push_back({"c2", -1, 0xFF000000, 1, 0, 0, 0});
                      }},
        RoundTripCase{"TextAlternates", okBlock,
                      [](P&, O& o) {
                          // An expression-like text and an empty text with colour 0 check that
                          // both extremes survive the trip.
                          o.fTextAttrb.push_back({"c1", -1, -1, "=[!A]", 0xFF112233});
                          o.fTextAttrb.push_back({"c2", -1, -1, "", 0});
                      }},
        RoundTripCase{"BrushAlternates", okBlock,
                      [](P&, O& o) {
                          TBrushAttrb e = {"c1", -1, 0xFF000001, 0xFF000002, 0, 2, 1, 1,
                                           0xFF000003, 0xFF000004, 3, TPicture{FakePicture(5, 6), 5, 6}, 1};
                          o.fBrushAttrb.push_back(e);
                          // The designated initializer leaves every other field at its default, so
                          // a mostly-default alternate is covered too.
                          o.fBrushAttrb.push_back({.fExpR = "c2"});
                      }},
        RoundTripCase{"DisplayAlternates", okBlock,
                      [](P&, O& o) {
                          // The fiDisp values 0, 1 and -4 cover zero, positive and negative.
                          o.fDispAttrb.push_back({"c1", 0, 0});
                          o.fDispAttrb.push_back({"c2", 0, 1});
                          o.fDispAttrb.push_back({"c3", 0, -4});
                      }},
        RoundTripCase{"Shadow", okBlock, [](P&, O& o) { o.fShadow = {true, -1, 2, 0xFF0A0B0C, 99}; }},
        RoundTripCase{"ShadowHidden", okBlock, [](P&, O& o) { o.fShadow = {false, 5, 6, 0xFFFFFFFF, 1}; }},
        RoundTripCase{"Font", okBlock, [](P&, O& o) { o.fTextFont = "Noto Sans CJK JP"; }},
        RoundTripCase{"Fill", okBlock,
                      [](P&, O& o) {
                          // fEnable is 5 rather than 0 or 1, so the writer must keep the whole
                          // value and not only a flag.
                          o.fFillAttrb.fEnable = 5;
                          o.fFillAttrb.fExpValueR = "v";
                          o.fFillAttrb.fExpMaxR = "mx";
                          o.fFillAttrb.fExpMinR = "mn";
                          o.fFillAttrb.fDir = 3;
                      }},
        RoundTripCase{"Jump", okBlock,
                      [](P&, O& o) { o.fEventAttrb.fJumpEnableR = "0", o.fEventAttrb.fJumpFileR = "A.KRVE"; }},
        RoundTripCase{"RenamePairs", okBlock,
                      [](P&, O& o) { o.fEventAttrb.fReplaceTag = {{"[!X]", "[!Y]"}, {"x", "x"}}; }},
        RoundTripCase{"WriteTexts", okBlock,
                      [](P&, O& o) {
                          TEventAttrb& e = o.fEventAttrb;
                          // Each of the seven texts is distinct, so two fields swapped by the
                          // writer or reader would make the pages differ.
                          e.fWriteExpR = "1", e.fMaxR = "2", e.fMinR = "3", e.fDlgTitleR = "4";
                          e.fDlgMsgR = "5", e.fWriteAssignR = "6", e.fTitleR = "7";
                      }},
        RoundTripCase{"WriteFlags", okBlock,
                      [](P&, O& o) {
                          TEventAttrb& e = o.fEventAttrb;
                          e.fWriteEnable = e.fDlgEnable = e.fDlgTitleEnable = e.fDlgMsgEnable = true;
                          e.fClose = true;
                          // fDigits is 15, just below the 16 that the refusal test expects to be
                          // rejected.
                          e.fWriteType = 2, e.fDigits = 15, e.fAuth = -1;
                      }},
        RoundTripCase{"Everything", okBlock, [](P& p, O&) { p = RichPage(); }}),
    [](const auto& info) { return info.param.name; });

// Every edit breaks exactly one rule on an otherwise default block, so each expected throw is
// caused by that rule alone.
TEST(ScreenWriter, RefusesModelsTheFileCannotHold) {
    const std::vector<std::function<void(TJDrawObject1&)>> edits = {
        [](TJDrawObject1& o) { o.fBrushAttrb[0].fBkColor = 0x80FFFFFF; },
        [](TJDrawObject1& o) { o.fLineAttrb[0].fLineColor = 0x01000000; },
        [](TJDrawObject1& o) { o.fLineAttrb.push_back({}); },  // alternate without condition
        [](TJDrawObject1& o) {
            // A rename pair with an empty replacement is refused, while the RenamePairs case shows
            // that a pair mapping a text to itself is accepted.
            o.fEventAttrb.fReplaceTag = {{"[!A]", ""}};
        },
        [](TJDrawObject1& o) { o.fEventAttrb.fDigits = 16; },
        [](TJDrawObject1& o) { o.fWidth = -1; },
        [](TJDrawObject1& o) { o.fMode2 = md2ArcLine; },
        [](TJDrawObject1& o) { o.fgrMem.emplace(); },
    };
    // The index is streamed into the failure message, so it names the edit that did not throw.
    for (size_t i = 0; i < edits.size(); ++i) {
        // A fresh page for each edit keeps earlier edits from affecting later ones.
        TScreenPage page;
        edits[i](AddObject(page, okBlock, "obj"));
        EXPECT_THROW(WriteScreen(page), std::invalid_argument) << "edit " << i;
    }
}

}  // namespace
}  // namespace krv
