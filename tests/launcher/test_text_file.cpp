// Reading and atomic writing of the launcher's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "TextFile.h"

namespace krv {
namespace {

// A new file is written with no group or other bits. After a chmod to 0640, the rewrite keeps that
// mode and replaces the whole content. The folder holding only the file shows no temporary file is
// left behind.
TEST(TextFile, WriteReplacesWholeAndKeepsTheMode) {
    test::TTempDir dir;
    const std::string path = (dir.Path() / "a.krvmv").string();
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(path, "first", error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "a new file may hold passwords";
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomic(path, "second", error)) << error;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::string bytes;
    ASSERT_TRUE(ReadTextFile(path, bytes, error)) << error;
    EXPECT_EQ(bytes, "second");
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A missing file fails with an error naming it, and a directory fails too. The size limit is
// inclusive: a 100-byte file fails with limit 99 and reads with limit 100. A write into a missing
// folder fails.
TEST(TextFile, FailuresAreReported) {
    test::TTempDir dir;
    std::string bytes, error;
    EXPECT_FALSE(ReadTextFile((dir.Path() / "missing").string(), bytes, error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(ReadTextFile(dir.Path().string(), bytes, error));
    dir.Write("big", std::string(100, 'x'));
    EXPECT_FALSE(ReadTextFile((dir.Path() / "big").string(), bytes, error, 99));
    EXPECT_TRUE(ReadTextFile((dir.Path() / "big").string(), bytes, error, 100));
    EXPECT_FALSE(WriteFileAtomic((dir.Path() / "no/such/folder/f").string(), "x", error));
}

}  // namespace
}  // namespace krv
