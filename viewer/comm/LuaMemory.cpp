#include "LuaMemory.h"

#include <lua.hpp>

#include "LuaStringLib.h"

namespace krv {

namespace {

// Bytes of a text object besides its characters: Lua 5.3's 24-byte header on 64-bit
// systems and the terminator (the tests pin 1 MiB as allowed and a byte more as refused).
constexpr size_t kTextHeader = 25;

}  // namespace

// The usual calls, a block given back and a new small block from a chunk with room, take
// the short way; everything else the long one.
void* TLuaMemory::Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* m = static_cast<TLuaMemory*>(ud);
    if (nsize == 0) {
        if (ptr) {
            m->fArena.Free(ptr, osize);
            m->fUsed -= osize;
        }
        return nullptr;
    }
    if (!ptr && !m->fCollecting) {
        if (void* p = m->fArena.AllocateFromRoom(nsize)) {
            m->fUsed += nsize;
            return p;
        }
    }
    return m->AllocateOrResize(ptr, osize, nsize);
}

void* TLuaMemory::AllocateOrResize(void* ptr, size_t osize, size_t nsize) {
    const size_t old = ptr ? osize : 0;  // without ptr, osize is a type code
    // A new text (ptr null, osize its type) longer than the limit: refused here, so no
    // operation, the ".." operator included, makes one.
    if (!ptr && osize == LUA_TSTRING && nsize > kMaxTextBytes + kTextHeader) {
        fTextRefused = true;
        return nullptr;
    }
    const bool grows = nsize > old;
    if (grows && fCollecting) return nullptr;
    void* p = ptr ? fArena.Resize(ptr, old, nsize) : fArena.Allocate(nsize);
    if (!p && grows && Collect()) p = ptr ? fArena.Resize(ptr, old, nsize) : fArena.Allocate(nsize);
    if (p)
        fUsed = fUsed - old + nsize;
    else if (grows)
        ++fRefused;
    return p;
}

bool TLuaMemory::Collect() {
    if (!fCollect || fCollecting) return false;
    fCollecting = true;
    const bool ran = fCollect(fCollectCtx);
    fCollecting = false;
    return ran;
}

}  // namespace krv
