#include "LuaArena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace krv {

namespace {

constexpr size_t BlockSize(size_t cls) {
    return (cls + 1) * TLuaArena::kGranule;
}

}  // namespace

TLuaArena::~TLuaArena() {
    // Lua has freed every block by now; the chunks go back whatever state they are in.
    for (TChunk* c = fAll; c;) {
        TChunk* next = c->allNext;
        std::free(c);
        c = next;
    }
    for (size_t i = 0; i < fStrayCount; ++i) std::free(fStrays[i].p);
}

void TLuaArena::Link(TChunk* c) noexcept {
    TChunk*& head = fRoom[c->cls];
    c->prev = nullptr;
    c->next = head;
    if (head) head->prev = c;
    head = c;
    c->listed = true;
}

void TLuaArena::Unlink(TChunk* c) noexcept {
    if (!c->listed) return;
    if (c->prev)
        c->prev->next = c->next;
    else
        fRoom[c->cls] = c->next;
    if (c->next) c->next->prev = c->prev;
    c->prev = c->next = nullptr;
    c->listed = false;
}

TLuaArena::TChunk* TLuaArena::TakeChunk(size_t cls, bool force) noexcept {
    TChunk* c = fPool;
    if (c) {
        fPool = c->next;
        --fPoolCount;
    } else {
        if (!force && !Fits(kChunk)) return nullptr;
        c = static_cast<TChunk*>(std::aligned_alloc(kChunk, kChunk));
        if (!c) return nullptr;
        c->allPrev = nullptr;
        c->allNext = fAll;
        if (fAll) fAll->allPrev = c;
        fAll = c;
        ++fChunkCount;
        fHeld += kChunk;
    }
    c->free = nullptr;
    c->cursor = reinterpret_cast<char*>(c) + kHeader;
    c->live = 0;
    c->capacity = static_cast<uint32_t>((kChunk - kHeader) / BlockSize(cls));
    c->cls = static_cast<uint32_t>(cls);
    Link(c);
    return c;
}

// c has no block in use any more: pooled for any class, or given back.
void TLuaArena::Retire(TChunk* c) noexcept {
    Unlink(c);
    if (fPoolCount < kPoolChunks) {
        c->next = fPool;
        fPool = c;
        ++fPoolCount;
    } else {
        Release(c);
    }
}

void TLuaArena::Release(TChunk* c) noexcept {
    if (c->allPrev)
        c->allPrev->allNext = c->allNext;
    else
        fAll = c->allNext;
    if (c->allNext) c->allNext->allPrev = c->allPrev;
    std::free(c);
    --fChunkCount;
    fHeld -= kChunk;
}

bool TLuaArena::MakeRoom(size_t n) noexcept {
    while (!Fits(n) && fPool) {
        TChunk* c = fPool;
        fPool = c->next;
        --fPoolCount;
        Release(c);
    }
    return Fits(n);
}

void* TLuaArena::AllocateSmall(size_t cls, bool force) noexcept {
    TChunk* c = fRoom[cls];
    if (!c) c = TakeChunk(cls, force);
    return c ? TakeBlock(c, cls) : nullptr;
}

// A chunk that was full has room again; one with no block in use is retired.
void TLuaArena::Rearrange(TChunk* c) noexcept {
    if (!c->listed) Link(c);
    if (c->live == 0) Retire(c);
}

void* TLuaArena::AllocateLarge(size_t n, bool force) noexcept {
    if (!force && !Fits(n) && !MakeRoom(n)) return nullptr;
    void* p = std::malloc(n);
    if (p) fHeld += n;
    return p;
}

void TLuaArena::FreeLarge(void* p, size_t n) noexcept {
    std::free(p);
    fHeld -= n;
}

TLuaArena::TStray* TLuaArena::FindStray(void* p) noexcept {
    for (size_t i = 0; i < fStrayCount; ++i)
        if (fStrays[i].p == p) return &fStrays[i];
    return nullptr;
}

void TLuaArena::FreeOther(void* p, size_t n) noexcept {
    if (n > kMaxSmall) {
        FreeLarge(p, n);
        return;
    }
    if (TStray* s = FindStray(p)) {
        FreeLarge(p, s->size);
        *s = fStrays[--fStrayCount];
        return;
    }
    FreeSmall(p);
}

void* TLuaArena::Resize(void* p, size_t old, size_t n) noexcept {
    // Lua lets a block fail to grow, never to shrink (it would throw halfway through
    // resizing its string table): a shrink may go past the limit.
    const bool mayFail = n > old;
    const bool newSmall = n <= kMaxSmall;
    TStray* stray = old <= kMaxSmall && fStrayCount != 0 ? FindStray(p) : nullptr;
    if (stray && newSmall) return p;  // it still fits where it is
    const bool oldSmall = old <= kMaxSmall && !stray;
    const size_t size = stray ? stray->size : old;  // a large block's bytes from the system
    if (!oldSmall && !newSmall) {
        if (n > size && !Fits(n - size) && !MakeRoom(n - size)) return nullptr;
        void* q = std::realloc(p, n);
        if (!q) return mayFail ? nullptr : p;  // a failed shrink keeps the larger block
        if (stray) *stray = fStrays[--fStrayCount];
        fHeld = fHeld - size + n;
        return q;
    }
    // A small block of the same class already fits.
    if (oldSmall && newSmall && ClassOf(old) == ClassOf(n)) return p;
    void* q = newSmall ? AllocateSmall(ClassOf(n), !mayFail) : AllocateLarge(n, !mayFail);
    if (!q) {
        if (mayFail) return nullptr;
        // The system is out of memory. A small block stays in its chunk, larger than needed
        // (freeing it finds its chunk); a large one is remembered as a stray.
        if (!oldSmall) {
            if (fStrayCount == kMaxStrays) std::abort();
            fStrays[fStrayCount++] = {p, size};
        }
        return p;
    }
    std::memcpy(q, p, std::min(old, n));
    if (oldSmall) {
        FreeSmall(p);
    } else {
        FreeLarge(p, size);
        if (stray) *stray = fStrays[--fStrayCount];
    }
    return q;
}

}  // namespace krv
