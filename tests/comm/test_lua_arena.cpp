// The Lua state's block arena: resizing keeps contents across size classes and into and
// out of malloc's range, freed blocks are reused, by their class and, once their chunk is
// empty, by any other, and what it holds from the system stays under its limit.
#include <gtest/gtest.h>

#include <algorithm>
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

// While its chunk holds other blocks of its class, a freed block serves that class again
// (once the chunk is empty, it serves any class: EmptiedChunksServeEveryClass).
TEST(Arena, AFreedBlockServesItsClassAgain) {
    TLuaArena arena;
    void* neighbour = arena.Allocate(40);
    void* a = arena.Allocate(40);
    arena.Free(a, 40);
    void* other = arena.Allocate(100);
    EXPECT_NE(other, a);
    EXPECT_EQ(arena.Allocate(33), a);  // 33..48 bytes share a class
    arena.Free(a, 33);
    arena.Free(other, 100);
    arena.Free(neighbour, 40);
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

// Blocks of one class filling a megabyte, freed, then the next class, through every class
// (the pattern of an expression that fills memory with texts of one length after another):
// the chunks emptied by one class serve the next, so the arena never holds more than one
// round's worth.
TEST(Arena, EmptiedChunksServeEveryClass) {
    TLuaArena arena;
    size_t most = 0;
    for (size_t size = TLuaArena::kGranule; size <= TLuaArena::kMaxSmall;
         size += TLuaArena::kGranule) {
        std::vector<void*> blocks;
        for (size_t bytes = 0; bytes < (size_t{1} << 20); bytes += size) {
            blocks.push_back(arena.Allocate(size));
            ASSERT_NE(blocks.back(), nullptr);
        }
        most = std::max(most, arena.Held());
        for (void* b : blocks) arena.Free(b, size);
    }
    EXPECT_LE(most, (size_t{1} << 20) * 11 / 10 + 2 * TLuaArena::kChunk);
    // Empty chunks beyond the pool and one per class went back to the system.
    EXPECT_LE(arena.Held(), (TLuaArena::kPoolChunks + TLuaArena::kMaxSmall / TLuaArena::kGranule) *
                                TLuaArena::kChunk);
}

// Nothing that may fail takes what the arena holds past its limit, small blocks (whole
// chunks) and large ones alike; what is freed is counted back, and a shrink, which Lua
// does not let fail, goes through at the limit.
TEST(Arena, HoldsNoMoreThanItsLimit) {
    constexpr size_t kLimit = size_t{1} << 20;
    TLuaArena arena;
    arena.SetLimit(kLimit);
    for (const size_t size : {size_t{48}, size_t{4000}, size_t{200000}}) {
        std::vector<void*> blocks;
        while (void* p = arena.Allocate(size)) {
            blocks.push_back(p);
            ASSERT_LE(arena.Held(), kLimit) << size;
        }
        EXPECT_GT(blocks.size(), kLimit / size * 8 / 10) << size;
        EXPECT_EQ(arena.Resize(blocks.back(), size, size * 2), nullptr) << size;
        void* small = arena.Resize(blocks.back(), size, 8);
        ASSERT_NE(small, nullptr) << size;
        arena.Free(small, 8);
        blocks.pop_back();
        for (void* b : blocks) arena.Free(b, size);
    }
    // Everything given back: the next class finds its room again.
    void* p = arena.Allocate(300);
    EXPECT_NE(p, nullptr);
    arena.Free(p, 300);
}

}  // namespace
}  // namespace krv
