/*
 * Checks a new draw object's defaults, the command tail that ToReplaceStr builds from rename
 * pairs, TransformPoint's matrix convention, and how LinkGroups links objects to groups.
 * LinkGroups matches member names without regard to case, cuts the link that would close a loop,
 * and ForEachGroupAbove walks the resulting fgroup chain with a step limit. The group tests keep
 * their objects in a vector of unique_ptr so the raw fgroup pointers stay valid while the vector
 * grows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DrawObject.h"
#include "GroupLinks.h"

namespace krv {
namespace {

TEST(DrawObject, NewObjectHasOneBaseElementPerList) {
    const TJDrawObject1 o;
    // Each attribute list starts with exactly one base element, and the active indices pick that
    // element: their sum of 0 means all four are 0. Expression indices of -1 mean no compiled
    // expression.
    EXPECT_EQ(o.fLineAttrb, (std::vector<TLineAttrb>{TLineAttrb{"", -1, 0xFF000000, 1, 0, 0, 0}}));
    EXPECT_EQ(o.fBrushAttrb.size(), 1u);
    const TBrushAttrb& b = o.fBrushAttrb[0];
    EXPECT_EQ(b.fBkColor, 0xFFFFFFFFu);
    EXPECT_EQ(b.fBrColor, 0xFFFFFFFFu);
    EXPECT_EQ(b.fBkColorEnable, 1);
    EXPECT_FALSE(b.fBmp);
    EXPECT_EQ(o.fTextAttrb, (std::vector<TTextAttrb>{TTextAttrb{"", -1, -1, "", 0}}));
    EXPECT_EQ(o.fDispAttrb, (std::vector<TDispAttrb>{TDispAttrb{"", 0, 1}}));
    // The base display element has 1 as its third field, while a default-constructed one has 0.
    EXPECT_EQ(TDispAttrb{}, (TDispAttrb{"", 0, 0}));  // an alternate without a value hides
    EXPECT_EQ(o.fLineActive + o.fBrushActive + o.fTextActive + o.fDispActive, 0);
    EXPECT_TRUE(o.fbVisible);
    EXPECT_EQ(o.fMode, mdBlock);
    EXPECT_EQ(o.fMode2, md2Lines);
    EXPECT_EQ(o.fTextSize, 12);
    EXPECT_EQ(o.fTextHAlign, TTextAlign::Center);
    EXPECT_EQ(o.fTextVAlign, TTextAlign::Center);
    EXPECT_FALSE(o.fgrMem);
    EXPECT_EQ(o.fgroup, nullptr);
    EXPECT_FALSE(o.fPathData);
    EXPECT_EQ(o.fFillAttrb.fiExp, (std::array<int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(o.fEventAttrb.fiJumpEnableExp, -1);
}

struct ReplaceCase {
    std::vector<TReplaceTagAttrb> pairs;
    std::string expected;
};

class ToReplaceStrTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ToReplaceStrTest, BuildsTheCommandTail) {
    TEventAttrb e;
    e.fReplaceTag = GetParam().pairs;
    EXPECT_EQ(e.ToReplaceStr(), GetParam().expected);
}

// The tail always starts with ";", and each pair adds "from\tto;". A pair with an empty source is
// skipped, but an empty target is kept.
INSTANTIATE_TEST_SUITE_P(Pairs, ToReplaceStrTest,
                         ::testing::Values(ReplaceCase{{}, ";"},
                                           ReplaceCase{{{"A", "B"}, {"C", "D"}}, ";A\tB;C\tD;"},
                                           ReplaceCase{{{"", "X"}, {"A", "B"}}, ";A\tB;"},
                                           ReplaceCase{{{"A", ""}}, ";A\t;"}));

TEST(TransformPoint, UsesRowVectorTimesMatrix) {
    const TMatrix m{2, 3, 5, 7, 11, 13};
    // (x, y, 1) times the matrix with rows (2, 3), (5, 7), (11, 13): x = 2 + 50 + 11 = 63 and y =
    // 3 + 70 + 13 = 86. A default TMatrix leaves points unchanged.
    EXPECT_EQ(TransformPoint(m, {1, 10}), (TPointF{2 * 1 + 5 * 10 + 11, 3 * 1 + 7 * 10 + 13}));
    EXPECT_EQ(TransformPoint(TMatrix{}, {4, -2}), (TPointF{4, -2}));
}

class GroupLinksTest : public ::testing::Test {
protected:
    TJDrawObject1& Add(std::string name, std::vector<std::string> members = {}) {
        items.push_back(std::make_unique<TJDrawObject1>());
        items.back()->fName = std::move(name);
        // Only a non-empty list sets fgrMem, so plain objects keep the empty default.
        if (!members.empty()) items.back()->fgrMem = std::move(members);
        return *items.back();
    }
    std::vector<std::unique_ptr<TJDrawObject1>> items;
};

// "pump" matches only the first object whose name is equal to it ignoring case, so the later
// "PUMP" stays unlinked. A valve listed by two groups ends up in the later one, G2. The unknown
// name "missing" is ignored.
TEST_F(GroupLinksTest, FirstObjectOfANameIgnoringCaseAndLastGroupWin) {
    TJDrawObject1& first = Add("Pump");
    TJDrawObject1& second = Add("PUMP");
    TJDrawObject1& valve = Add("Ｖａｌｖｅ");  // full-width letters have case too
    TJDrawObject1& g1 = Add("G1", {"pump", "ｖａｌｖｅ", "missing"});
    TJDrawObject1& g2 = Add("G2", {"Ｖａｌｖｅ"});
    LinkGroups(items);
    EXPECT_EQ(first.fgroup, &g1);
    EXPECT_EQ(second.fgroup, nullptr);
    EXPECT_EQ(valve.fgroup, &g2);
    EXPECT_EQ(g1.fgroup, nullptr);
}

TEST_F(GroupLinksTest, NestedGroupsAreWalkedInnermostFirst) {
    TJDrawObject1& leaf = Add("leaf");
    TJDrawObject1& inner = Add("inner", {"leaf"});
    TJDrawObject1& outer = Add("outer", {"inner"});
    LinkGroups(items);
    std::vector<const TJDrawObject1*> walked;
    // The walk follows fgroup upward, starting with the object's own group and moving outward.
    ForEachGroupAbove(leaf, items.size(), [&](const TJDrawObject1& g) {
        walked.push_back(&g);
        return true;
    });
    EXPECT_EQ(walked, (std::vector<const TJDrawObject1*>{&inner, &outer}));
}

TEST_F(GroupLinksTest, TheLinkThatClosesALoopIsCut) {
    // a -> c -> b -> a, and c also lists itself last, which wins for c.
    TJDrawObject1& a = Add("a", {"b"});
    TJDrawObject1& b = Add("b", {"c"});
    TJDrawObject1& c = Add("c", {"a", "c"});
    TJDrawObject1& d = Add("d", {"e"});
    TJDrawObject1& e = Add("e", {"d"});
    LinkGroups(items);
    EXPECT_EQ(a.fgroup, &c);
    EXPECT_EQ(b.fgroup, &a);
    EXPECT_EQ(c.fgroup, nullptr);
    EXPECT_EQ(d.fgroup, &e);
    EXPECT_EQ(e.fgroup, nullptr);
}

TEST_F(GroupLinksTest, WalksOfHandMadeLoopsEnd) {
    TJDrawObject1& a = Add("a");
    TJDrawObject1& b = Add("b");
    a.fgroup = &b;
    b.fgroup = &a;
    size_t steps = 0;
    // a and b point at each other. The walk stops after items.size() steps instead of looping
    // forever.
    ForEachGroupAbove(a, items.size(), [&](const TJDrawObject1&) { return ++steps, true; });
    EXPECT_EQ(steps, items.size());
}

}  // namespace
}  // namespace krv
