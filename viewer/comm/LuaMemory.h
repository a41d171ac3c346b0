#pragma once

#include <cstddef>

#include "LuaArena.h"

namespace krv {

// The memory of one Lua state: the allocator function the state is opened with, over a
// TLuaArena. What the arena holds from the system stays under kLimit, and texts over
// kMaxTextBytes are refused. Before a block is refused for the limit, the collection set
// with SetCollector runs and the block is asked for again: Lua collects before it gives
// up on a block of its own, but the library's text buffers ask the allocator directly.
// It must outlive the state: closing the state frees its blocks here.
class TLuaMemory {
public:
    static constexpr size_t kLimit = size_t{64} << 20;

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

    // Bytes in use by the state.
    size_t Used() const { return fUsed; }
    // Bytes held from the system for the state.
    size_t Held() const { return fArena.Held(); }
    // Blocks refused for the limit so far (Lua makes a full collection for each).
    size_t Refused() const { return fRefused; }
    // Whether a text over kMaxTextBytes was asked for since ClearTextRefused.
    bool TextRefused() const { return fTextRefused; }
    void ClearTextRefused() { fTextRefused = false; }

private:
    [[gnu::noinline]] void* AllocateOrResize(void* ptr, size_t osize, size_t nsize);
    bool Collect();

    size_t fUsed = 0;
    size_t fRefused = 0;
    bool fTextRefused = false;
    bool fCollecting = false;
    TCollect fCollect = nullptr;
    void* fCollectCtx = nullptr;
    TLuaArena fArena;
};

}  // namespace krv
