#pragma once

#include <cstddef>

#include "LuaArena.h"

namespace krv {

// The memory of one Lua state: the allocator function the state is opened with, which
// keeps the bytes in use under a limit and refuses texts over kMaxTextBytes, over a
// TLuaArena. It must outlive the state: closing the state frees its blocks here.
class TLuaMemory {
public:
    static constexpr size_t kLimit = size_t{64} << 20;

    TLuaMemory() = default;
    TLuaMemory(const TLuaMemory&) = delete;
    TLuaMemory& operator=(const TLuaMemory&) = delete;

    // The lua_Alloc of a state opened with this object as its ud.
    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize);

    // Bytes in use by the state.
    size_t Used() const { return fUsed; }
    // Whether a text over kMaxTextBytes was asked for since ClearTextRefused.
    bool TextRefused() const { return fTextRefused; }
    void ClearTextRefused() { fTextRefused = false; }

private:
    size_t fUsed = 0;
    size_t fLimit = kLimit;
    bool fTextRefused = false;
    TLuaArena fArena;
};

}  // namespace krv
