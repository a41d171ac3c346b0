#pragma once

#include <cstddef>
#include <limits>

#include "LuaArena.h"

namespace krv {

// The result of an expression whose table passed TLuaMemory::kMaxHashKeys.
inline constexpr const char* kTableTooLarge =
    "table too large (over 16384 keys outside its sequence)";

// The memory of one Lua state: the allocator function the state is opened with, over a
// TLuaArena. What the arena holds from the system stays under kLimit, and texts over
// kMaxTextBytes are refused. Before a block is refused for the limit, the collection set
// with SetCollector runs and the block is asked for again: Lua collects before it gives
// up on a block of its own, but the library's text buffers ask the allocator directly.
// It must outlive the state: closing the state frees its blocks here.
class TLuaMemory {
public:
    static constexpr size_t kLimit = size_t{64} << 20;
    // Keys a table may keep in its hash part. Lua 5.3 chains the keys of one hash slot and
    // moves them all within one instruction when the table grows: keys chosen to share a
    // slot (integers 2^32 apart) make that one step cost the square of their number, where
    // no time limit can reach it. Bounding the part bounds the step (to well under 0.1 s).
    static constexpr size_t kMaxHashKeys = size_t{1} << 14;

    // Runs a full collection of the state; false when it did not run.
    using TCollect = bool (*)(void* ctx);

    TLuaMemory() { fArena.SetLimit(kLimit); }
    TLuaMemory(const TLuaMemory&) = delete;
    TLuaMemory& operator=(const TLuaMemory&) = delete;

    // The lua_Alloc of a state opened with this object as its ud.
    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize);
    // The collection to run when the limit is reached (once the state is fully built).
    // While it runs, no block grows: that is how it makes Lua collect.
    void SetCollector(TCollect collect, void* ctx) {
        fCollect = collect;
        fCollectCtx = ctx;
    }

    // The size of a hash-part node, learnt from the block that a table made with nodes
    // slots asks for between BeginNodeProbe and EndNodeProbe; without it no part is bounded.
    void BeginNodeProbe() { fHashBound = 0; }
    void EndNodeProbe(size_t nodes);
    // Whether a hash part over kMaxHashKeys was asked for since ClearTextRefused.
    bool TableRefused() const { return fTableRefused; }

    // Bytes in use by the state.
    size_t Used() const { return fUsed; }
    // Bytes held from the system for the state.
    size_t Held() const { return fArena.Held(); }
    // Blocks refused for the limit so far (Lua makes a full collection for each).
    size_t Refused() const { return fRefused; }
    // Whether a text over kMaxTextBytes was asked for since ClearTextRefused.
    bool TextRefused() const { return fTextRefused; }
    void ClearTextRefused() {
        fTextRefused = false;
        fTableRefused = false;
        fRefusedVector = 0;
    }

private:
    [[gnu::noinline]] void* AllocateOrResize(void* ptr, size_t osize, size_t nsize);
    // A new block of no object type (a vector) over fHashBound bytes: false when it is a
    // hash part over the bound, which is refused.
    [[gnu::noinline]] bool AllowVector(size_t nsize, const void* site);
    bool Collect();

    size_t fUsed = 0;
    size_t fRefused = 0;
    bool fTextRefused = false;
    bool fTableRefused = false;
    // Vectors over this many bytes are looked at by AllowVector: 0 while probing.
    size_t fHashBound = std::numeric_limits<size_t>::max();
    size_t fNodeSize = 0;
    size_t fProbed = 0;
    // Where Lua asks for a new vector, as the probe saw it.
    const void* fVectorSite = nullptr;
    size_t fRefusedVector = 0;
    bool fCollecting = false;
    TCollect fCollect = nullptr;
    void* fCollectCtx = nullptr;
    TLuaArena fArena;
};

}  // namespace krv
