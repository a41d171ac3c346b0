#include "LuaArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace krv {

TLuaArena::~TLuaArena() {
    for (void* c : fChunks) std::free(c);
}

void* TLuaArena::Carve(size_t cls) noexcept {
    const size_t size = (cls + 1) * kGranule;
    if (static_cast<size_t>(fEnd - fCursor) < size) {
        // The rest of the current chunk (less than one block of this class) stays unused.
        try {
            // Room first, so that a chunk once taken is always recorded (and freed).
            if (fChunks.size() == fChunks.capacity())
                fChunks.reserve(std::max<size_t>(16, fChunks.size() * 2));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        void* c = std::malloc(kChunk);
        if (!c) return nullptr;
        fChunks.push_back(c);
        fChunkBytes += kChunk;
        fCursor = static_cast<char*>(c);
        fEnd = fCursor + kChunk;
    }
    void* p = fCursor;
    fCursor += size;
    return p;
}

void* TLuaArena::Allocate(size_t n) noexcept {
    if (n > kMaxSmall) return std::malloc(n);
    const size_t cls = ClassOf(n);
    if (TFree* f = fFree[cls]) {
        fFree[cls] = f->next;
        return f;
    }
    return Carve(cls);
}

void TLuaArena::Free(void* p, size_t n) noexcept {
    if (!p) return;
    if (n > kMaxSmall) {
        std::free(p);
        return;
    }
    const size_t cls = ClassOf(n);
    auto* f = static_cast<TFree*>(p);
    f->next = fFree[cls];
    fFree[cls] = f;
}

void* TLuaArena::Resize(void* p, size_t old, size_t n) noexcept {
    if (old > kMaxSmall && n > kMaxSmall) return std::realloc(p, n);
    // A small block of the same class already fits.
    if (old <= kMaxSmall && n <= kMaxSmall && ClassOf(old) == ClassOf(n)) return p;
    void* q = Allocate(n);
    if (!q) {
        // Lua does not expect a shrink to fail (it would throw halfway through resizing
        // its string table): the block stays where it is, larger than needed. A block
        // from malloc then counts as small and is reused as such, but is not freed with
        // the arena; that happens only when malloc itself has failed.
        return n < old ? p : nullptr;
    }
    std::memcpy(q, p, std::min(old, n));
    Free(p, old);
    return q;
}

}  // namespace krv
