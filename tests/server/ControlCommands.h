#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ServerData.h"
#include "TestServer.h"

namespace krv::test {

// Runs one control line of krv-testserver: "set KEY TYPE VALUE", "notify REGION",
// "drop", "drop regions", "silent on|off". Returns what to tell the user; errors
// start with "error:". Blank lines and "#" comments give an empty text.
std::string RunControlLine(TTestServer& server, std::string_view line);

// The next values of a demo's moving tags, one second on from tick: doubles on a
// slow sine (each with its own period), integers on a ramp of ten steps. Texts and nulls stay as they are.
std::map<std::string, TValue> SimulationStep(const std::map<std::string, TValue>& live,
                                             int64_t tick);

}  // namespace krv::test
