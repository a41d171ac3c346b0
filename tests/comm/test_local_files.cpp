/*
 * Checks the local-file helpers: cache file names taken from paths, comma-separated integer lists,
 * one item picked from an INI-style config text, atomic writes, file stamps, nested directory
 * creation, and the config path found through XDG_CONFIG_HOME. The TempDir fixture gives each
 * LocalFiles test a fresh directory under /tmp and removes it afterwards. The last test changes
 * the process environment and puts it back, so later tests see it unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FileCache.h"
#include "RegistryConfig.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Both '/' and '\\' count as separators and a "C:" prefix is dropped; a trailing separator, an
// empty path, or a last component of "." or ".." yields an empty name.
TEST(CacheFileName, TakesTheLastComponentAndRefusesDots) {
    struct {
        const char* path;
        const char* name;
    } cases[] = {{"docs/pdf/manual.pdf", "manual.pdf"},
                 {"docs\\pdf\\manual.pdf", "manual.pdf"},
                 {"C:manual.pdf", "manual.pdf"},
                 {"manual.pdf", "manual.pdf"},
                 {"docs/", ""},
                 {"", ""},
                 {"docs/..", ""},
                 {"..", ""},
                 {"a\\.", ""}};
    for (const auto& c : cases) EXPECT_EQ(CacheFileName(c.path), c.name) << c.path;
}

TEST(AuthorityText, SplitsTrimsAndSkipsNonIntegers) {
    // " 3, 10,x ,7" splits on commas, and each field is trimmed; "x" is not an integer and is
    // dropped, giving {3, 10, 7}.
    EXPECT_EQ(ParseAuthorityText(" 3, 10,x ,7"), (std::vector<int32_t>{3, 10, 7}));
    EXPECT_EQ(ParseAuthorityText("\t5\r\n"), (std::vector<int32_t>{5}));
    // The empty field is skipped, 99999999999 is past the int32 range and is skipped too, and the
    // sign of -4 is kept.
    EXPECT_EQ(ParseAuthorityText("1,,2,99999999999,-4"), (std::vector<int32_t>{1, 2, -4}));
    EXPECT_TRUE(ParseAuthorityText("").empty());
}

// One config text, the item kind to read from it, and the value expected back.
struct RegistryCase {
    const char* ini;
    int kind;
    const char* value;
};

// gtest prints a failing parameter with this, leaving out the long config text.
void PrintTo(const RegistryCase& c, std::ostream* os) {
    *os << "kind " << c.kind << " -> \"" << c.value << '"';
}

class RegistryItemTest : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(RegistryItemTest, ReadsTheSelectedItem) {
    EXPECT_EQ(ReadRegistryItemFrom(GetParam().ini, GetParam().kind), GetParam().value);
}

const char* kIni =
    "[Config]\nDefault_ITEM=1\nITEM01SERVER=first\nITEM02SERVER=10.0.0.2\n"
    "ITEM02CUSTOMER=C9\nITEM02USER=op\nITEM02PASSWORD=pw\nITEM02FOLDER=f\n";

// Kinds 1 to 5 read SERVER, FOLDER, CUSTOMER, USER and PASSWORD, and kind 6 yields nothing. A
// missing or non-numeric Default_ITEM, or a section other than [Config], also yields "". CR LF
// line ends, spaces around '=' and surrounding quotes are all stripped.
INSTANTIATE_TEST_SUITE_P(
    Items, RegistryItemTest,
    ::testing::Values(RegistryCase{kIni, 1, "10.0.0.2"}, RegistryCase{kIni, 2, "f"},
                      RegistryCase{kIni, 3, "C9"}, RegistryCase{kIni, 4, "op"},
                      RegistryCase{kIni, 5, "pw"}, RegistryCase{kIni, 6, ""},
                      RegistryCase{"[Config]\nITEM01SERVER=x\n", 1, ""},  // no Default_ITEM
                      RegistryCase{"[Config]\nDefault_ITEM=abc\nITEM01SERVER=x\n", 1, ""},
                      RegistryCase{"[Other]\nDefault_ITEM=0\nITEM01SERVER=x\n", 1, ""},
                      RegistryCase{"[Config]\r\nDefault_ITEM = 0\r\nITEM01SERVER = \"srv\"\r\n", 1,
                                   "srv"}));

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/krv-test-XXXXXX";
        // mkdtemp replaces the XXXXXX in tmpl with a unique name and creates that directory.
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

using LocalFiles = TempDir;

// After the second write the file holds only "second", and the directory still holds one entry, so
// no temporary file is left behind. A write into a directory that does not exist fails instead of
// creating the directory.
TEST_F(LocalFiles, AtomicWriteReplacesAndLeavesNoTemporary) {
    const std::string path = dir + "/a.bin";
    ASSERT_TRUE(WriteFileAtomic(path, "one", 3));
    ASSERT_TRUE(WriteFileAtomic(path, "second", 6));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(WriteFileAtomic(dir + "/missing/x", "a", 1));
}

TEST_F(LocalFiles, StampsRoundTripAndMissingFilesHaveNone) {
    const std::string path = dir + "/p.krvproj";
    ASSERT_TRUE(WriteFileAtomic(path, "z", 1));
    // The stamp read back must equal the one set. A missing file reads as 0. MakeDirs creates
    // every missing level of the path.
    ASSERT_TRUE(SetFileStamp(path, 1711852200));
    EXPECT_EQ(FileStamp(path), 1711852200);
    EXPECT_EQ(FileStamp(dir + "/none"), 0);
    EXPECT_TRUE(MakeDirs(dir + "/x/y/z"));
    EXPECT_TRUE(fs::is_directory(dir + "/x/y/z"));
}

TEST_F(LocalFiles, RegistryFileFollowsXdgConfigHome) {
    fs::create_directories(dir + "/ozt/Korvane");
    std::ofstream(dir + "/ozt/Korvane/Config.ini") << "[Config]\nDefault_ITEM=0\nITEM01SERVER=h1\n";
    // The old value is copied into a string before setenv runs, and it is restored even when an
    // EXPECT fails, because EXPECT does not return early.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // The path is $XDG_CONFIG_HOME/ozt/Korvane/Config.ini; with Default_ITEM=0 the server item is
    // ITEM01SERVER.
    EXPECT_EQ(ConfigIniPath(), dir + "/ozt/Korvane/Config.ini");
    EXPECT_EQ(ReadRegistryItem(riServer), "h1");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace krv
