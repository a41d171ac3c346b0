// The Lua state's block arena: resizing keeps contents across size classes and into and
// out of malloc's range, and freed blocks are reused by their class.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LuaArena.h"

namespace krv {
namespace {

struct ResizeCase {
    size_t from;
    size_t to;
};

class ArenaResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ArenaResize, KeepsTheLeadingBytes) {
    const auto [from, to] = GetParam();
    TLuaArena arena;
    // A neighbour on each side shows a write beyond the block.
    auto* before = static_cast<unsigned char*>(arena.Allocate(from));
    auto* p = static_cast<unsigned char*>(arena.Allocate(from));
    auto* after = static_cast<unsigned char*>(arena.Allocate(from));
    std::memset(before, 0xAA, from);
    std::memset(after, 0xBB, from);
    for (size_t i = 0; i < from; ++i) p[i] = static_cast<unsigned char>(i * 7);
    auto* q = static_cast<unsigned char*>(arena.Resize(p, from, to));
    ASSERT_NE(q, nullptr);
    std::memset(q + std::min(from, to), 0xCC, to - std::min(from, to));  // the new part
    for (size_t i = 0; i < std::min(from, to); ++i)
        ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7)) << i;
    for (size_t i = 0; i < from; ++i) {
        ASSERT_EQ(before[i], 0xAA);
        ASSERT_EQ(after[i], 0xBB);
    }
    arena.Free(q, to);
    arena.Free(before, from);
    arena.Free(after, from);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ArenaResize,
                         ::testing::Values(ResizeCase{1, 16},      // same class
                                           ResizeCase{16, 17},     // next class
                                           ResizeCase{40, 8},      // smaller class
                                           ResizeCase{100, 512},   // largest small
                                           ResizeCase{512, 513},   // into malloc's range
                                           ResizeCase{4000, 24},   // out of it
                                           ResizeCase{600, 9000},  // within it
                                           ResizeCase{9000, 600}));

TEST(Arena, AFreedBlockServesItsClassAgainAndNoOther) {
    TLuaArena arena;
    void* a = arena.Allocate(40);
    arena.Free(a, 40);
    void* other = arena.Allocate(100);
    EXPECT_NE(other, a);
    EXPECT_EQ(arena.Allocate(33), a);  // 33..48 bytes share a class
}

TEST(Arena, ManySmallBlocksTakeChunksNotOneAllocationEach) {
    TLuaArena arena;
    std::vector<void*> blocks;
    for (int i = 0; i < 20000; ++i) blocks.push_back(arena.Allocate(32));
    EXPECT_GE(arena.ChunkBytes(), 20000u * 32);
    EXPECT_LE(arena.ChunkBytes(), 20000u * 32 * 11 / 10);
    for (void* b : blocks) arena.Free(b, 32);
    const size_t chunks = arena.ChunkBytes();
    for (int i = 0; i < 20000; ++i) blocks[static_cast<size_t>(i)] = arena.Allocate(32);
    EXPECT_EQ(arena.ChunkBytes(), chunks);  // all reused
}

}  // namespace
}  // namespace krv
