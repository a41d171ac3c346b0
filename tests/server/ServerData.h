#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace krv::test {

// A login the server accepts; authority is the comma-separated text sent at login.
struct TUser {
    std::string customer;
    std::string user;
    std::string password;
    std::string authority;
};

struct TProject {
    std::filesystem::path folder;
    // Seconds; unset means the newest modification time of any file in the folder.
    std::optional<int64_t> stamp;
};

// A value as the wire carries it: null, a 32-bit integer, a double or a text.
using TValue = std::variant<std::monostate, int32_t, double, std::string>;

struct THistPoint {
    int64_t time = 0;  // seconds, local wall clock
    TValue value;
    uint8_t code = 0;  // when set (251, 252): sent instead of the value, with no bytes
};

struct TAlarmComment {
    int32_t id = 0;
    int64_t time = 0;
    std::string user;
    std::string text;            // text comment
    std::vector<uint8_t> photo;  // photo comment when not empty
};

struct TAlarm {
    int64_t id = 0;
    uint32_t occurred = 0;
    uint32_t recovered = 0;  // 0 while active
    int32_t level = 0;
    int32_t statusCode = 0;
    std::string statusText;
    int32_t region = 0;
    std::array<std::string, 3> captions;
    std::array<std::string, 5> infos;
    std::string jump;      // document command of the related screen
    std::string document;  // server path of the attached document
    // The list's comment count is the size of this list, so uploads change it.
    std::vector<TAlarmComment> comments;
};

// Rows of cells of a table reply.
using TTable = std::vector<std::vector<std::string>>;

// A flow that only a running pump delivers: while the pump's state value lies outside
// lo..hi the pump is stopped, and its flow is recorded as history with the value 0.
struct TFlowRule {
    std::string flowKey;   // e.g. "[!PUMP_1.FLOW]"
    std::string stateKey;  // e.g. "[!PUMP_1]"
    double lo = 0;
    double hi = 0;
};

// Everything the built-in commands answer from.
struct TServerData {
    std::vector<TUser> users;
    std::map<std::string, TProject> projects;  // by project id
    std::filesystem::path filesRoot;           // root of file downloads and folder listings
    std::map<std::string, std::vector<THistPoint>> history;  // by tag name
    TTable trendCatalogue;                                   // trend catalogue rows
    TTable browseTable;                                      // table query rows
    std::vector<TAlarm> alarms;
    // Time stamp given to uploaded comments; 0 means the local wall clock now.
    int64_t now = 0;
    // Current values by key exactly as clients subscribe it, e.g. "[!PUMP_1]".
    // Changed here they are not pushed: TTestServer::SetLive() pushes.
    std::map<std::string, TValue> live;
    // Rules that recorded history follows (see RecordHistory).
    std::vector<TFlowRule> flowRules;
    // Interval of keep-alive frames on region registrations; 0 sends none.
    int keepAliveMs = 20000;
};

// One decoded tag write.
struct TWrite {
    std::string key;
    uint8_t code = 0;  // value type code as sent
    TValue value;
};

}  // namespace krv::test
