#pragma once

#include <filesystem>

#include "ServerData.h"

namespace krv::test {

// Reads a data folder (layout in README.md): users.tsv, projects/<ID>/, files/,
// history.tsv, trend.tsv, browse.tsv, alarms.tsv, comments.tsv. Every part is
// optional; lines that do not parse are skipped.
TServerData LoadServerData(const std::filesystem::path& dir);

}  // namespace krv::test
