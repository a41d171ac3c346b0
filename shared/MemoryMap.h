#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace krv {

constexpr int kSlotCount = 16;
constexpr size_t kSlotTextUnits = 128;  // server, project, user, password
constexpr size_t kSlotFileUnits = 256;  // the document shown

// 32-bit flags of the block: 0 false, -1 true; a reader takes any non-zero as true.
constexpr int32_t kFlagFalse = 0;
constexpr int32_t kFlagTrue = -1;

// One viewer's slot: what it shows and where its window is. Texts are zero-terminated
// UTF-16. Both programs map this layout, so it never changes.
struct TMemoryMapSlot {
    int32_t fbDoTerm;  // only slot 0's counts: the launcher asks every viewer to close
    int32_t fbDirty;   // set by the viewer after a write, cleared by the launcher
    int32_t fx;
    int32_t fy;
    int32_t fw;
    int32_t fh;
    char16_t fServer[kSlotTextUnits];
    char16_t fProj[kSlotTextUnits];
    char16_t fuser[kSlotTextUnits];
    char16_t fpass[kSlotTextUnits];
    char16_t fFile[kSlotFileUnits];
};

struct TMemoryMap {
    TMemoryMapSlot fSlot[kSlotCount];
};
using PMemoryMap = TMemoryMap*;

constexpr size_t kMemoryMapSize = 24960;

static_assert(std::endian::native == std::endian::little, "the block is little-endian");
static_assert(std::is_standard_layout_v<TMemoryMapSlot> && std::is_trivial_v<TMemoryMapSlot>);
static_assert(offsetof(TMemoryMapSlot, fbDoTerm) == 0);
static_assert(offsetof(TMemoryMapSlot, fbDirty) == 4);
static_assert(offsetof(TMemoryMapSlot, fx) == 8);
static_assert(offsetof(TMemoryMapSlot, fy) == 12);
static_assert(offsetof(TMemoryMapSlot, fw) == 16);
static_assert(offsetof(TMemoryMapSlot, fh) == 20);
static_assert(offsetof(TMemoryMapSlot, fServer) == 24);
static_assert(offsetof(TMemoryMapSlot, fProj) == 280);
static_assert(offsetof(TMemoryMapSlot, fuser) == 536);
static_assert(offsetof(TMemoryMapSlot, fpass) == 792);
static_assert(offsetof(TMemoryMapSlot, fFile) == 1048);
static_assert(sizeof(TMemoryMapSlot) == 1560);
static_assert(alignof(TMemoryMapSlot) == 4);
static_assert(offsetof(TMemoryMap, fSlot) == 0);
static_assert(sizeof(TMemoryMap) == kMemoryMapSize);

}  // namespace krv
