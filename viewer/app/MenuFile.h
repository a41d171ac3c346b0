#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// One entry of the menu file: its "/"-separated menu path and its document command.
struct TMenuEntry {
    std::string path;
    std::string command;

    bool operator==(const TMenuEntry&) const = default;
};

// The project's menu file "SYSTEM.KRVMENU" as the login reads it; the side menu builds
// its tree from the entries.
struct TMenuFile {
    std::string header;   // line 0
    std::string caption;  // the window caption the header gives
    std::vector<TMenuEntry> entries;
    std::string startup;  // command of the start-up document, or empty
};

// False when the text has no line at all. Empty lines and lines whose first field is
// empty are skipped, and so is a line without a tab (it names no command).
bool ParseMenuFile(std::string_view text, TMenuFile& menu);

// "KRVViewer", or the header's text after its first tab when that is not empty.
std::string CaptionOf(std::string_view header);

// Whether a command names the start-up document: not a server folder (":" prefix) and
// its file name without folder and extension is "STARTUP" in any letter case.
bool IsStartupCommand(std::string_view command);

}  // namespace krv
