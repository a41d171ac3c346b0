#pragma once

#include <memory>
#include <string>

#include "MemoryMap.h"

namespace krv {

// A mapping of the block shared by the launcher and its viewers: a file of the user's
// private runtime folder, mapped shared. The mapping lives as long as this object.
class TSharedBlock {
public:
    // "<runtime folder>/KRVMULTIVIEWER"; empty when there is no runtime folder.
    static std::string DefaultName();

    // Launcher, at each run: removes any file at that path and creates a new one, mode
    // 0600, exactly kMemoryMapSize zero bytes. Null on failure.
    static std::unique_ptr<TSharedBlock> Create(const std::string& name = DefaultName());
    // Viewer: opens an existing block, never creating one nor following a link. Null when
    // none exists, when it is not the user's own regular file or others may open it, or
    // when its size is not exactly kMemoryMapSize (checked before mapping).
    static std::unique_ptr<TSharedBlock> Open(const std::string& name = DefaultName());
    // Removes the file; mappings already made stay valid.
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
