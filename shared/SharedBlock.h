#pragma once

#include <memory>
#include <string>
#include <utility>

#include "MemoryMap.h"
#include "UniqueFd.h"

namespace krv {

// A mapping of the block shared by the launcher and its viewers: a file of the user's
// private runtime folder, mapped shared. Every holder keeps a shared lock on the file for as
// long as its mapping lives, so a launcher can tell a block that viewers still hold from one
// that nobody maps any more. The mapping and the lock live as long as this object.
class TSharedBlock {
public:
    // "<runtime folder>/KRVMULTIVIEWER"; empty when there is no runtime folder.
    static std::string DefaultName();

    // Launcher, at each run, before it starts viewers. When the block at that path is still
    // held by another process (viewers of a launcher that ended without stopping them) and
    // asks no viewer to close, it is opened with its contents, so this run's stop reaches
    // those viewers too. Otherwise (nobody holds it, its run was stopped, or it is not the
    // user's own block of the right size) it is removed and a new one made, mode 0600,
    // exactly kMemoryMapSize zero bytes. Null on failure.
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
    TSharedBlock(TUniqueFd fd, TMemoryMap* map) : fFd(std::move(fd)), fpMap(map) {}
    static std::unique_ptr<TSharedBlock> MapWhole(TUniqueFd fd);
    static std::unique_ptr<TSharedBlock> CreateNew(const std::string& name);

    TUniqueFd fFd;  // holds the shared lock
    TMemoryMap* fpMap;
};

}  // namespace krv
