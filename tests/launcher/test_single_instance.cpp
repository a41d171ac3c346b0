// The single-instance lock of the launcher, in a private runtime folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "SingleInstance.h"

namespace krv {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // Saves XDG_RUNTIME_DIR, makes a fresh private folder and points the variable at it, so every
    // lock file of the test lands there. TearDown restores or unsets the variable and deletes the
    // folder.
    void SetUp() override {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        std::string pattern = "/tmp/krv-lock-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ::chmod(dir_.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::optional<std::string> saved_;
};

// The first holder creates the lock file, and a second holder in the same process is refused. Once
// the first goes out of scope the lock is free again.
TEST_F(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstEnds) {
    {
        TSingleInstance first;
        ASSERT_TRUE(first.Acquired());
        EXPECT_TRUE(std::filesystem::exists(dir_ / "KRVMultiViewer.lock"));
        TSingleInstance second;
        EXPECT_FALSE(second.Acquired());
    }
    TSingleInstance again;
    EXPECT_TRUE(again.Acquired());
}

TEST_F(SingleInstanceTest, LockFileIsPrivate) {
    TSingleInstance first;
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "KRVMultiViewer.lock").c_str(), &st), 0);
    // The lock file must give group and others no permission bits.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
}  // namespace krv
