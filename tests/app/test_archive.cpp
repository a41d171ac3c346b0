// Updating the unpacked project folder from a downloaded archive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "ProjectArchive.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "ZipBuilder.h"

namespace krv {
namespace {

// Each test gets a fresh temporary root holding an empty Projects folder, in which the project
// folder PRJ and its saved archive PRJ.krvproj sit side by side; tests write any older state
// themselves.
class Archive : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.Path();
        projects = root / "Projects";
        project = projects / "PRJ";
        archive = projects / "PRJ.krvproj";
        std::filesystem::create_directories(projects);
    }
    // Calls the code under test without a free-space callback; stamp becomes the saved archive's
    // modification time on success, which tests read back with MTime.
    TProjectUpdate Update(const std::vector<uint8_t>& zip, int64_t stamp = 1700000000) {
        return UpdateProject(project.string(), archive.string(), zip.data(), zip.size(), stamp);
    }
    // A project folder as a former update left it, plus the user's own trend files.
    void SeedProject() {
        // A stale top-level file, to show whether an update cleared the folder.
        dir.Write("Projects/PRJ/OLD.KRVE", "stale");
        dir.Write("Projects/PRJ/TREND.USER1.KRVT", "mine");
        // Lower-case spelling of a trend name, to show that sparing ignores case.
        dir.Write("Projects/PRJ/trend.userX.krvt", "mine too");
        // A user trend name with the wrong extension, so the archive's copy may replace it.
        dir.Write("Projects/PRJ/TREND.USER2.TXT", "not spared");
        dir.Write("Projects/PRJ/sub/KEEP.KRVE", "sub-folders are not cleared");
        dir.Write("Projects/PRJ.krvproj", "old archive");
        // The old stamp 1000 lets failure tests prove that the archive's time was not touched.
        SetMTime(archive, 1000);
    }

    test::TTempDir dir;
    std::filesystem::path root, projects, project, archive;
};

TEST_F(Archive, UpdateRuleSparesTheUsersTrendFiles) {
    SeedProject();
    // Mixes a spared name, a name that only looks spared, a new file in an existing sub-folder,
    // backslash separators and a bare folder entry.
    const auto zip = BuildZip({{"SYSTEM.KRVMENU", "menu"},
                               {"TREND.USER1.KRVT", "from the server"},
                               {"TREND.USER2.TXT", "fresh"},
                               {"sub/NEW.KRVE", "new"},
                               {"sub\\deeper\\B.KRVE", "backslashes"},
                               {"emptydir/", "", TZipItem::kDir}});
    const TProjectUpdate up = Update(zip);
    ASSERT_TRUE(up.ok) << up.error;
    // OLD.KRVE is gone, while sub/KEEP.KRVE and the lower-case trend file stay although the
    // archive lacks them; the backslashed entry became the folders sub/deeper.
    EXPECT_EQ(Tree(project),
              (std::set<std::string>{"SYSTEM.KRVMENU", "TREND.USER1.KRVT", "trend.userX.krvt",
                                     "TREND.USER2.TXT", "sub/", "sub/KEEP.KRVE", "sub/NEW.KRVE",
                                     "sub/deeper/", "sub/deeper/B.KRVE", "emptydir/"}));
    // The archive also carries TREND.USER1.KRVT, but the user's copy wins.
    EXPECT_EQ(ReadAll(project / "TREND.USER1.KRVT"), "mine");
    // Not a spared name, so the archive's copy replaces the old one.
    EXPECT_EQ(ReadAll(project / "TREND.USER2.TXT"), "fresh");
    // The archive is kept byte for byte beside the folder and stamped with the stamp passed in.
    EXPECT_EQ(ReadAll(archive), std::string(zip.begin(), zip.end()));
    EXPECT_EQ(MTime(archive), 1700000000);
    // No staging folder is left beside the project.
    EXPECT_EQ(Tree(projects).count("PRJ.krvproj"), 1u);
    for (const auto& p : Tree(projects)) EXPECT_FALSE(p.starts_with(".unpack")) << p;
}

TEST_F(Archive, ShiftJisNamesAreDecodedBeforeBackslashesCount) {
    // "表示\画面.KRVE" in CP932: the second byte of 表 is 0x5C, a backslash in ASCII.
    const std::string sjis = "\x95\x5C\x8E\xA6\\\x89\xE6\x96\xCA.KRVE";
    // The second name is UTF-8, so one archive may mix both encodings.
    const TProjectUpdate up = Update(BuildZip({{sjis, "jp"}, {"UTF8名.KRVE", "u"}}));
    ASSERT_TRUE(up.ok) << up.error;
    // Splitting on the raw 0x5C before decoding would cut the first character in two; the file
    // must land under the decoded folder.
    EXPECT_EQ(ReadAll(project / "表示" / "画面.KRVE"), "jp");
    EXPECT_EQ(ReadAll(project / "UTF8名.KRVE"), "u");
}

// A label, used as the test's name, and one entry that the update must refuse.
struct THostile {
    std::string label;
    TZipItem item;
};

class HostileArchive : public Archive, public ::testing::WithParamInterface<THostile> {};

TEST_P(HostileArchive, FailsWithoutTouchingAnything) {
    SeedProject();
    const auto before = Tree(root);
    // The bad entry sits between two good ones, so the refusal must cover the whole archive:
    // Z.KRVE after it must not be written either.
    const auto zip = BuildZip({{"SYSTEM.KRVMENU", "menu"}, GetParam().item, {"Z.KRVE", "z"}});
    const TProjectUpdate up = Update(zip);
    EXPECT_FALSE(up.ok);
    EXPECT_FALSE(up.error.empty());
    // Neither the project, the archive nor any staging folder may change.
    EXPECT_EQ(Tree(root), before);
    EXPECT_EQ(ReadAll(archive), "old archive");
    EXPECT_EQ(ReadAll(project / "OLD.KRVE"), "stale");
}

// Parent steps with either separator, absolute and drive-letter paths, a symbolic link entry
// pointing at /etc, and a name the label calls valid in no encoding.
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
    // Entries are stored uncompressed, so flipping a byte of the payload leaves the archive
    // readable but its CRC wrong.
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
    // Halving a roughly 4 KB archive drops the central directory at its end, so it cannot be
    // opened at all.
    zip.resize(zip.size() / 2);
    EXPECT_FALSE(Update(zip).ok);
    EXPECT_EQ(Tree(root), before);
}

TEST_F(Archive, FirstUpdateCreatesTheFolder) {
    // No project folder exists yet; stamp 42 shows that the passed time is used as is.
    const TProjectUpdate up = Update(BuildZip({{"SYSTEM.KRVMENU", "m"}}), 42);
    ASSERT_TRUE(up.ok) << up.error;
    EXPECT_EQ(ReadAll(project / "SYSTEM.KRVMENU"), "m");
    EXPECT_EQ(MTime(archive), 42);
}

// An old project layout and a new archive: either the new tree takes the folder's place
// whole, or the old tree and archive stay byte for byte.
struct TLayoutCase {
    std::string label;
    std::vector<std::pair<std::string, std::string>> old;  // files below Projects/
    // Built when the test runs, so each case can damage or reshape its own bytes.
    std::function<std::vector<uint8_t>()> archive;
    std::set<std::string> tree;  // of the project folder after a success; empty: refused
    std::string error;           // part of the refusal's text
};

// Nine one-byte entries each declare 1 GiB (1u << 30) uncompressed, 9663676416 bytes in all from a
// tiny archive, so the refusal must come from the declared sizes.
std::vector<uint8_t> Bomb() {
    std::vector<TZipItem> items{{"SYSTEM.KRVMENU", "m"}};
    for (int i = 0; i < 9; ++i) items.push_back({"BIG" + std::to_string(i), "x"});
    auto zip = BuildZip(items);
    // Rewrites both headers of each entry, so the local and central sizes agree.
    for (int i = 0; i < 9; ++i) DeclareSize(zip, "BIG" + std::to_string(i), 1u << 30);
    return zip;
}

class Layout : public Archive, public ::testing::WithParamInterface<TLayoutCase> {};

TEST_P(Layout, NewTreeWholeOrOldTreeUnchanged) {
    const auto& c = GetParam();
    // Every case starts from an old archive with stamp 1000.
    dir.Write("Projects/PRJ.krvproj", "old archive");
    SetMTime(archive, 1000);
    for (const auto& [name, content] : c.old) dir.Write("Projects/" + name, content);
    // Snapshot of every file's contents below the root; folders are compared only through the
    // files they hold.
    std::map<std::string, std::string> before;
    for (const auto& p : Tree(root)) {
        if (!p.ends_with("/")) before[p] = ReadAll(root / p);
    }
    const auto zip = c.archive();
    const TProjectUpdate up = Update(zip);
    // No staging folder stays beside the project, left by this update or an earlier one.
    for (const auto& p : Tree(projects)) EXPECT_EQ(p.find(".unpack-"), std::string::npos) << p;
    // A non-empty expected tree means the case must succeed.
    if (!c.tree.empty()) {
        ASSERT_TRUE(up.ok) << up.error;
        EXPECT_EQ(Tree(project), c.tree);
        EXPECT_EQ(ReadAll(archive), std::string(zip.begin(), zip.end()));
        return;
    }
    EXPECT_FALSE(up.ok);
    EXPECT_NE(up.error.find(c.error), std::string::npos) << up.error;
    EXPECT_LT(up.error.size(), 300u) << "names in messages are cut";
    // On refusal each file below the root must read as before, and the old archive keeps its
    // stamp.
    std::map<std::string, std::string> after;
    for (const auto& p : Tree(root)) {
        if (!p.ends_with("/")) after[p] = ReadAll(root / p);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(MTime(archive), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    ::testing::Values(
        TLayoutCase{"FileOverFolder",
                    {{"PRJ/IMG/A.PNG", "a"}, {"PRJ/OLD.KRVE", "o"}},
                    [] {
                        // The old folder IMG and its file give way to the archive's file IMG, and
                        // OLD.KRVE is cleared.
                        return BuildZip({{"SYSTEM.KRVMENU", "m"}, {"IMG", "now a file"}});
                    },
                    {"SYSTEM.KRVMENU", "IMG"},
                    ""},
        TLayoutCase{"FolderOverFile",
                    {{"PRJ/sub/IMG", "a file"}, {"PRJ/sub/KEEP", "k"}},
                    [] {
                        // The old file sub/IMG gives way to a folder of that name, while sub/KEEP,
                        // absent from the archive, stays.
                        return BuildZip({{"SYSTEM.KRVMENU", "m"}, {"sub/IMG/A.PNG", "a"}});
                    },
                    {"SYSTEM.KRVMENU", "sub/", "sub/KEEP", "sub/IMG/", "sub/IMG/A.PNG"},
                    ""},
        TLayoutCase{"OldNamesInAnotherCaseGiveWayOrMerge",
                    {{"PRJ/sub/Keep.krve", "old"}, {"PRJ/sub/OTHER.KRVE", "kept"}},
                    [] {
                        // The archive's SUB takes over the old sub in its own spelling: Keep.krve
                        // gives way to KEEP.KRVE and OTHER.KRVE moves along into SUB.
                        return BuildZip({{"SYSTEM.KRVMENU", "m"}, {"SUB/KEEP.KRVE", "new"}});
                    },
                    {"SYSTEM.KRVMENU", "SUB/", "SUB/KEEP.KRVE", "SUB/OTHER.KRVE"},
                    ""},
        TLayoutCase{"StaleStagingFolderIsRemoved",
                    {{"PRJ/A.KRVE", "a"}, {".PRJ.unpack-Ab12Cd/tree/A.KRVE", "half"}},
                    [] {
                        // A half-written tree left in a staging folder is removed, not used.
                        return BuildZip({{"SYSTEM.KRVMENU", "m"}});
                    },
                    {"SYSTEM.KRVMENU"},
                    ""},
        TLayoutCase{"OldTreeMovedAsideByAKilledUpdate",
                    {{".PRJ.unpack-Ab12Cd/old/TREND.USER1.KRVT", "mine"},
                     {".PRJ.unpack-Ab12Cd/old/sub/K", "k"},
                     {".PRJ.unpack-Ab12Cd/tree/SYSTEM.KRVMENU", "half"}},
                    [] {
                        // No PRJ folder exists: the old tree in the staging folder's old/ is put
                        // back first, so its trend file and sub/K come through, while the half
                        // tree/ is dropped.
                        return BuildZip({{"SYSTEM.KRVMENU", "m"}});
                    },
                    {"SYSTEM.KRVMENU", "TREND.USER1.KRVT", "sub/", "sub/K"},
                    ""},
        TLayoutCase{"EmptyArchive",
                    {{"PRJ/A.KRVE", "a"}},
                    [] { return std::vector<uint8_t>{}; },
                    {},
                    "no archive"},
        TLayoutCase{
            "CaseTwins",
            {{"PRJ/A.KRVE", "a"}},
            [] {
                // Two names that differ only in letter case are refused.
                return BuildZip({{"SYSTEM.KRVMENU", "m"}, {"Pump.KRVE", "1"}, {"PUMP.krve", "2"}});
            },
            {},
            "letter case"},
        TLayoutCase{
            "CaseTwinFolders",
            {{"PRJ/A.KRVE", "a"}},
            [] {
                return BuildZip({{"SYSTEM.KRVMENU", "m"}, {"Img/1.PNG", "1"}, {"IMG/2.PNG", "2"}});
            },
            {},
            "letter case"},
        TLayoutCase{"AccentedCaseTwins",
                    {{"PRJ/A.KRVE", "a"}},
                    [] {
                        // Case twins outside ASCII count too, so the case comparison is not
                        // limited to ASCII letters.
                        return BuildZip({{"SYSTEM.KRVMENU", "m"},
                                         {"\xC3\x89.KRVE", "1"},
                                         {"\xC3\xA9.KRVE", "2"}});
                    },
                    {},
                    "letter case"},
        // Composed and decomposed spellings are different names to the look-ups (as to
        // the server's file system): both are unpacked, neither is ambiguous.
        TLayoutCase{"NormalisationTwinsAreTwoNames",
                    {{"PRJ/A.KRVE", "a"}},
                    [] {
                        return BuildZip({{"SYSTEM.KRVMENU", "m"},
                                         {"\xC3\xA9.KRVE", "1"},
                                         {"e\xCC\x81.KRVE", "2"}});
                    },
                    {"SYSTEM.KRVMENU", "\xC3\xA9.KRVE", "e\xCC\x81.KRVE"},
                    ""},
        TLayoutCase{"FileAndFolderOfOneName",
                    {{"PRJ/A.KRVE", "a"}},
                    [] {
                        // X is a file and also the parent of X/Y.
                        return BuildZip({{"SYSTEM.KRVMENU", "m"}, {"X", "1"}, {"X/Y", "2"}});
                    },
                    {},
                    "both a file and a folder"},
        TLayoutCase{"LongName",
                    {{"PRJ/A.KRVE", "a"}},
                    [] {
                        // 600 segments of "a/" plus "x" make a name of 1201 bytes, 600 folders
                        // deep.
                        std::string name;
                        for (int i = 0; i < 600; ++i) name += "a/";
                        return BuildZip({{"SYSTEM.KRVMENU", "m"}, {name + "x", "1"}});
                    },
                    {},
                    "too long"},
        TLayoutCase{"DeclaredBomb", {{"PRJ/A.KRVE", "a"}}, Bomb, {}, "too many bytes"},
        TLayoutCase{"DamagedLastEntry",
                    {{"PRJ/A.KRVE", "a"}, {"PRJ/IMG/P.PNG", "p"}},
                    [] {
                        // IMG, a file over the old folder IMG, comes before the damaged Z.KRVE, so
                        // the refusal must leave IMG's replacement undone: IMG/P.PNG must still
                        // read as before.
                        auto zip = BuildZip({{"SYSTEM.KRVMENU", "m"},
                                             {"IMG", "file over the old folder"},
                                             {"Z.KRVE", "PAYLOAD-THAT-IS-DAMAGED"}});
                        DamagePayload(zip, "PAYLOAD-THAT-IS-DAMAGED");
                        return zip;
                    },
                    {},
                    "Z.KRVE"}),
    [](const auto& info) { return info.param.label; });

TEST_F(Archive, AnOldTreeMovedAsideIsPutBackEvenWhenTheUpdateFails) {
    // A killed update left the old tree in the staging folder and no PRJ at all.
    dir.Write("Projects/.PRJ.unpack-Ab12Cd/old/TREND.USER1.KRVT", "mine");
    dir.Write("Projects/.PRJ.unpack-Ab12Cd/old/SYSTEM.KRVMENU", "old menu");
    // The empty archive is refused, yet the old tree is moved back into place.
    EXPECT_FALSE(Update({}).ok);
    EXPECT_EQ(Tree(project), (std::set<std::string>{"SYSTEM.KRVMENU", "TREND.USER1.KRVT"}));
    EXPECT_EQ(ReadAll(project / "TREND.USER1.KRVT"), "mine");
}

// A project folder that is a link to a folder elsewhere is updated there, the user's
// trend files with it, and stays a link.
TEST_F(Archive, ProjectFolderThatIsALinkIsUpdatedWhereItPoints) {
    dir.Write("elsewhere/PRJ/TREND.USER1.KRVT", "mine");
    dir.Write("elsewhere/PRJ/OLD.KRVE", "stale");
    // PRJ is a directory link to elsewhere/PRJ.
    std::filesystem::create_directory_symlink(root / "elsewhere" / "PRJ", project);
    const auto zip = BuildZip({{"SYSTEM.KRVMENU", "m"}, {"TREND.USER1.KRVT", "server"}});
    const TProjectUpdate up = Update(zip);
    ASSERT_TRUE(up.ok) << up.error;
    // The link itself stays; the new tree is written into its target.
    EXPECT_TRUE(std::filesystem::is_symlink(project));
    EXPECT_EQ(Tree(root / "elsewhere" / "PRJ"),
              (std::set<std::string>{"SYSTEM.KRVMENU", "TREND.USER1.KRVT"}));
    // The user's trend file in the target is spared as in a plain folder.
    EXPECT_EQ(ReadAll(project / "TREND.USER1.KRVT"), "mine");
    EXPECT_EQ(ReadAll(archive), std::string(zip.begin(), zip.end()));
    // Nothing else, such as a staging folder or a moved-aside old tree, is left beside the target.
    EXPECT_EQ(Tree(root / "elsewhere"),
              (std::set<std::string>{"PRJ/", "PRJ/SYSTEM.KRVMENU", "PRJ/TREND.USER1.KRVT"}));
}

// The same with the project on another file system: the archive still takes its place.
TEST_F(Archive, ProjectFolderThatLinksToAnotherFileSystem) {
    char tmpl[] = "/dev/shm/krv-project-XXXXXX";
    // /dev/shm serves as the other file system; the test skips when it is missing or on the same
    // device (st_dev) as Projects.
    if (!::mkdtemp(tmpl)) GTEST_SKIP() << "no /dev/shm";
    const std::filesystem::path elsewhere = tmpl;
    struct stat a {
    }, b{};
    if (::stat(tmpl, &a) != 0 || ::stat(projects.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        std::filesystem::remove_all(elsewhere);
        GTEST_SKIP() << "/dev/shm is not another file system here";
    }
    std::filesystem::create_directory(elsewhere / "PRJ");
    std::filesystem::create_directory_symlink(elsewhere / "PRJ", project);
    const auto zip = BuildZip({{"SYSTEM.KRVMENU", "m"}});
    const TProjectUpdate up = Update(zip, 77);
    EXPECT_TRUE(up.ok) << up.error;
    EXPECT_EQ(ReadAll(elsewhere / "PRJ" / "SYSTEM.KRVMENU"), "m");
    EXPECT_EQ(ReadAll(archive), std::string(zip.begin(), zip.end()));
    EXPECT_EQ(MTime(archive), 77);
    // No PRJ.krvproj.new is left behind in Projects.
    EXPECT_FALSE(std::filesystem::exists(projects / "PRJ.krvproj.new"));
    std::filesystem::remove_all(elsewhere);
}

// Links already in the old project are never written through: an archive folder of the
// same name replaces the link, and the place it pointed to stays as it was.
TEST_F(Archive, LinksInTheOldProjectAreNotWrittenThrough) {
    dir.Write("outside/K", "outside");
    dir.Write("Projects/PRJ/sub/KEEP", "k");
    // IMG links out to a folder that the update must not write into.
    std::filesystem::create_directory_symlink(root / "outside", project / "IMG");
    std::filesystem::create_directory_symlink(root / "outside", project / "sub" / "LINK");
    const TProjectUpdate up =
        Update(BuildZip({{"SYSTEM.KRVMENU", "m"}, {"img/K", "new"}, {"sub/LINK/N", "n"}}));
    ASSERT_TRUE(up.ok) << up.error;
    EXPECT_EQ(Tree(project), (std::set<std::string>{"SYSTEM.KRVMENU", "img/", "img/K", "sub/",
                                                    "sub/KEEP", "sub/LINK/", "sub/LINK/N"}));
    EXPECT_FALSE(std::filesystem::is_symlink(project / "sub" / "LINK"));
    // The link target keeps only its own file, with its old contents.
    EXPECT_EQ(Tree(root / "outside"), (std::set<std::string>{"K"}));
    EXPECT_EQ(ReadAll(root / "outside" / "K"), "outside");
}

// The declared contents and the archive itself must fit the free space before anything
// is written.
TEST_F(Archive, FreeSpaceIsCheckedBeforeWriting) {
    const auto zip = BuildZip({{"SYSTEM.KRVMENU", "m"}, {"A.KRVE", "aaaa"}});
    // The archive's bytes plus the 5 declared content bytes (1 for SYSTEM.KRVMENU, 4 for A.KRVE).
    const uint64_t need = zip.size() + 5;
    struct TCase {
        std::optional<uint64_t> free;
        bool ok;
    };
    // One byte short is refused, exactly enough passes, and an unknown free space (nullopt) lets
    // the update go ahead.
    for (const TCase c : {TCase{need - 1, false}, TCase{need, true}, TCase{std::nullopt, true}}) {
        // Each round starts from the same one-file project and no archive.
        std::filesystem::remove_all(projects);
        dir.Write("Projects/PRJ/OLD.KRVE", "o");
        std::string asked;
        const TProjectUpdate up = UpdateProject(project.string(), archive.string(), zip.data(),
                                                zip.size(), 7, [&](const std::string& d) {
                                                    asked = d;
                                                    return c.free;
                                                });
        EXPECT_EQ(up.ok, c.ok) << up.error;
        // The space is asked for the folder that holds both the project and the archive.
        EXPECT_EQ(std::filesystem::path(asked), projects);
        if (c.ok) {
            EXPECT_EQ(ReadAll(project / "A.KRVE"), "aaaa");
        } else {
            EXPECT_NE(up.error.find("free space"), std::string::npos) << up.error;
            // On refusal neither the archive nor any staging folder was created.
            EXPECT_EQ(Tree(projects), (std::set<std::string>{"PRJ/", "PRJ/OLD.KRVE"}));
        }
    }
}

// The new tree shares the old files it keeps; writing the new entries never reaches them.
TEST_F(Archive, KeptFilesStayAndTheOldOnesAreNotWrittenThrough) {
    SeedProject();
    const auto zip1 = BuildZip({{"SYSTEM.KRVMENU", "m"}, {"sub/KEEP.KRVE", "new"}});
    ASSERT_TRUE(Update(zip1).ok);
    EXPECT_EQ(ReadAll(project / "sub" / "KEEP.KRVE"), "new");
    dir.Write("Projects/PRJ/sub/OTHER.KRVE", "other");
    // root/outside becomes a second name for the same file as sub/OTHER.KRVE.
    std::filesystem::create_hard_link(project / "sub" / "OTHER.KRVE", root / "outside");
    const auto zip2 = BuildZip({{"SYSTEM.KRVMENU", "m2"}, {"sub/OTHER.KRVE", "replaced"}});
    ASSERT_TRUE(Update(zip2).ok);
    EXPECT_EQ(ReadAll(project / "sub" / "OTHER.KRVE"), "replaced");
    // Replacing an entry creates a new file, so the hard link keeps the old contents.
    EXPECT_EQ(ReadAll(root / "outside"), "other") << "a new file, not written into the old one";
    // KEEP.KRVE, absent from zip2, is kept since files in sub-folders are not cleared.
    EXPECT_EQ(ReadAll(project / "sub" / "KEEP.KRVE"), "new");
}

struct TSpareCase {
    std::string name;
    bool spared;
};

class Spared : public ::testing::TestWithParam<TSpareCase> {};

TEST_P(Spared, OnlyUserTrendFiles) {
    EXPECT_EQ(IsSparedTrendFile(GetParam().name), GetParam().spared);
}

// TREND.USER<anything>.KRVT matches in any case, and the part after USER may be empty, but the
// whole name must match: a prefix, another extension or a missing USER part is not spared.
INSTANTIATE_TEST_SUITE_P(
    Names, Spared,
    ::testing::Values(TSpareCase{"TREND.USER1.KRVT", true}, TSpareCase{"trend.user.krvt", true},
                      TSpareCase{"Trend.UserPump.Krvt", true}, TSpareCase{"TREND.USER1.TXT", false},
                      TSpareCase{"TREND.USERX", false}, TSpareCase{"MY.TREND.USER1.KRVT", false},
                      TSpareCase{"TREND.KRVT", false}));

}  // namespace
}  // namespace krv
