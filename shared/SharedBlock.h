#pragma once

#include <memory>
#include <string>

#include "MemoryMap.h"

namespace krv {

// A mapping of the block shared by the launcher and its viewers (a POSIX shared-memory
// object private to the user). The mapping lives as long as this object.
class TSharedBlock {
public:
    // "/KRVMULTIVIEWER.<uid>".
    static std::string DefaultName();

    // Launcher, at each run: removes any block of that name and creates a new one, mode
    // 0600, exactly kMemoryMapSize zero bytes. Null on failure.
    static std::unique_ptr<TSharedBlock> Create(const std::string& name = DefaultName());
    // Viewer: opens an existing block, never creating one. Null when none exists, when it
    // is not the user's own or others may open it, or when its size is not exactly
    // kMemoryMapSize (checked before mapping).
    static std::unique_ptr<TSharedBlock> Open(const std::string& name = DefaultName());
    // Removes the name; mappings already made stay valid.
    static bool Unlink(const std::string& name = DefaultName());

    ~TSharedBlock();
    TSharedBlock(const TSharedBlock&) = delete;
    TSharedBlock& operator=(const TSharedBlock&) = delete;

    TMemoryMap& Map() { return *fpMap; }

private:
    explicit TSharedBlock(TMemoryMap* map) : fpMap(map) {}
    static std::unique_ptr<TSharedBlock> MapWhole(int fd);

    TMemoryMap* fpMap;
};

}  // namespace krv
