// The texts krv-screen-json lists as registered, in the order of the screen's load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Registrations.h"
#include "ScreenJson.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

// Turns each registration into "use=text", so a single vector comparison checks the order, the
// uses and the texts together.
std::vector<std::string> Uses(const TScreenPage& page) {
    std::vector<std::string> out;
    for (const auto& r : RegistrationsOf(page)) out.push_back(r.use + "=" + r.text);
    return out;
}

// Within an object, the expected order is: live text, line conditions from last to first, brush,
// display, then text conditions from last to first, each followed by its alternate's live text.
// After those come the fill, jump, write and dialog entries. Objects follow one another in page
// order.
TEST(Registrations, FollowTheLoadOrder) {
    TScreenPage page;
    TJDrawObject1& o = AddObject(page, okBlock, "o");
    // The leading "=" marks a live text, and it is registered without the "=", as "[!T]".
    o.fTextAttrb[0].fTextR = "=[!T]";
    o.fLineAttrb.push_back({.fExpR = "l1"});
    o.fLineAttrb.push_back({.fExpR = "l2"});
    o.fBrushAttrb.push_back({.fExpR = "b1"});
    o.fDispAttrb.push_back({"d1", 0, 0});
    o.fTextAttrb.push_back({.fExpR = "t1", .fTextR = "=[!X]"});
    // "fixed" has no leading "=", so this alternate registers only its condition t2 and no live
    // text.
    o.fTextAttrb.push_back({.fExpR = "t2", .fTextR = "fixed"});
    // All three fill expressions are set and the fill is enabled, so value, maximum and minimum
    // are all registered.
    o.fFillAttrb = {.fEnable = 2, .fExpValueR = "v", .fExpMaxR = "mx", .fExpMinR = "mn"};
    o.fEventAttrb.fJumpEnableR = "j";
    o.fEventAttrb.fJumpFileR = "F.KRVE";
    o.fEventAttrb.fWriteEnable = true;
    o.fEventAttrb.fWriteAssignR = "[!W]";
    // With write type 7 the write value is registered. The NumberEntry and TextEntry cases show
    // that types 1 and 2 do not register it.
    o.fEventAttrb.fWriteType = 7;
    o.fEventAttrb.fWriteExpR = "w";
    o.fEventAttrb.fDlgEnable = true;
    o.fEventAttrb.fDlgMsgEnable = true;
    // The title enable is not set, so this title is not registered, while the enabled message "m"
    // is.
    o.fEventAttrb.fDlgTitleR = "not an expression";
    o.fEventAttrb.fDlgMsgR = "m";
    // A second object's live text comes after every entry of the first object.
    AddObject(page, okLine, "second").fTextAttrb[0].fTextR = "=1";
    EXPECT_EQ(Uses(page),
              (std::vector<std::string>{
                  "live text=[!T]", "line condition 2=l2", "line condition 1=l1",
                  "brush condition 1=b1", "display condition 1=d1", "text condition 2=t2",
                  "live text 1=[!X]", "text condition 1=t1", "fill value=v", "fill maximum=mx",
                  "fill minimum=mn", "jump condition=j", "write target=[!W]", "write value=w",
                  "dialog message=m", "live text=1"}));
}

struct EventCase {
    std::string name;
    TEventAttrb event;
    std::vector<std::string> uses;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class EventRegistrationTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventRegistrationTest, RegistersWhatTheEventUses) {
    TScreenPage page;
    AddObject(page, okBlock, "o").fEventAttrb = GetParam().event;
    EXPECT_EQ(Uses(page), GetParam().uses);
}

// A jump is registered only when it has a file and its condition is not "0", "1" or empty. A write
// needs both the enable and a target. Entry maximum appears for write type 1, but the minimum does
// not appear for type 2. With the default type, the write value is registered even when it is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Events, EventRegistrationTest,
    ::testing::Values(
        EventCase{"JumpNever", {.fJumpEnableR = "0", .fJumpFileR = "F"}, {}},
        EventCase{"JumpAlways", {.fJumpEnableR = "1", .fJumpFileR = "F"}, {}},
        EventCase{"JumpEmpty", {.fJumpEnableR = "", .fJumpFileR = "F"}, {}},
        EventCase{"JumpNoTarget", {.fJumpEnableR = "x"}, {}},
        EventCase{"JumpCondition", {.fJumpEnableR = "x", .fJumpFileR = "F"}, {"jump condition=x"}},
        EventCase{"WriteNoTarget", {.fWriteEnable = true, .fWriteExpR = "w"}, {}},
        EventCase{"WriteOff", {.fWriteAssignR = "[!W]", .fWriteExpR = "w"}, {}},
        EventCase{"NumberEntry",
                  {.fWriteEnable = true,
                   .fWriteType = 1,
                   .fWriteAssignR = "[!W]",
                   .fWriteExpR = "w",
                   .fMaxR = "9"},
                  {"write target=[!W]", "entry maximum=9"}},
        EventCase{"TextEntry",
                  {.fWriteEnable = true, .fWriteType = 2, .fWriteAssignR = "[!W]", .fMinR = "1"},
                  {"write target=[!W]"}},
        EventCase{"DialogTitle",
                  {.fWriteEnable = true,
                   .fWriteAssignR = "[!W]",
                   .fDlgEnable = true,
                   .fDlgTitleEnable = true,
                   .fDlgTitleR = "t"},
                  {"write target=[!W]", "write value=", "dialog title=t"}}),
    [](const auto& info) { return info.param.name; });

// The fill is enabled but has no minimum expression, so nothing at all is registered for it.
TEST(Registrations, FillNeedsAllThreeExpressions) {
    TScreenPage page;
    AddObject(page, okBlock, "o").fFillAttrb = {.fEnable = 1, .fExpValueR = "v", .fExpMaxR = "m"};
    EXPECT_TRUE(RegistrationsOf(page).empty());
}

// The line and brush conditions have the same text, so they must share index 0 in the expression
// list. The error passed in is written out verbatim as the "error" field.
TEST(ScreenJson, SharesIndicesOfIdenticalExpressionsAndShowsTheError) {
    TScreenPage page;
    TJDrawObject1& o = AddObject(page, okBlock, "o");
    o.fLineAttrb.push_back({.fExpR = "[!A]"});
    o.fBrushAttrb.push_back({.fExpR = "[!A]"});
    const std::string json = ScreenJson(page, "Screen file is damaged (byte 9)");
    EXPECT_NE(json.find("\"error\": \"Screen file is damaged (byte 9)\""), std::string::npos);
    // The search starts at "expressions", so an index that appears earlier in the JSON is not
    // counted.
    const std::string exps = json.substr(json.find("\"expressions\""));
    EXPECT_NE(exps.find("\"index\": 0"), std::string::npos) << json;
    EXPECT_EQ(exps.find("\"index\": 1"), std::string::npos) << json;
}

}  // namespace
}  // namespace krv
