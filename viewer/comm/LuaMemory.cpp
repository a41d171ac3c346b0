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
    auto* m = static_cast<TLuaMemory*>(ud);
    const size_t old = ptr ? osize : 0;  // without ptr, osize is a type code
    if (nsize == 0) {
        m->fArena.Free(ptr, old);
        m->fUsed -= old;
        return nullptr;
    }
    // A new text (ptr null, osize its type) longer than the limit: refused here, so no
    // operation, the ".." operator included, makes one.
    if (!ptr && osize == LUA_TSTRING && nsize > kMaxTextBytes + kTextHeader) {
        m->fTextRefused = true;
        return nullptr;
    }
    const bool grows = nsize > old;
    if (grows && m->fCollecting) return nullptr;
    void* p = ptr ? m->fArena.Resize(ptr, old, nsize) : m->fArena.Allocate(nsize);
    if (!p && grows && m->Collect())
        p = ptr ? m->fArena.Resize(ptr, old, nsize) : m->fArena.Allocate(nsize);
    if (p)
        m->fUsed = m->fUsed - old + nsize;
    else if (grows)
        ++m->fRefused;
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
