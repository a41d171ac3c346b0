#pragma once

#include <cstdint>
#include <string>

#include "MemoryMap.h"

namespace krv {

// The contents of one slot as both programs use them.
struct TSlotValues {
    std::string server;
    std::string project;
    std::string file;
    std::string user;
    std::string password;
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    bool operator==(const TSlotValues&) const = default;
};

// Viewer, once a second: writes the texts, then the rectangle, and last sets fbDirty, so
// the launcher never takes a slot that is flagged before its fields were written. An
// index outside 0..15 writes nothing.
void WriteViewerSlot(TMemoryMap& map, int index, const TSlotValues& values);
// Viewer: slot 0's terminate request.
bool TerminateRequested(TMemoryMap& map);

// The fields of a slot, whatever its flags say. Empty values for a bad index.
TSlotValues ReadSlot(TMemoryMap& map, int index);
// Launcher's poll: when the slot's fbDirty is set, copies the slot into out, clears
// fbDirty and returns true.
bool TakeDirtySlot(TMemoryMap& map, int index, TSlotValues& out);
// Launcher, at the stop of a run: asks every viewer to close.
void RequestTerminate(TMemoryMap& map);

}  // namespace krv
