// The block between the launcher and its viewers: life cycle, privacy, layout in bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "SharedBlock.h"
#include "SlotAccess.h"

namespace krv {
namespace {

// Each test gets its own block file under a new /tmp folder; the helpers read the raw mapping at
// byte offsets, as another process sharing the block would.
class SharedBlock : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A private folder of this test alone, so parallel runs do not meet.
    const std::string dir = [] {
        char tmpl[] = "/tmp/krv-block-XXXXXX";
        return std::string(::mkdtemp(tmpl));
    }();
    const std::string name = dir + "/KRVMULTIVIEWER";

    // memcpy rather than a cast, since the offset is arbitrary; the word is read in host byte
    // order.
    int32_t I32At(const TMemoryMap& map, size_t offset) const {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(&map) + offset, 4);
        return v;
    }
    // Joins little-endian UTF-16 units from offset up to a zero unit, which the field must hold;
    // units are appended as they are, with no surrogate decoding.
    std::u16string TextAt(const TMemoryMap& map, size_t offset) const {
        std::u16string s;
        const auto* p = reinterpret_cast<const uint8_t*>(&map) + offset;
        for (;; p += 2) {
            const char16_t u = static_cast<char16_t>(p[0] | (p[1] << 8));
            if (u == 0) return s;
            s += u;
        }
    }
};

TEST_F(SharedBlock, ViewerOpensOnlyWhatTheLauncherCreated) {
    // Open does not create a missing block.
    EXPECT_EQ(TSharedBlock::Open(name), nullptr);
    auto launcher = TSharedBlock::Create(name);
    ASSERT_NE(launcher, nullptr);
    auto viewer = TSharedBlock::Open(name);
    ASSERT_NE(viewer, nullptr);

    const TMemoryMap& fresh = viewer->Map();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&fresh);
    // A new block is all zeros, so every slot reads as unwritten and no stop is requested.
    for (size_t i = 0; i < kMemoryMapSize; ++i) ASSERT_EQ(bytes[i], 0) << i;

    struct stat st {};
    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Mode 0600 and the exact size are what Open later insists on.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, static_cast<off_t>(kMemoryMapSize));
}

TEST_F(SharedBlock, CreateReplacesAnOldBlockWithAZeroedOne) {
    auto first = TSharedBlock::Create(name);
    ASSERT_NE(first, nullptr);
    RequestTerminate(first->Map());
    auto second = TSharedBlock::Create(name);
    ASSERT_NE(second, nullptr);
    // The second block starts zeroed while the first mapping still reads the stop, so Create puts
    // a new file at the name instead of clearing the old one in place.
    EXPECT_FALSE(TerminateRequested(second->Map()));
    // The old mapping stays valid for whoever still holds it.
    EXPECT_TRUE(TerminateRequested(first->Map()));
}

// What a launcher finds at the start of a run, left by an earlier launcher that ended
// without removing its block, and whether the run keeps that block.
struct TLeftBlock {
    const char* name;
    bool viewerHolds;    // a viewer of the earlier run still maps it
    bool stopRequested;  // the earlier run was stopped
    // Mode given to the left file before the new launcher starts.
    mode_t mode;
    // Whether the new launcher keeps the old contents instead of starting zeroed.
    bool kept;
};

class LeftBlock : public SharedBlock, public ::testing::WithParamInterface<TLeftBlock> {};

TEST_P(LeftBlock, IsKeptOnlyWhileViewersOfARunningRunHoldIt) {
    const TLeftBlock& c = GetParam();
    auto earlier = TSharedBlock::Create(name);
    ASSERT_NE(earlier, nullptr);
    std::unique_ptr<TSharedBlock> viewer;
    if (c.viewerHolds) {
        viewer = TSharedBlock::Open(name);
        ASSERT_NE(viewer, nullptr);
    }
    const TSlotValues v{"srv", "PRJ", "A.KRVE", "u", "p", 1, 2, 300, 400};
    WriteViewerSlot(earlier->Map(), 4, v);
    if (c.stopRequested) RequestTerminate(earlier->Map());
    // Dropped without Unlink, as a killed launcher would leave it.
    earlier.reset();  // killed: nothing removed
    ASSERT_EQ(::chmod(name.c_str(), c.mode), 0);

    auto launcher = TSharedBlock::Create(name);
    ASSERT_NE(launcher, nullptr);
    struct stat st {};
    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Whatever path Create takes, no file named name.new may stay beside the block.
    EXPECT_FALSE(std::filesystem::exists(name + ".new")) << "nothing left beside it";
    TSlotValues got;
    // Slot 4 was written by the earlier run, so it reads as dirty exactly when its contents were
    // kept.
    EXPECT_EQ(TakeDirtySlot(launcher->Map(), 4, got), c.kept);
    EXPECT_FALSE(TerminateRequested(launcher->Map())) << "a new run's viewers would close";
    if (c.kept) {
        EXPECT_EQ(got, v);
        RequestTerminate(launcher->Map());
        // viewer is set here, since only a case with viewerHolds is kept.
        EXPECT_TRUE(TerminateRequested(viewer->Map())) << "the stop reaches the old viewer";
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(&launcher->Map());
    for (size_t i = 0; i < kMemoryMapSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
    if (viewer) {
        // The old viewer keeps its own mapping and its run's flag; a viewer opening now gets
        // the new block.
        EXPECT_EQ(TerminateRequested(viewer->Map()), c.stopRequested);
        // A viewer opening after the replacement maps the new file and sees the new launcher's
        // stop.
        auto next = TSharedBlock::Open(name);
        ASSERT_NE(next, nullptr);
        RequestTerminate(launcher->Map());
        EXPECT_TRUE(TerminateRequested(next->Map()));
    }
}

// From the rows: the old block survives only while a viewer still maps it, it carries no stop
// request and its mode is still 0600.
INSTANTIATE_TEST_SUITE_P(
    Runs, LeftBlock,
    ::testing::Values(TLeftBlock{"HeldByViewersOfAKilledLauncher", true, false, 0600, true},
                      TLeftBlock{"HeldByViewersOfAStoppedRun", true, true, 0600, false},
                      TLeftBlock{"HeldByNobody", false, false, 0600, false},
                      TLeftBlock{"HeldButOpenToOthers", true, false, 0644, false}),
    [](const ::testing::TestParamInfo<TLeftBlock>& i) { return std::string(i.param.name); });

// Open accepts a file the test made itself once it is 0600 and kMemoryMapSize bytes: 4096 bytes is
// refused, then mode 0644, then 0600 passes.
TEST_F(SharedBlock, ViewerRefusesABlockOfAnotherSizeOrMode) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 4096), 0);
    EXPECT_EQ(TSharedBlock::Open(name), nullptr);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMemoryMapSize)), 0);
    ASSERT_EQ(::fchmod(fd, 0644), 0);
    EXPECT_EQ(TSharedBlock::Open(name), nullptr);
    ASSERT_EQ(::fchmod(fd, 0600), 0);
    EXPECT_NE(TSharedBlock::Open(name), nullptr);
    ::close(fd);
}

TEST_F(SharedBlock, ViewerSlotLandsAtItsOffsetsAndTheLauncherTakesItOnce) {
    auto launcher = TSharedBlock::Create(name);
    auto viewer = TSharedBlock::Open(name);
    ASSERT_TRUE(launcher && viewer);
    TSlotValues v{"srv01", "PRJ", "STARTUP.KRVE", "ユーザー", "pw", -1280, 20, 859, 640};
    WriteViewerSlot(viewer->Map(), 2, v);

    const TMemoryMap& m = launcher->Map();
    // Each slot is 1560 bytes, so slot 2 starts at 3120: six int32 words (24 bytes), four 256-byte
    // text fields (128 UTF-16 units) at 24, 280, 536 and 792, then a 512-byte field at 1048 that
    // ends at 1560.
    const size_t base = 2 * 1560;
    EXPECT_EQ(I32At(m, base + 0), 0);
    // A write leaves the word at +0 at zero and sets the word at +4 to -1; slot 1, whose +4 word
    // is still 0, is reported clean below.
    EXPECT_EQ(I32At(m, base + 4), -1);
    EXPECT_EQ(I32At(m, base + 8), -1280);
    EXPECT_EQ(I32At(m, base + 12), 20);
    EXPECT_EQ(I32At(m, base + 16), 859);
    EXPECT_EQ(I32At(m, base + 20), 640);
    EXPECT_EQ(TextAt(m, base + 24), u"srv01");
    EXPECT_EQ(TextAt(m, base + 280), u"PRJ");
    // Text beyond ASCII is stored as UTF-16, one unit per katakana here.
    EXPECT_EQ(TextAt(m, base + 536), u"ユーザー");
    EXPECT_EQ(TextAt(m, base + 792), u"pw");
    EXPECT_EQ(TextAt(m, base + 1048), u"STARTUP.KRVE");
    EXPECT_EQ(I32At(m, 1560 + 4), 0) << "slot 1 untouched";

    TSlotValues got;
    EXPECT_FALSE(TakeDirtySlot(launcher->Map(), 1, got));
    ASSERT_TRUE(TakeDirtySlot(launcher->Map(), 2, got));
    EXPECT_EQ(got, v);
    EXPECT_FALSE(TakeDirtySlot(launcher->Map(), 2, got)) << "taken once until written again";
    // Indices outside the slots must write nothing, which the loop below checks over all
    // kSlotCount slots, slot 2 having already been taken.
    WriteViewerSlot(viewer->Map(), 16, v);  // no such slot
    WriteViewerSlot(viewer->Map(), -1, v);
    for (int i = 0; i < kSlotCount; ++i) EXPECT_FALSE(TakeDirtySlot(launcher->Map(), i, got)) << i;
}

TEST_F(SharedBlock, LongTextsStopAtTheirFields) {
    auto block = TSharedBlock::Create(name);
    ASSERT_NE(block, nullptr);
    TSlotValues v;
    // 300 characters overflow both fields: server keeps 127 of its 128 units and file 255 of its
    // 256, the last unit holding the zero, while project, right after server, stays empty, so the
    // cut does not spill over.
    v.server = std::string(300, 's');
    v.file = std::string(300, 'f');
    WriteViewerSlot(block->Map(), 0, v);
    const TSlotValues got = ReadSlot(block->Map(), 0);
    EXPECT_EQ(got.server, std::string(127, 's'));
    EXPECT_EQ(got.project, "");
    EXPECT_EQ(got.file, std::string(255, 'f'));
}

TEST_F(SharedBlock, TerminateRequestIsSlotZerosForEveryViewer) {
    auto launcher = TSharedBlock::Create(name);
    auto viewer = TSharedBlock::Open(name);
    ASSERT_TRUE(launcher && viewer);
    EXPECT_FALSE(TerminateRequested(viewer->Map()));
    RequestTerminate(launcher->Map());
    EXPECT_TRUE(TerminateRequested(viewer->Map()));
    // The stop is the value -1 in the first word of slot 0, which every viewer maps and reads.
    EXPECT_EQ(I32At(viewer->Map(), 0), -1);
    // The launcher unlinks at its stop; a viewer keeps its mapping until it closes.
    launcher.reset();
    // Unlink removes only the name: the viewer's mapping still shows the stop, but Open by name
    // now fails.
    EXPECT_TRUE(TSharedBlock::Unlink(name));
    EXPECT_TRUE(TerminateRequested(viewer->Map()));
    EXPECT_EQ(TSharedBlock::Open(name), nullptr);
}

// Another user may not hand a viewer a block: one planted as a link or owned by someone
// else is refused, and the launcher replaces a planted link instead of writing through it.
TEST_F(SharedBlock, APlantedBlockIsRefused) {
    const std::string target = dir + "/target";
    {
        const int fd = ::open(target.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMemoryMapSize)), 0);
        ::close(fd);
    }
    // The link points to a 0600 file of the right size, so only its being a link can make Open
    // refuse it.
    ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
    EXPECT_EQ(TSharedBlock::Open(name), nullptr) << "a link";
    auto launcher = TSharedBlock::Create(name);
    ASSERT_NE(launcher, nullptr);
    struct stat st {};
    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
    // lstat, not stat, sees the name itself: a regular file means Create swapped the link out
    // rather than opening through it.
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was replaced";
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The target keeps its planted size, so Create did not resize it through the link.
    EXPECT_EQ(st.st_size, static_cast<off_t>(kMemoryMapSize)) << "the target is untouched";

    // chown to another uid needs root; without it the owner check is skipped.
    if (::chown(name.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "changing owners needs root";
    EXPECT_EQ(TSharedBlock::Open(name), nullptr) << "another owner";
}

}  // namespace
}  // namespace krv
