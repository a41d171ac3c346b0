#pragma once

#include <cstddef>
#include <cstdint>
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
// checked first (names decoded and confined to the folder, no links or other special
// entries, no encryption) and unpacked whole into a staging folder beside the project
// folder, each read to its end so a CRC error or a short entry fails the update. Only
// then are the top-level files of the project folder deleted, except the spared trend
// files, and the staged files moved in (an entry named like a spared file is not
// extracted; sub-folders are not cleared). Last, the archive is written to archivePath
// with the server's stamp as its modification time. On failure the archive stays as it
// was, so the next login downloads again.
TProjectUpdate UpdateProject(const std::string& projectDir, const std::string& archivePath,
                             const uint8_t* data, size_t size, int64_t stamp);

}  // namespace krv
