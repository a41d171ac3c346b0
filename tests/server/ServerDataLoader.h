#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "ServerData.h"

namespace krv::test {

// Reads a data folder (layout in README.md): users.tsv, projects/<ID>/, files/,
// history.tsv, trend.tsv, browse.tsv, alarms.tsv, comments.tsv, live.tsv. Every
// part is optional; lines that do not parse are skipped.
TServerData LoadServerData(const std::filesystem::path& dir);

// A value of the data files: type "d" double, "i" 32-bit integer, "s" text, "n"
// null; nullopt when the text does not fit the type.
std::optional<TValue> ParseTypedValue(std::string_view type, std::string_view text);

}  // namespace krv::test
