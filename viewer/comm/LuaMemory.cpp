#include "LuaMemory.h"

#include <lua.hpp>

#include "LuaStringLib.h"

namespace krv {

namespace {

// Bytes of a text object besides its characters: Lua 5.3's 24-byte header on 64-bit
// systems and the terminator (the tests pin 1 MiB as allowed and a byte more as refused).
constexpr size_t kTextHeader = 25;

}  // namespace

void* TLuaMemory::Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* a = static_cast<TLuaMemory*>(ud);
    const size_t old = ptr ? osize : 0;  // without ptr, osize is a type code
    if (nsize == 0) {
        a->fArena.Free(ptr, old);
        a->fUsed -= old;
        return nullptr;
    }
    if (nsize > old && nsize - old > a->fLimit - a->fUsed) return nullptr;
    // A new text (ptr null, osize its type) longer than the limit: refused here, so no
    // operation, the ".." operator included, makes one.
    if (!ptr && osize == LUA_TSTRING && nsize > kMaxTextBytes + kTextHeader) {
        a->fTextRefused = true;
        return nullptr;
    }
    void* p = ptr ? a->fArena.Resize(ptr, old, nsize) : a->fArena.Allocate(nsize);
    if (p) a->fUsed = a->fUsed - old + nsize;
    return p;
}

}  // namespace krv
