#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace krv {

// Memory of one Lua state. A screen's state holds thousands of small blocks (compiled
// functions, their constants, names, closures): they are carved from chunks that each
// serve one 16-byte size class, so neither their allocation nor their release goes through
// malloc's bookkeeping. Larger blocks go to malloc. Lua passes the size of every block it
// frees or resizes, so no block carries a header; a chunk's header at its start (chunks
// are aligned to their size) tells its class, its free blocks and how many are in use.
//
// A chunk whose blocks are all free goes to a pool that serves every class, and beyond a
// few pooled chunks back to the system: freed memory of one class serves the others, and
// what the arena holds from the system follows what is in use. Held() counts it all
// (chunks in use, pooled chunks, large blocks), and no allocation that may fail takes it
// past the limit.
//
// Not thread-safe: one state, one thread at a time.
class TLuaArena {
public:
    static constexpr size_t kGranule = 16;    // malloc's alignment on 64-bit systems
    static constexpr size_t kMaxSmall = 512;  // larger blocks are malloc's
    static constexpr size_t kChunk = size_t{16} << 10;
    // Empty chunks kept in the pool before they go back to the system.
    static constexpr size_t kPoolChunks = 64;

    TLuaArena() = default;
    ~TLuaArena();
    TLuaArena(const TLuaArena&) = delete;
    TLuaArena& operator=(const TLuaArena&) = delete;

    // A block of n > 0 bytes; null when it would take Held() past the limit or the
    // system has no memory left.
    inline void* Allocate(size_t n) noexcept;
    // A small block of n bytes from a chunk of its class that has room; null for any other
    // case (then Allocate).
    void* AllocateFromRoom(size_t n) noexcept {
        if (n > kMaxSmall) return nullptr;
        const size_t cls = ClassOf(n);
        TChunk* c = fRoom[cls];
        return c ? TakeBlock(c, cls) : nullptr;
    }
    // Gives back block p of n bytes (n as allocated or last resized).
    inline void Free(void* p, size_t n) noexcept;
    // Block p of old bytes resized to n > 0, its leading bytes kept; null (p untouched)
    // when it cannot grow (as Allocate). A shrink never fails: it may take Held() past the
    // limit by a chunk, or leave the block where it is.
    void* Resize(void* p, size_t old, size_t n) noexcept;

    // Bytes held from the system: chunks (in use or pooled) and large blocks.
    size_t Held() const { return fHeld; }
    // Of those, the chunks'.
    size_t ChunkBytes() const { return fChunkCount * kChunk; }
    // What Held() may reach; no limit by default.
    void SetLimit(size_t limit) { fLimit = limit; }

private:
    static constexpr size_t kClasses = kMaxSmall / kGranule;
    struct TFree {
        TFree* next;
    };
    // The header at the start of every chunk.
    struct TChunk {
        TFree* free;   // its freed blocks
        char* cursor;  // the blocks never handed out start here
        TChunk* prev;  // in its class's list of chunks with room (next: also in the pool)
        TChunk* next;
        TChunk* allPrev;  // among all chunks, so that none is lost
        TChunk* allNext;
        uint32_t live;      // blocks in use
        uint32_t capacity;  // blocks it has room for
        uint32_t cls;
        bool listed;  // in its class's list
    };
    // Where a chunk's blocks start.
    static constexpr size_t kHeader = 64;
    static_assert(sizeof(TChunk) <= kHeader, "the chunk header fits its place");
    static_assert(kHeader % kGranule == 0, "blocks stay aligned");
    struct TStray {
        void* p;
        size_t size;
    };

    static size_t ClassOf(size_t n) { return (n - 1) / kGranule; }
    static TChunk* ChunkOf(void* p) {
        return reinterpret_cast<TChunk*>(reinterpret_cast<uintptr_t>(p) & ~(kChunk - 1));
    }
    void* AllocateSmall(size_t cls, bool force) noexcept;
    // A block of chunk c, which has room, of class cls.
    inline void* TakeBlock(TChunk* c, size_t cls) noexcept;
    inline void FreeSmall(void* p) noexcept;
    // Free's other cases: a large block or a stray, or a chunk that was full or is empty.
    void FreeOther(void* p, size_t n) noexcept;
    void Rearrange(TChunk* c) noexcept;
    void* AllocateLarge(size_t n, bool force) noexcept;
    void FreeLarge(void* p, size_t n) noexcept;
    TChunk* TakeChunk(size_t cls, bool force) noexcept;
    void Retire(TChunk* c) noexcept;
    void Release(TChunk* c) noexcept;
    void Link(TChunk* c) noexcept;
    void Unlink(TChunk* c) noexcept;
    bool Fits(size_t n) const { return n <= fLimit && fHeld <= fLimit - n; }
    // Gives pooled chunks back to the system until n more bytes fit.
    bool MakeRoom(size_t n) noexcept;
    // A block that Lua now takes for a small one, but that lies outside any chunk.
    TStray* FindStray(void* p) noexcept;

    std::array<TChunk*, kClasses> fRoom{};  // per class: its chunks with a free block
    TChunk* fPool = nullptr;                // empty chunks for any class
    TChunk* fAll = nullptr;                 // every chunk
    size_t fPoolCount = 0;
    size_t fChunkCount = 0;
    size_t fHeld = 0;
    size_t fLimit = SIZE_MAX;
    // Large blocks that a shrink made small when no chunk could be had (the system out of
    // memory): few, and looked for only while there are any.
    static constexpr size_t kMaxStrays = 16;
    std::array<TStray, kMaxStrays> fStrays{};
    size_t fStrayCount = 0;
};

// The usual cases inline: a block from a chunk of its class that has room, a block given
// back to a chunk that stays in its list.
inline void* TLuaArena::Allocate(size_t n) noexcept {
    if (n > kMaxSmall) return AllocateLarge(n, false);
    const size_t cls = ClassOf(n);
    if (TChunk* c = fRoom[cls]) return TakeBlock(c, cls);
    return AllocateSmall(cls, false);
}

inline void* TLuaArena::TakeBlock(TChunk* c, size_t cls) noexcept {
    void* p;
    if (TFree* f = c->free) {
        c->free = f->next;
        p = f;
    } else {
        p = c->cursor;
        c->cursor += (cls + 1) * kGranule;
    }
    if (++c->live == c->capacity) Unlink(c);  // full
    return p;
}

inline void TLuaArena::Free(void* p, size_t n) noexcept {
    if (!p) return;
    if (n > kMaxSmall || fStrayCount != 0) {
        FreeOther(p, n);
        return;
    }
    FreeSmall(p);
}

inline void TLuaArena::FreeSmall(void* p) noexcept {
    TChunk* c = ChunkOf(p);
    auto* f = static_cast<TFree*>(p);
    f->next = c->free;
    c->free = f;
    const uint32_t live = --c->live;
    if (live == 0 || live + 1 == c->capacity) Rearrange(c);
}

}  // namespace krv
