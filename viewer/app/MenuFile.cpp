#include "MenuFile.h"

#include "ItemSplit.h"
#include "TextLines.h"

namespace krv {

std::string CaptionOf(std::string_view header) {
    const size_t tab = header.find('\t');
    if (tab == std::string_view::npos || tab + 1 == header.size()) return "KRVViewer";
    return std::string(header.substr(tab + 1));
}

bool IsStartupCommand(std::string_view command) {
    if (command.starts_with(":")) return false;
    const size_t sep = command.find_last_of("\\/:");
    std::string_view name = sep == std::string_view::npos ? command : command.substr(sep + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.size() != 7) return false;
    for (size_t i = 0; i < 7; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != "STARTUP"[i]) return false;
    }
    return true;
}

bool ParseMenuFile(std::string_view text, TMenuFile& menu) {
    menu = {};
    const auto lines = SplitLines(text);
    if (lines.empty()) return false;
    menu.header = lines[0];
    menu.caption = CaptionOf(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto fields = SplitItems(lines[i], '\t');
        if (fields.size() < 2 || fields[0].empty()) continue;
        menu.entries.push_back({fields[0], fields[1]});
        if (menu.startup.empty() && IsStartupCommand(fields[1])) menu.startup = fields[1];
    }
    return true;
}

}  // namespace krv
