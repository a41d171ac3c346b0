// Project file names as commands write them: "\" and any letter case, never outside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "CaseFold.h"
#include "ProjectPath.h"
#include "TempDir.h"

namespace krv {
namespace {

class ProjectPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = (dir.Path() / "PRJ").string();
        dir.Write("PRJ/Screens/Main.KRVE", "m");
        dir.Write("PRJ/STARTUP.KRVE", "s");
        dir.Write("PRJ/ＡＢＣ.krve", "w");
        dir.Write("outside.txt", "o");
    }
    test::TTempDir dir;
    std::string project;
};

struct TResolveCase {
    std::string name;
    // "!" means the expected result is the empty string.
    std::string want;  // relative to the project folder; "!" for refused
};

class Resolve : public ProjectPathTest, public ::testing::WithParamInterface<TResolveCase> {};

TEST_P(Resolve, FindsTheEntryInsideOrRefuses) {
    const std::string got = ResolveProjectPath(project, GetParam().name);
    if (GetParam().want == "!") {
        EXPECT_EQ(got, "");
    } else {
        // An accepted name comes back as the project path joined by "/" to the names as spelled on
        // disk.
        EXPECT_EQ(got, project + "/" + GetParam().want);
    }
}

// Backslashes act as separators, and empty or "." components are dropped. Each component matches
// an existing entry regardless of case, full-width letters included. After the first component
// that does not exist, the rest is kept as written. Refused are: "..", absolute names, a leading
// backslash, a drive letter, any colon, control characters, and names that reduce to nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, Resolve,
    ::testing::Values(TResolveCase{"STARTUP.KRVE", "STARTUP.KRVE"},
                      TResolveCase{"startup.krve", "STARTUP.KRVE"},
                      TResolveCase{"screens\\MAIN.krve", "Screens/Main.KRVE"},
                      TResolveCase{"Screens//./main.KRVE", "Screens/Main.KRVE"},
                      TResolveCase{"ａｂｃ.KRVE", "ＡＢＣ.krve"},
                      // Missing components are kept as written.
                      TResolveCase{"screens\\New\\X.KRVE", "Screens/New/X.KRVE"},
                      TResolveCase{"../outside.txt", "!"}, TResolveCase{"Screens\\..\\..\\x", "!"},
                      TResolveCase{"/etc/passwd", "!"}, TResolveCase{"\\STARTUP.KRVE", "!"},
                      TResolveCase{"C:\\STARTUP.KRVE", "!"}, TResolveCase{"a:b", "!"},
                      TResolveCase{"", "!"}, TResolveCase{".", "!"}, TResolveCase{"a\nb", "!"}));

// An entry spelled exactly as asked is taken over entries differing only in case. For a name
// matching neither exactly, the upper-case entry is expected.
TEST_F(ProjectPathTest, ExactEntryWinsOverOtherCases) {
    dir.Write("PRJ/startup.krve", "lower");
    EXPECT_EQ(ResolveProjectPath(project, "startup.krve"), project + "/startup.krve");
    EXPECT_EQ(ResolveProjectPath(project, "Startup.Krve"), project + "/STARTUP.KRVE");
}

// "up" is a link inside the project to the folder above it. Both a path through it and the link
// itself are refused, even when spelled in another case.
TEST_F(ProjectPathTest, NeverThroughALink) {
    ASSERT_EQ(::symlink(dir.Path().c_str(), (project + "/up").c_str()), 0);
    EXPECT_EQ(ResolveProjectPath(project, "UP/outside.txt"), "");
    EXPECT_EQ(ResolveProjectPath(project, "up"), "");
}

struct TIdCase {
    std::string id;
    bool plain;
};

class PlainId : public ::testing::TestWithParam<TIdCase> {};

// A plain name is one nonempty component, neither "." nor "..", with no slash, backslash, colon or
// tab.
TEST_P(PlainId, OnlyPlainFileNames) {
    EXPECT_EQ(IsPlainFileName(GetParam().id), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Ids, PlainId,
                         ::testing::Values(TIdCase{"PRJ", true}, TIdCase{"工場A", true},
                                           TIdCase{"a.b", true}, TIdCase{"", false},
                                           TIdCase{".", false}, TIdCase{"..", false},
                                           TIdCase{"a/b", false}, TIdCase{"a\\b", false},
                                           TIdCase{"../PRJ", false}, TIdCase{"C:x", false},
                                           TIdCase{"a\tb", false}));

// Folding covers ASCII, Latin-1, Latin Extended, full-width and Cyrillic letters. Characters
// without case must match exactly. In the last pair, "a" and "A" fold equal, so the differing
// trailing bytes, which are not UTF-8, decide.
TEST(CaseFold, FoldsTheLettersOfFileNames) {
    EXPECT_TRUE(SameFileName("Screen.KRVE", "sCREEN.krve"));
    EXPECT_TRUE(SameFileName("ÄÖÜ", "äöü"));
    EXPECT_TRUE(SameFileName("ＫＲＶ", "ｋｒｖ"));
    EXPECT_TRUE(SameFileName("ПУЛЬТ", "пульт"));
    EXPECT_TRUE(SameFileName("ŁÓDŹ", "łódź"));
    EXPECT_FALSE(SameFileName("画面1", "画面2"));
    EXPECT_FALSE(SameFileName("a\xFF", "A\xFE"));
}

}  // namespace
}  // namespace krv
