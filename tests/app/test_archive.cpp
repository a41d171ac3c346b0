// Updating the unpacked project folder from a downloaded archive.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProjectArchive.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "ZipBuilder.h"

namespace krv {
namespace {

class Archive : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.Path();
        projects = root / "Projects";
        project = projects / "PRJ";
        archive = projects / "PRJ.krvproj";
        std::filesystem::create_directories(projects);
    }
    TProjectUpdate Update(const std::vector<uint8_t>& zip, int64_t stamp = 1700000000) {
        return UpdateProject(project.string(), archive.string(), zip.data(), zip.size(), stamp);
    }
    // A project folder as a former update left it, plus the user's own trend files.
    void SeedProject() {
        dir.Write("Projects/PRJ/OLD.KRVE", "stale");
        dir.Write("Projects/PRJ/TREND.USER1.KRVT", "mine");
        dir.Write("Projects/PRJ/trend.userX.krvt", "mine too");
        dir.Write("Projects/PRJ/TREND.USER2.TXT", "not spared");
        dir.Write("Projects/PRJ/sub/KEEP.KRVE", "sub-folders are not cleared");
        dir.Write("Projects/PRJ.krvproj", "old archive");
        SetMTime(archive, 1000);
    }

    test::TTempDir dir;
    std::filesystem::path root, projects, project, archive;
};

TEST_F(Archive, UpdateRuleSparesTheUsersTrendFiles) {
    SeedProject();
    const auto zip = BuildZip({{"SYSTEM.KRVMENU", "menu"},
                               {"TREND.USER1.KRVT", "from the server"},
                               {"TREND.USER2.TXT", "fresh"},
                               {"sub/NEW.KRVE", "new"},
                               {"sub\\deeper\\B.KRVE", "backslashes"},
                               {"emptydir/", "", TZipItem::kDir}});
    const TProjectUpdate up = Update(zip);
    ASSERT_TRUE(up.ok) << up.error;
    EXPECT_EQ(Tree(project),
              (std::set<std::string>{"SYSTEM.KRVMENU", "TREND.USER1.KRVT", "trend.userX.krvt",
                                     "TREND.USER2.TXT", "sub/", "sub/KEEP.KRVE", "sub/NEW.KRVE",
                                     "sub/deeper/", "sub/deeper/B.KRVE", "emptydir/"}));
    EXPECT_EQ(ReadAll(project / "TREND.USER1.KRVT"), "mine");
    EXPECT_EQ(ReadAll(project / "TREND.USER2.TXT"), "fresh");
    EXPECT_EQ(ReadAll(archive), std::string(zip.begin(), zip.end()));
    EXPECT_EQ(MTime(archive), 1700000000);
    // No staging folder is left beside the project.
    EXPECT_EQ(Tree(projects).count("PRJ.krvproj"), 1u);
    for (const auto& p : Tree(projects)) EXPECT_FALSE(p.starts_with(".unpack")) << p;
}

TEST_F(Archive, ShiftJisNamesAreDecodedBeforeBackslashesCount) {
    // "表示\画面.KRVE" in CP932: the second byte of 表 is 0x5C, a backslash in ASCII.
    const std::string sjis = "\x95\x5C\x8E\xA6\\\x89\xE6\x96\xCA.KRVE";
    const TProjectUpdate up = Update(BuildZip({{sjis, "jp"}, {"UTF8名.KRVE", "u"}}));
    ASSERT_TRUE(up.ok) << up.error;
    EXPECT_EQ(ReadAll(project / "表示" / "画面.KRVE"), "jp");
    EXPECT_EQ(ReadAll(project / "UTF8名.KRVE"), "u");
}

struct THostile {
    std::string label;
    TZipItem item;
};

class HostileArchive : public Archive, public ::testing::WithParamInterface<THostile> {};

TEST_P(HostileArchive, FailsWithoutTouchingAnything) {
    SeedProject();
    const auto before = Tree(root);
    const auto zip = BuildZip({{"SYSTEM.KRVMENU", "menu"}, GetParam().item, {"Z.KRVE", "z"}});
    const TProjectUpdate up = Update(zip);
    EXPECT_FALSE(up.ok);
    EXPECT_FALSE(up.error.empty());
    EXPECT_EQ(Tree(root), before);
    EXPECT_EQ(ReadAll(archive), "old archive");
    EXPECT_EQ(ReadAll(project / "OLD.KRVE"), "stale");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HostileArchive,
    ::testing::Values(THostile{"DotDot", {"../evil.txt", "x"}},
                      THostile{"DotDotInside", {"sub/../../evil.txt", "x"}},
                      THostile{"BackslashDotDot", {"sub\\..\\..\\evil.txt", "x"}},
                      THostile{"Absolute", {"/tmp/evil.txt", "x"}},
                      THostile{"AbsoluteBackslash", {"\\evil.txt", "x"}},
                      THostile{"Drive", {"C:\\evil.txt", "x"}},
                      THostile{"DriveRelative", {"C:evil.txt", "x"}},
                      THostile{"Link", {"link", "/etc", TZipItem::kLink}},
                      THostile{"NotANameInAnyEncoding", {"\xFF\xFF.KRVE", "x"}}),
    [](const auto& info) { return info.param.label; });

TEST_F(Archive, CrcErrorFailsAndTheOldArchiveStays) {
    SeedProject();
    const auto before = Tree(root);
    auto zip = BuildZip({{"SYSTEM.KRVMENU", "menu"}, {"DAMAGED.KRVE", "PAYLOAD-THAT-IS-DAMAGED"}});
    ASSERT_TRUE(DamagePayload(zip, "PAYLOAD-THAT-IS-DAMAGED"));
    const TProjectUpdate up = Update(zip);
    EXPECT_FALSE(up.ok);
    EXPECT_NE(up.error.find("DAMAGED.KRVE"), std::string::npos) << up.error;
    EXPECT_EQ(Tree(root), before);
    EXPECT_EQ(MTime(archive), 1000) << "the old stamp stays, so the next login downloads again";
}

TEST_F(Archive, CutArchiveFailsBeforeAnythingChanges) {
    SeedProject();
    const auto before = Tree(root);
    auto zip = BuildZip({{"SYSTEM.KRVMENU", "menu"}, {"A.KRVE", std::string(4000, 'a')}});
    zip.resize(zip.size() / 2);
    EXPECT_FALSE(Update(zip).ok);
    EXPECT_EQ(Tree(root), before);
}

TEST_F(Archive, FirstUpdateCreatesTheFolder) {
    const TProjectUpdate up = Update(BuildZip({{"SYSTEM.KRVMENU", "m"}}), 42);
    ASSERT_TRUE(up.ok) << up.error;
    EXPECT_EQ(ReadAll(project / "SYSTEM.KRVMENU"), "m");
    EXPECT_EQ(MTime(archive), 42);
}

struct TSpareCase {
    std::string name;
    bool spared;
};

class Spared : public ::testing::TestWithParam<TSpareCase> {};

TEST_P(Spared, OnlyUserTrendFiles) {
    EXPECT_EQ(IsSparedTrendFile(GetParam().name), GetParam().spared);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Spared,
    ::testing::Values(TSpareCase{"TREND.USER1.KRVT", true}, TSpareCase{"trend.user.krvt", true},
                      TSpareCase{"Trend.UserPump.Krvt", true}, TSpareCase{"TREND.USER1.TXT", false},
                      TSpareCase{"TREND.USERX", false}, TSpareCase{"MY.TREND.USER1.KRVT", false},
                      TSpareCase{"TREND.KRVT", false}));

}  // namespace
}  // namespace krv
