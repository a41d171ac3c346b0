// Visibility of objects and their groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenWriter.h"
#include "Visibility.h"

namespace krv {
namespace {

// Hides an object by an active display alternate whose fiDisp is 0.
void Hide(TJDrawObject1& o) {
    o.fDispAttrb.push_back({"c", 0, 0});
    // Index 1 selects the element just pushed, because AddObject already gives the object its base
    // display element at index 0.
    o.fDispActive = 1;
}

std::vector<bool> Visible(const TScreenPage& page) {
    std::vector<bool> v;
    // The flags are collected in fItems order, so expectations list objects in the order they were
    // added.
    for (const auto& o : page.fItems) v.push_back(o->fbVisible);
    return v;
}

TEST(Visibility, DisplayAlternatesHideOnlyWhenActiveWithZero) {
    TScreenPage page;
    TJDrawObject1& shown = AddObject(page, okBlock, "a");
    shown.fDispAttrb.push_back({"c", 0, 1});
    shown.fDispActive = 1;
    TJDrawObject1& base = AddObject(page, okBlock, "b");
    // Setting fiDisp to 0 on the base element alone must not hide the object, unlike the active
    // alternate that Hide adds.
    base.fDispAttrb[0].fiDisp = 0;  // the base element never hides
    Hide(AddObject(page, okBlock, "c"));
    UpdateVisibility(page.fItems);
    EXPECT_EQ(Visible(page), (std::vector<bool>{true, true, false}));
}

// member -> inner group -> outer group, in every list order; the outer one is hidden.
class GroupOrder : public testing::TestWithParam<std::vector<int>> {};

TEST_P(GroupOrder, HiddenOuterGroupHidesEverythingBelow) {
    TScreenPage page;
    TJDrawObject1* made[3] = {};
    // made[] is indexed by role, not by list position, so the links below form the same chain in
    // every order GetParam gives.
    for (int which : GetParam()) {
        const char* names[] = {"member", "inner", "outer"};
        made[which] = &AddObject(page, okBlock, names[which]);
    }
    // An unrelated object checks that hiding the outer group affects only its own chain.
    TJDrawObject1* other = &AddObject(page, okBlock, "other");
    made[0]->fgroup = made[1];
    made[1]->fgroup = made[2];
    Hide(*made[2]);
    // Left over from an earlier paint: recomputed.
    for (const auto& o : page.fItems) o->fbVisible = false;
    UpdateVisibility(page.fItems);
    EXPECT_FALSE(made[0]->fbVisible);
    EXPECT_FALSE(made[1]->fbVisible);
    EXPECT_FALSE(made[2]->fbVisible);
    EXPECT_TRUE(other->fbVisible);
}

// Four orders place the member, inner group and outer group before and after each other.
INSTANTIATE_TEST_SUITE_P(Visibility, GroupOrder,
                         testing::Values(std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 0},
                                         std::vector<int>{1, 0, 2}, std::vector<int>{0, 2, 1}));

TEST(Visibility, HiddenMemberLeavesItsGroupShown) {
    TScreenPage page;
    TJDrawObject1& m = AddObject(page, okBlock, "m");
    TJDrawObject1& g = AddObject(page, okGroup, "g");
    m.fgroup = &g;
    Hide(m);
    UpdateVisibility(page.fItems);
    EXPECT_FALSE(m.fbVisible);
    EXPECT_TRUE(g.fbVisible);
}

// a and b name each other as group, so UpdateVisibility must stop on a cycle; hiding b must still
// hide a through it.
TEST(Visibility, GroupLoopEnds) {
    TScreenPage page;
    TJDrawObject1& a = AddObject(page, okBlock, "a");
    TJDrawObject1& b = AddObject(page, okBlock, "b");
    a.fgroup = &b;
    b.fgroup = &a;
    UpdateVisibility(page.fItems);
    EXPECT_TRUE(a.fbVisible && b.fbVisible);
    Hide(b);
    UpdateVisibility(page.fItems);
    EXPECT_FALSE(a.fbVisible);
    EXPECT_FALSE(b.fbVisible);
}

}  // namespace
}  // namespace krv
