#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TestServer.h"

namespace krv::test {

// Runs a pacing line of krv-testserver, or nullopt when the line is not one:
// "hold CMD|all SECONDS" (requests of CMD wait that long, or until "release", before they
// are carried out and answered), "trickle CMD|all MS" (their replies go out a byte every MS
// ms), "release", "pace off". CMD is a command code, e.g. 0x7000.
std::optional<std::string> RunPacingLine(TTestServer& server, std::string_view line);

}  // namespace krv::test
