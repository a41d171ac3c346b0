#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krv {

// The viewer's command line. Options are case-insensitive and take the next argument
// (empty when none follows); anything else is skipped alone.
struct TCommandLine {
    int32_t winId = 0;  // "-M": the launcher's slot number, 1 to 16
    int32_t x = -999;   // "-X", "-Y": -999 leaves the window where it is
    int32_t y = -999;
    int32_t w = 0;  // "-W", "-H": applied when greater than 100
    int32_t h = 0;
    // "-SERVER", "-PROJ", "-USER", "-PASS": also written into the login edits when given.
    std::optional<std::string> server;
    std::optional<std::string> project;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string file;   // "-FILE": opened after the login, only with "-M"
    bool help = false;  // "--help" where an option may stand: print HelpText and exit
};

// The options, environment variables and files, as "KRVViewer --help" prints them.
const char* HelpText();

// args: the arguments after the program name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The password the launcher hands over in KRV_PASS, wiped and removed from the environment
// so that neither /proc/<pid>/environ nor programs this one starts show it. Call before
// any thread starts.
std::optional<std::string> TakeEnvironmentPassword();

}  // namespace krv
