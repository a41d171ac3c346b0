#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace krv {

// Memory of one Lua state. A screen's state holds thousands of small blocks (compiled
// functions, their constants, names, closures) that live as long as the screen: they are
// carved from large chunks and recycled through one free list per size class, so neither
// their allocation nor their release goes through malloc's bookkeeping, and all of them
// go back at once with the arena. Larger blocks go to malloc. Lua passes the size of every
// block it frees or resizes, so no block carries a header.
//
// Not thread-safe: one state, one thread at a time.
class TLuaArena {
public:
    static constexpr size_t kGranule = 16;    // malloc's alignment on 64-bit systems
    static constexpr size_t kMaxSmall = 512;  // larger blocks are malloc's

    TLuaArena() = default;
    ~TLuaArena();
    TLuaArena(const TLuaArena&) = delete;
    TLuaArena& operator=(const TLuaArena&) = delete;

    // A block of n > 0 bytes; null when no memory is left.
    void* Allocate(size_t n) noexcept;
    // Gives back block p of n bytes (n as allocated or last resized).
    void Free(void* p, size_t n) noexcept;
    // Block p of old bytes resized to n > 0, its leading bytes kept; null (p untouched)
    // when no memory is left to grow it. A shrink never fails.
    void* Resize(void* p, size_t old, size_t n) noexcept;

    // Bytes taken from malloc for small blocks.
    size_t ChunkBytes() const { return fChunkBytes; }

private:
    static constexpr size_t kClasses = kMaxSmall / kGranule;
    static constexpr size_t kChunk = size_t{64} << 10;
    static size_t ClassOf(size_t n) { return (n - 1) / kGranule; }
    void* Carve(size_t cls) noexcept;

    struct TFree {
        TFree* next;
    };
    std::array<TFree*, kClasses> fFree{};
    std::vector<void*> fChunks;
    char* fCursor = nullptr;
    char* fEnd = nullptr;
    size_t fChunkBytes = 0;
};

}  // namespace krv
