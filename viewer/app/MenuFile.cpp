/*
 * Splits the menu text into lines only to read the caption from the first line. The model then
 * parses the whole text itself and reports any bad line.
 */
#include "MenuFile.h"

#include "TextLines.h"

namespace krv {

std::string CaptionOf(std::string_view header) {
    const size_t tab = header.find('\t');
    if (tab == std::string_view::npos || tab + 1 == header.size()) return "KRVViewer";
    return std::string(header.substr(tab + 1));
}

bool ParseMenuFile(std::string_view text, TMenuFile& menu, TMenuBadLine* badLine) {
    const auto lines = SplitLines(text);
    if (lines.empty()) return false;
    menu.caption = CaptionOf(lines[0]);
    return menu.model.Load(text, badLine);
}

}  // namespace krv
