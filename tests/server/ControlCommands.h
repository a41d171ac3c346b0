#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ServerData.h"
#include "TestServer.h"

namespace krv::test {

// Runs one control line of krv-testserver: "set KEY TYPE VALUE", "notify REGION",
// "drop", "drop regions", "silent on|off", "endless on [LENGTH [MS]]|off". Returns what to tell the
// user; errors start with "error:". Blank lines and "#" comments give an empty text.
std::string RunControlLine(TTestServer& server, std::string_view line);

// The next values of a demo's moving tags, one second on from tick: doubles on a
// slow sine (each with its own period), integers on a ramp of ten steps. Texts and nulls stay as
// they are.
std::map<std::string, TValue> SimulationStep(const std::map<std::string, TValue>& live,
                                             int64_t tick);

// The values of the same curves tick seconds from the start values live (negative: before
// the start), as SimulationStep gives them one step after another from live. The demo
// server records an hour of them as history before it starts, so a trend has a past.
std::map<std::string, TValue> SimulatedValuesAt(const std::map<std::string, TValue>& live,
                                                int64_t tick);

// Records the curves of the last `seconds` seconds before now as history of the moved tags
// (SimulatedValuesAt from the live values, "[!TAG]" as TAG), in place of the points those
// tags had in that span, so that no sample of the data folder cuts into them.
void RecordSimulatedPast(TServerData& data, int64_t now, int64_t seconds);

// Moves the alarms and their comments forward by one span, so that the newest occurred
// `before` seconds before now with their spacing kept: a demo's list then starts in the
// recent past, not on the day its data file was written. Alarms already that recent stay.
void ShiftAlarmsBefore(TServerData& data, int64_t now, int64_t before);

// Every kAlarmEveryTicks ticks of a simulation, a new active alarm in the region of the
// first alarm (1 without alarms), occurring at now, with the next free id; none between.
inline constexpr int64_t kAlarmEveryTicks = 45;
std::optional<TAlarm> SimulatedAlarm(const TServerData& data, int64_t tick, int64_t now);

}  // namespace krv::test
