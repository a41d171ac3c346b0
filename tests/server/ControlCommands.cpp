/*
 * Runs the text control lines of the test server and computes its demo simulation. RunControlLine
 * splits a line into blank-separated words and maps each command onto a TTestServer call, handing
 * unknown commands to the pacing parser. SimulationStep moves doubles on a sine and integers on a
 * ten-step ramp one tick at a time. SimulatedValuesAt gives the same curves in closed form, which
 * RecordSimulatedPast uses to pre-record history. ShiftAlarmsBefore and SimulatedAlarm keep a
 * demo's alarm list recent and growing.
 */
#include "ControlCommands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "HistoryRecord.h"
#include "PacingCommands.h"
#include "ServerDataLoader.h"
#include "TsvFile.h"

namespace krv::test {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The next word of line, which then starts behind the blank that ended it.
std::string_view NextWord(std::string_view& line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    // Leading blanks are skipped above, so for "  ab cd" the word is "ab".
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string_view word = line.substr(0, end);
    // Exactly one ending blank is consumed, so "ab  cd" leaves " cd", which the next call skips. A
    // text value taken as the rest keeps such extra blanks.
    line.remove_prefix(end < line.size() ? end + 1 : end);
    return word;
}

constexpr const char* kUsage =
    "error: commands are: set KEY TYPE VALUE | notify REGION | drop [regions] | silent on|off"
    " | endless on [LENGTH [MS]]|off"
    " | hold CMD|all SECONDS | trickle CMD|all MS | release | pace off";

// "endless on [LENGTH [MS]]" or "endless off": a live frame that never ends.
std::string RunEndless(TTestServer& server, std::string_view rest) {
    constexpr const char* kEndlessUsage = "error: endless on [LENGTH [MS]] | endless off";
    const std::string_view mode = NextWord(rest);
    // "off" must stand alone; any further word falls through to the usage text.
    if (mode == "off" && NextWord(rest).empty()) {
        server.SetSubscriptionTrickle(std::nullopt);
        return "endless off";
    }
    if (mode != "on") return kEndlessUsage;
    TTrickle trickle;
    // Both numbers are optional. The length takes any int32, while the interval must be positive.
    if (const std::string_view word = NextWord(rest); !word.empty()) {
        const auto length = ParseInt32(word);
        if (!length) return kEndlessUsage;
        trickle.length = *length;
    }
    if (const std::string_view word = NextWord(rest); !word.empty()) {
        const auto ms = ParseInt32(word);
        if (!ms || *ms <= 0) return kEndlessUsage;
        trickle.every = std::chrono::milliseconds(*ms);
    }
    // A word after the interval makes the whole line invalid.
    if (!NextWord(rest).empty()) return kEndlessUsage;
    server.SetSubscriptionTrickle(trickle);
    return "endless on: length " + std::to_string(trickle.length) + ", a byte every " +
           std::to_string(trickle.every.count()) + " ms";
}

}  // namespace

std::string RunControlLine(TTestServer& server, std::string_view line) {
    std::string_view rest = line;
    const std::string_view command = NextWord(rest);
    // Blank lines and "#" comments answer with an empty text, which the caller can tell apart from
    // errors.
    if (command.empty() || command.front() == '#') return {};

    if (command == "set") {
        const std::string key(NextWord(rest));
        const std::string_view type = NextWord(rest);
        // A text value is the rest of the line, blanks inside included.
        while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
        // An empty key is rejected without parsing the value.
        auto value = key.empty() ? std::nullopt : ParseTypedValue(type, rest);
        if (!value) return "error: set KEY TYPE VALUE (type d, i, s or n)";
        server.SetLive(key, std::move(*value));
        return "set " + key;
    }
    if (command == "notify") {
        auto region = ParseInt32(NextWord(rest));
        // Exactly one number is accepted; a second word is an error.
        if (!region || !NextWord(rest).empty()) return "error: notify REGION";
        server.NotifyRegion(*region);
        return "notified region " + std::to_string(*region) + " (" +
               std::to_string(server.RegionConnectionCount()) + " registrations open)";
    }
    if (command == "drop") {
        const std::string_view what = NextWord(rest);
        if (what.empty()) {
            // The count is taken before dropping so that the reply says how many went.
            const size_t n = server.SubscriberCount();
            server.DropSubscribers();
            return "dropped " + std::to_string(n) + " subscriptions";
        }
        if (what == "regions") {
            const size_t n = server.RegionConnectionCount();
            server.DropRegionConnections();
            return "dropped " + std::to_string(n) + " registrations";
        }
        return "error: drop [regions]";
    }
    if (command == "endless") return RunEndless(server, rest);
    if (command == "silent") {
        const std::string_view mode = NextWord(rest);
        if (mode != "on" && mode != "off") return "error: silent on|off";
        server.SetSubscriptionSilent(mode == "on");
        return "silent " + std::string(mode);
    }
    // The pacing parser gets the whole line because it reads the command word itself. Anything it
    // does not know either gets the full usage text.
    if (auto paced = RunPacingLine(server, line)) return *paced;
    return kUsage;
}

std::map<std::string, TValue> SimulationStep(const std::map<std::string, TValue>& live,
                                             int64_t tick) {
    // Steps of the curve, so that a value set by hand or by a write keeps moving
    // around where it was put.
    // Each double has a period of its own (the n-th in key order 60 + 13 n seconds), so
    // that two tanks do not rise and fall in step.
    auto wave = [](int64_t t, double period) {
        return 2.5 * std::sin(2 * std::numbers::pi * static_cast<double>(t) / period);
    };
    // The ramp rises by 1 nine times and then falls by 9. From v at tick 0, it reaches v + 9 at
    // tick 9 and v again at tick 10.
    const int64_t rampStep = (tick + 1) % 10 == 0 ? -9 : 1;

    std::map<std::string, TValue> next;
    int doubles = 0;
    for (const auto& [key, value] : live) {
        // Commands and set points (".CMD]") stay where they were put.
        if (key.ends_with(".CMD]")) continue;
        if (const double* d = std::get_if<double>(&value)) {
            // Doubles are counted in key order: the first has a period of 60 s, the second 73 s,
            // the third 86 s.
            const double period = 60.0 + 13.0 * doubles++;
            // Adding the difference moves a value around wherever it was put. Summed from tick 0,
            // the steps telescope to d + wave(tick), since wave(0) is 0.
            next[key] = *d + wave(tick + 1, period) - wave(tick, period);
        } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
            const int64_t moved = int64_t{*i} + rampStep;
            // A value that would leave the int32 range is left out of next. next holds only the
            // doubles and integers that moved.
            if (moved >= std::numeric_limits<int32_t>::min() &&
                moved <= std::numeric_limits<int32_t>::max()) {
                next[key] = static_cast<int32_t>(moved);
            }
        }
    }
    return next;
}

std::map<std::string, TValue> SimulatedValuesAt(const std::map<std::string, TValue>& live,
                                                int64_t tick) {
    // SimulationStep's curves in closed form: the sine of each double from its value at
    // tick 0, the ten-step ramp of each integer (period ten, also for negative ticks).
    std::map<std::string, TValue> at;
    int doubles = 0;
    for (const auto& [key, value] : live) {
        if (key.ends_with(".CMD]")) continue;
        if (const double* d = std::get_if<double>(&value)) {
            const double period = 60.0 + 13.0 * doubles++;
            at[key] =
                *d + 2.5 * std::sin(2 * std::numbers::pi * static_cast<double>(tick) / period);
        } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
            // The remainder is kept non-negative, so tick -1 gives 9 and tick 10 gives 0. Only 0
            // to 9 is ever added, so only the upper limit can be crossed.
            const int64_t moved = int64_t{*i} + ((tick % 10) + 10) % 10;
            if (moved <= std::numeric_limits<int32_t>::max()) at[key] = static_cast<int32_t>(moved);
        }
    }
    return at;
}

void RecordSimulatedPast(TServerData& data, int64_t now, int64_t seconds) {
    // At tick 0 the values equal live; the call serves only to list the moved keys.
    for (const auto& [key, value] : SimulatedValuesAt(data.live, 0)) {
        std::string tag = key;
        // Requiring a size above 3 leaves at least one character inside, so "[!T1]" becomes "T1".
        if (tag.size() > 3 && tag.starts_with("[!") && tag.back() == ']')
            tag = tag.substr(2, tag.size() - 3);
        auto it = data.history.find(tag);
        if (it == data.history.end()) continue;
        // Points from now - seconds on are removed, including any after now, so the recorded
        // samples replace them.
        std::erase_if(it->second, [&](const THistPoint& p) { return p.time >= now - seconds; });
    }
    // This records seconds + 1 samples; for 3600 that is 3601, from now - 3600 up to now, and the
    // last one equals the live values.
    for (int64_t t = -seconds; t <= 0; ++t)
        RecordHistory(data, SimulatedValuesAt(data.live, t), now + t);
}

void ShiftAlarmsBefore(TServerData& data, int64_t now, int64_t before) {
    int64_t newest = 0;
    for (const TAlarm& a : data.alarms) newest = std::max<int64_t>(newest, a.occurred);
    // Example: now 1000000, before 600 and newest 500000 give by = 499400, so the newest alarm
    // then occurred at 999400.
    const int64_t by = now - before - newest;
    // With no alarms newest stays 0, so the empty check guards the return rather than the
    // arithmetic.
    if (data.alarms.empty() || by <= 0) return;
    auto moved = [by](int64_t t) {
        // Shifted times are clamped into the uint32 range of the alarm fields.
        return static_cast<uint32_t>(
            std::clamp<int64_t>(t + by, 0, std::numeric_limits<uint32_t>::max()));
    };
    for (TAlarm& a : data.alarms) {
        a.occurred = moved(a.occurred);
        if (a.recovered != 0) a.recovered = moved(a.recovered);  // 0: still active
        // Comment times move by the same span but are not clamped.
        for (TAlarmComment& c : a.comments) c.time += by;
    }
}

std::optional<TAlarm> SimulatedAlarm(const TServerData& data, int64_t tick, int64_t now) {
    // New alarms come only on ticks 44, 89, 134 and so on.
    if ((tick + 1) % kAlarmEveryTicks != 0) return std::nullopt;
    static const char* const kWhat[][3] = {{"Tank T1", "Level high", "Check the inflow"},
                                           {"Pump P1", "Flow low", "Check the inlet valve"},
                                           {"Valve V1", "Position lost", "Check the actuator"}};
    const int64_t n = (tick + 1) / kAlarmEveryTicks;
    // Tick 44 gives n = 1, the pump with level 2; tick 89 the valve with level 3; tick 134 the
    // tank with level 1.
    const auto& what = kWhat[n % 3];
    TAlarm a;
    a.id = 1;
    // The id is one past the highest existing id, whatever the order of the list, and 1 with no
    // alarms.
    for (const TAlarm& old : data.alarms) a.id = std::max(a.id, old.id + 1);
    // now is cast to uint32 unclamped, unlike the times in ShiftAlarmsBefore.
    a.occurred = static_cast<uint32_t>(now);
    a.level = static_cast<int32_t>(n % 3) + 1;
    a.statusCode = 2;
    a.statusText = "Active";
    a.region = data.alarms.empty() ? 1 : data.alarms.front().region;
    a.captions = {what[0], what[1], "Plant"};
    a.infos = {what[2], "", "", "", ""};
    a.jump = "DETAIL.KRVE";
    return a;
}

}  // namespace krv::test
