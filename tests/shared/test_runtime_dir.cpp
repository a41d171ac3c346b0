// The private runtime folder of the block and the lock files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "RuntimeDir.h"
#include "SharedBlock.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class TEnvVar {
public:
    // The constructor reads the old value before changing anything, so the destructor can put it
    // back; a variable that was unset comes back unset rather than empty. The name is kept only as
    // a pointer, so it must outlive the object; the tests pass string literals.
    TEnvVar(const char* name, const std::optional<std::string>& value) : fName(name) {
        if (const char* old = std::getenv(name)) fOld = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~TEnvVar() {
        if (fOld) {
            ::setenv(fName, fOld->c_str(), 1);
        } else {
            ::unsetenv(fName);
        }
    }
    // Not copyable, so the saved value is restored exactly once.
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    const char* fName;
    std::optional<std::string> fOld;
};

// One row of the runtime-folder table: plant builds files under a fresh base, and useRuntime
// decides whether RuntimeDir is pointed at <base>/rt at all.
struct FolderCase {
    const char* name;
    // Prepares the base folder; returns false when the case cannot be set up here.
    std::function<bool(const std::string& base)> plant;
    bool useRuntime;       // XDG_RUNTIME_DIR=<base>/rt, else unset
    const char* expected;  // folder relative to base; "" when none is usable
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class RuntimeFolder : public ::testing::TestWithParam<FolderCase> {
protected:
    void TearDown() override { fs::remove_all(base); }
    // A new folder under /tmp for each test, removed with all it holds in TearDown.
    const std::string base = [] {
        char tmpl[] = "/tmp/krv-rtdir-XXXXXX";
        return std::string(::mkdtemp(tmpl));
    }();
};

TEST_P(RuntimeFolder, IsTheUsersOwnOrNone) {
    const auto& c = GetParam();
    // Cases that chown to another uid need root; plant then reports false and the case is skipped,
    // not failed.
    if (!c.plant(base)) GTEST_SKIP() << "changing owners needs root";
    TEnvVar rt("XDG_RUNTIME_DIR",
               c.useRuntime ? std::optional<std::string>(base + "/rt") : std::nullopt);
    TEnvVar cache("XDG_CACHE_HOME", base + "/cache");
    // *c.expected tests the first character: "" means no folder is usable, otherwise the relative
    // path is joined to base, e.g. "cache/krv/run" gives <base>/cache/krv/run.
    const std::string expected = *c.expected ? base + "/" + c.expected : std::string();
    EXPECT_EQ(RuntimeDir(), expected);
    // With no usable folder, neither the block nor a lock file may come into being.
    if (expected.empty()) {
        EXPECT_EQ(TSharedBlock::Create(), nullptr);
        EXPECT_FALSE(OpenLockFile("KRVMultiViewer.lock").Valid());
        return;
    }
    struct stat st {};
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    // Whether planted or created by RuntimeDir, the chosen folder must end up with mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(TSharedBlock::Create(), nullptr);
    // Create() with no name puts the block file KRVMULTIVIEWER in the chosen folder.
    EXPECT_TRUE(fs::is_regular_file(expected + "/KRVMULTIVIEWER"));
}

// Parents come from create_directories with default modes; only the last folder gets mode, and
// only its chmod result is returned.
bool MakeDir(const std::string& path, mode_t mode) {
    fs::create_directories(path);
    return ::chmod(path.c_str(), mode) == 0;
}

// Taken together the rows give the rule: XDG_RUNTIME_DIR counts only as a real folder of mode 0700
// owned by the user, else <cache>/krv/run is used and created when absent; an existing cache
// folder that is a link, open to others or owned by someone else gives no folder at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeFolder,
    ::testing::Values(
        FolderCase{"PrivateRuntimeFolder",
                   [](const std::string& b) { return MakeDir(b + "/rt", 0700); }, true, "rt"},
        FolderCase{"OpenRuntimeFolderFallsBackToTheCache",
                   [](const std::string& b) { return MakeDir(b + "/rt", 0777); }, true,
                   "cache/krv/run"},
        FolderCase{"RuntimeFolderAsALinkFallsBackToTheCache",
                   [](const std::string& b) {
                       return MakeDir(b + "/real", 0700) &&
                              ::symlink((b + "/real").c_str(), (b + "/rt").c_str()) == 0;
                   },
                   true, "cache/krv/run"},
        FolderCase{"NoRuntimeFolderCreatesTheCacheOne", [](const std::string&) { return true; },
                   false, "cache/krv/run"},
        FolderCase{"CacheFolderPlantedAsALink",
                   [](const std::string& b) {
                       return MakeDir(b + "/cache/krv", 0700) && MakeDir(b + "/elsewhere", 0700) &&
                              ::symlink((b + "/elsewhere").c_str(),
                                        (b + "/cache/krv/run").c_str()) == 0;
                   },
                   false, ""},
        FolderCase{"CacheFolderOpenToOthers",
                   [](const std::string& b) { return MakeDir(b + "/cache/krv/run", 0755); }, false,
                   ""},
        FolderCase{"CacheFolderOfAnotherOwner",
                   [](const std::string& b) {
                       return MakeDir(b + "/cache/krv/run", 0700) &&
                              ::chown((b + "/cache/krv/run").c_str(), 65534, 65534) == 0;
                   },
                   false, ""},
        FolderCase{"RuntimeFolderOfAnotherOwner",
                   [](const std::string& b) {
                       return MakeDir(b + "/rt", 0700) &&
                              ::chown((b + "/rt").c_str(), 65534, 65534) == 0;
                   },
                   true, "cache/krv/run"}),
    [](const auto& info) { return std::string(info.param.name); });

// The mkdtemp folder has mode 0700, so it passes as the runtime folder; the lock name is planted
// as a link to a file that does not exist, and opening must neither succeed nor create that
// target.
TEST(LockFile, APlantedLinkIsNotFollowed) {
    char tmpl[] = "/tmp/krv-lock-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    TEnvVar rt("XDG_RUNTIME_DIR", dir);
    const std::string target = dir + "/target";
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/KRVMultiViewer.lock").c_str()), 0);
    EXPECT_FALSE(OpenLockFile("KRVMultiViewer.lock").Valid());
    EXPECT_FALSE(fs::exists(target));
    // The refusal is for that one file: another lock name in the same folder still opens.
    EXPECT_TRUE(OpenLockFile("KRVVIEW_MUTEX2018.lock").Valid());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace krv
