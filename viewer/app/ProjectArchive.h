#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace krv {

// The user's own trend definitions directly in the project folder: "TREND.USER", any
// text, extension ".KRVT", in any letter case. Updates spare them.
bool IsSparedTrendFile(std::string_view name);

struct TProjectUpdate {
    bool ok = false;
    std::string error;  // why not, for the user
};

// Brings the unpacked project folder up to a newly downloaded archive. Every entry is
// checked first: names at most 1,024 bytes, decoded and confined to the folder, none
// differing from another only in letter case, no links or other special entries, no
// encryption, declared sizes within the budget and the free space. The new tree is then
// built whole in a staging folder beside the project folder: the old sub-folders and the
// user's trend files (as hard links), then every entry, each read to its end so a CRC
// error or a short entry fails the update (an entry named like a spared file is not
// extracted; other old top-level files are left behind). Only then does it take the
// project folder's place by renaming folders, and the archive, stamped with the server's
// stamp, takes the old archive's place. On any failure the old tree and the old archive
// stay byte for byte, so the next login downloads again. An empty (0-byte) archive is
// refused; staging folders left by an earlier, killed update are removed, and an old tree
// that such an update had already moved aside is put back first. A project folder that is
// a link to a folder is updated where the link points.
//
// freeSpace tells the bytes free for the user on the file system of a folder (none when
// unknown); the default asks the file system.
using TFreeSpace = std::function<std::optional<uint64_t>(const std::string& dir)>;
TProjectUpdate UpdateProject(const std::string& projectDir, const std::string& archivePath,
                             const uint8_t* data, size_t size, int64_t stamp,
                             const TFreeSpace& freeSpace = {});

}  // namespace krv
