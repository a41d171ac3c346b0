#pragma once

#include <string>
#include <string_view>

#include "MenuModel.h"

namespace krv {

// The project's menu file "SYSTEM.KRVMENU" as the login reads it: the window caption from
// its header line, and the entries with the start-up document for the side menu.
struct TMenuFile {
    std::string caption;
    TMenuModel model;
};

// False when the text has no line at all, or when a line has a path and no tab (badLine,
// when given, then holds that line; its number stays 0 for an empty text).
bool ParseMenuFile(std::string_view text, TMenuFile& menu, TMenuBadLine* badLine = nullptr);

// "KRVViewer", or the header's text after its first tab when that is not empty.
std::string CaptionOf(std::string_view header);

}  // namespace krv
