/*
 * Moves slot values between TSlotValues and the shared map, converting texts with PutSlotText and
 * GetSlotText. The viewer writes its slot and then raises fbDirty with a release store. The
 * launcher checks fbDirty with an acquire load before it reads the fields, then clears the flag.
 * Slot 0's fbDoTerm carries the stop request through the same store and load.
 */
#include "SlotAccess.h"

#include <atomic>

#include "SlotText.h"

namespace krv {

namespace {

// The other process reads without a lock: flags are single aligned 32-bit stores that
// order the plain field writes before them.
int32_t LoadFlag(int32_t& flag) {
    return std::atomic_ref<int32_t>(flag).load(std::memory_order_acquire);
}

void StoreFlag(int32_t& flag, int32_t value) {
    std::atomic_ref<int32_t>(flag).store(value, std::memory_order_release);
}

bool ValidIndex(int index) {
    return index >= 0 && index < kSlotCount;
}

}  // namespace

void WriteViewerSlot(TMemoryMap& map, int index, const TSlotValues& values) {
    // An index outside 0 to kSlotCount - 1 is ignored and nothing is written.
    if (!ValidIndex(index)) return;
    TMemoryMapSlot& slot = map.fSlot[index];
    PutSlotText(slot.fServer, values.server);
    PutSlotText(slot.fProj, values.project);
    PutSlotText(slot.fFile, values.file);
    PutSlotText(slot.fuser, values.user);
    PutSlotText(slot.fpass, values.password);
    slot.fx = values.x;
    slot.fy = values.y;
    slot.fw = values.w;
    slot.fh = values.h;
    StoreFlag(slot.fbDirty, kFlagTrue);
}

bool TerminateRequested(TMemoryMap& map) {
    return LoadFlag(map.fSlot[0].fbDoTerm) != 0;
}

TSlotValues ReadSlot(TMemoryMap& map, int index) {
    TSlotValues v;
    if (!ValidIndex(index)) return v;
    const TMemoryMapSlot& slot = map.fSlot[index];
    v.server = GetSlotText(slot.fServer);
    v.project = GetSlotText(slot.fProj);
    v.file = GetSlotText(slot.fFile);
    v.user = GetSlotText(slot.fuser);
    v.password = GetSlotText(slot.fpass);
    v.x = slot.fx;
    v.y = slot.fy;
    v.w = slot.fw;
    v.h = slot.fh;
    return v;
}

bool TakeDirtySlot(TMemoryMap& map, int index, TSlotValues& out) {
    // A bad index or a clear flag leaves out untouched.
    if (!ValidIndex(index) || LoadFlag(map.fSlot[index].fbDirty) == 0) return false;
    out = ReadSlot(map, index);
    StoreFlag(map.fSlot[index].fbDirty, kFlagFalse);
    return true;
}

void RequestTerminate(TMemoryMap& map) {
    StoreFlag(map.fSlot[0].fbDoTerm, kFlagTrue);
}

}  // namespace krv
