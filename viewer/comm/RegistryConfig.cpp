/*
 * Reads one connection setting from INI text. It finds Default_ITEM in section [Config], turns its
 * number into a key such as ITEM01SERVER, and returns that key's value from the same section.
 */
#include "RegistryConfig.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace krv {

namespace {

// Carriage returns are trimmed too, so files with CRLF line ends read the same.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Value of name in section [Config]; false when absent.
bool FindValue(std::string_view ini, std::string_view name, std::string& out) {
    bool inSection = false;
    while (!ini.empty()) {
        const size_t eol = ini.find('\n');
        std::string_view line = Trim(ini.substr(0, eol));
        ini = eol == std::string_view::npos ? std::string_view{} : ini.substr(eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header without ']' ends the section as well. Names compare case-insensitively, so
            // [config] counts.
            inSection =
                close != std::string_view::npos && SameName(line.substr(1, close - 1), "Config");
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos) continue;
        // The first matching key wins, and one surrounding pair of double quotes is dropped from
        // its value.
        if (!SameName(Trim(line.substr(0, eq)), name)) continue;
        std::string_view value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        out.assign(value);
        return true;
    }
    return false;
}

}  // namespace

std::string ConfigIniPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // Without HOME, the path is relative to the working directory.
        base = std::string(home ? home : ".") + "/.config";
    }
    return base + "/ozt/Korvane/Config.ini";
}

std::string ReadRegistryItemFrom(std::string_view iniText, int kind) {
    static const char* const names[] = {"SERVER", "FOLDER", "CUSTOMER", "USER", "PASSWORD"};
    if (kind < 1 || kind > 5) return {};
    std::string itemText;
    if (!FindValue(iniText, "Default_ITEM", itemText)) return {};
    char* end = nullptr;
    const long item = std::strtol(itemText.c_str(), &end, 10);
    // The whole text must be a decimal number from -1 to 1000000; otherwise nothing is read.
    if (end == itemText.c_str() || *end != '\0' || item < -1 || item > 1000000) return {};
    char name[48];
    // %.02ld pads to at least two digits: for kind 1, Default_ITEM 0 reads ITEM01SERVER, -1 reads
    // ITEM00SERVER and 9 reads ITEM10SERVER.
    std::snprintf(name, sizeof name, "ITEM%.02ld%s", item + 1, names[kind - 1]);
    std::string value;
    return FindValue(iniText, name, value) ? value : std::string{};
}

std::string ReadRegistryItem(int kind) {
    std::ifstream in(ConfigIniPath(), std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ReadRegistryItemFrom(text.str(), kind);
}

}  // namespace krv
