/*
 * Checks the document history: adding an empty path or a path already present adds no entry, paths
 * compare case-sensitively, only the newest 100 entries are kept, Back steps to the previous
 * document by removing the newest, and DropNewest undoes a failed load.
 */
#include <gtest/gtest.h>

#include "DocumentHistory.h"

namespace krv {
namespace {

TEST(DocumentHistory, SameDocumentTwiceIsOneEntry) {
    TDocumentHistory h;
    h.Add("A.KRVE");
    h.Add("A.KRVE");
    h.Add("");
    h.Add("a.krve");  // compared case-sensitively
    EXPECT_EQ(h.Size(), 2u);
}

// The loop adds D0 through D100, 101 paths in all, so the oldest, D0, goes and D1 becomes the
// first entry.
TEST(DocumentHistory, HundredAndOneDropsTheFirst) {
    TDocumentHistory h;
    for (int i = 0; i <= 100; ++i) h.Add("D" + std::to_string(i));
    EXPECT_EQ(h.Size(), 100u);
    EXPECT_EQ(h.Entries().front(), "D1");
    EXPECT_EQ(h.Entries().back(), "D100");
}

TEST(DocumentHistory, BackNeedsTwoEntries) {
    TDocumentHistory h;
    EXPECT_FALSE(h.Back());
    h.Add("A");
    EXPECT_FALSE(h.Back());
    EXPECT_EQ(h.Size(), 1u);
    h.Add("B");
    h.Add("C");
    // Back removes the newest entry and returns the one below it, so with A, B, C it returns B;
    // once only A is left it returns nothing and A stays.
    EXPECT_EQ(h.Back(), "B");
    EXPECT_EQ(h.Back(), "A");
    EXPECT_FALSE(h.Back());
    EXPECT_EQ(h.Entries().back(), "A");
}

TEST(DocumentHistory, FailedLoadDropsTheNewest) {
    TDocumentHistory h;
    h.Add("A");
    h.Add("BROKEN.KRVE");
    h.DropNewest();
    EXPECT_EQ(h.Entries().back(), "A");
}

}  // namespace
}  // namespace krv
