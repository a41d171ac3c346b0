// The recent-file list: merging this run's paths into the stored list, its stored form,
// accelerators and folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecentList.h"

namespace krv {
namespace {

using Paths = std::vector<std::string>;

// Each case writes its stored list as CRLF text, adds this run's paths, then merges. In "oldest
// fall off", max 3 keeps /5 and /4 and then /1 from the stored list, dropping /2 and /3. In
// "latest addition first", the second /a moves to the front rather than appearing twice.
TEST(RecentList, MergePutsThisRunsPathsFirst) {
    struct Case {
        const char* name;
        Paths stored;
        Paths added;  // in the order they were added
        int max;
        Paths result;
    };
    const Case cases[] = {
        {"into empty", {}, {"/a"}, 10, {"/a"}},
        {"new path first", {"/a", "/b"}, {"/c"}, 10, {"/c", "/a", "/b"}},
        {"stored path moves up", {"/a", "/b", "/c"}, {"/c"}, 10, {"/c", "/a", "/b"}},
        {"latest addition first", {"/x"}, {"/a", "/b", "/a"}, 10, {"/a", "/b", "/x"}},
        {"letter case differs: both kept",
         {"/Dir/F.krvmv"},
         {"/dir/f.krvmv"},
         10,
         {"/dir/f.krvmv", "/Dir/F.krvmv"}},
        {"oldest fall off", {"/1", "/2", "/3"}, {"/4", "/5"}, 3, {"/5", "/4", "/1"}},
    };
    for (const Case& c : cases) {
        TRecentList list(c.max);
        std::string text;
        for (const std::string& p : c.stored) text += p + "\r\n";
        list.SetStored(text);
        for (const std::string& p : c.added) list.AddHistory(p);
        // Merge reports true because every case adds at least one path.
        EXPECT_TRUE(list.Merge()) << c.name;
        EXPECT_EQ(list.Entries(), c.result) << c.name;
        // Merging again (every save does) gives the same list.
        list.Merge();
        EXPECT_EQ(list.Entries(), c.result) << c.name << " merged twice";
    }
}

// With no path added, Merge reports nothing to write and the stored list stays as it was.
TEST(RecentList, NothingAddedNothingToWrite) {
    TRecentList list;
    list.SetStored("/a\r\n");
    EXPECT_FALSE(list.Merge());
    EXPECT_EQ(list.Entries(), Paths{"/a"});
}

TEST(RecentList, StoredTextEveryLineEndAndEmptyLines) {
    TRecentList list;
    // A lone "\n" and "\r\r\n" both end a line, the empty line between them is dropped, and a last
    // line without an end still counts. StoredText always ends every entry, the last one too, with
    // CRLF.
    list.SetStored("/a\n/b\r\r\n/c");
    EXPECT_EQ(list.Entries(), (Paths{"/a", "/b", "/c"}));
    EXPECT_EQ(list.StoredText(), "/a\r\n/b\r\n/c\r\n");
}

TEST(RecentList, PathWithALineBreakNeverBecomesTwoEntries) {
    // A path holding CR or LF, or an empty path, is refused with false. The sound path added after
    // it is still accepted.
    for (const char* odd : {"/home/u/a\nb.krvmv", "/home/u/a\rb.krvmv", "/x/\r\n/y.krvmv", ""}) {
        TRecentList list;
        list.SetStored("/kept.krvmv\r\n");
        EXPECT_FALSE(list.AddHistory(odd)) << odd;
        EXPECT_TRUE(list.AddHistory("/new.krvmv"));
        ASSERT_TRUE(list.Merge());
        // What is written and read back is exactly what was there plus the sound path.
        TRecentList again;
        // Reading the written text back must give exactly the two entries, proving the refused
        // path left no trace in it.
        again.SetStored(list.StoredText());
        EXPECT_EQ(again.Entries(), (Paths{"/new.krvmv", "/kept.krvmv"})) << odd;
    }
    TRecentList only;
    EXPECT_FALSE(only.AddHistory("/a\nb"));
    EXPECT_FALSE(only.Merge()) << "a refused path alone writes nothing";
}

TEST(RecentList, AcceleratorPrefixes) {
    // Indices 0 to 9 give digits, 10 to 35 give A to Z (10 is A, 35 is Z), and 36 or more give no
    // prefix.
    EXPECT_EQ(TRecentList::Prefix(0), "&0 ");
    EXPECT_EQ(TRecentList::Prefix(9), "&9 ");
    EXPECT_EQ(TRecentList::Prefix(10), "&A ");
    EXPECT_EQ(TRecentList::Prefix(35), "&Z ");
    EXPECT_EQ(TRecentList::Prefix(36), "");
}

TEST(RecentList, FolderOfAPath) {
    // The folder is the text before the last slash, "/" for a file in the root, and empty when
    // there is no slash.
    EXPECT_EQ(TRecentList::FolderOf("/home/u/plant.krvmv"), "/home/u");
    EXPECT_EQ(TRecentList::FolderOf("/plant.krvmv"), "/");
    EXPECT_EQ(TRecentList::FolderOf("plant.krvmv"), "");
}

}  // namespace
}  // namespace krv
