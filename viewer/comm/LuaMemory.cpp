#include "LuaMemory.h"

#include <algorithm>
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
    // Without ptr, osize is the type of the object; 0 for a vector (a hash part among them).
    if (!ptr && osize == 0 && nsize > m->fHashBound &&
        !m->AllowVector(nsize, __builtin_return_address(0)))
        return nullptr;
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

bool TLuaMemory::AllowVector(size_t nsize, const void* site) {
    if (fHashBound == 0) {
        if (nsize > fProbed) {
            fProbed = nsize;
            fVectorSite = site;
        }
        return true;
    }
    // Lua collects and asks once more, from another place.
    if (nsize == fRefusedVector) {
        fRefusedVector = 0;
        return false;
    }
    // The library's text buffers are vectors too, asked for from elsewhere.
    if (site != fVectorSite) return true;
    // Lua sizes a hash part in powers of two nodes. An array part of the same bytes is a
    // table as large, which is refused alike.
    const size_t nodes = nsize / fNodeSize;
    if (nsize % fNodeSize != 0 || (nodes & (nodes - 1)) != 0) return true;
    fTableRefused = true;
    fRefusedVector = nsize;
    return false;
}

void TLuaMemory::EndNodeProbe(size_t nodes) {
    fNodeSize = nodes > 0 && fProbed % nodes == 0 ? fProbed / nodes : 0;
    fHashBound = fNodeSize > 0 ? fNodeSize * kMaxHashKeys : std::numeric_limits<size_t>::max();
    fProbed = 0;
}

bool TLuaMemory::Collect() {
    if (!fCollect || fCollecting) return false;
    fCollecting = true;
    const bool ran = fCollect(fCollectCtx);
    fCollecting = false;
    return ran;
}

}  // namespace krv
