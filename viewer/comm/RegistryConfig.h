#pragma once

#include <string>
#include <string_view>

namespace krv {

// Fallback connection settings that an outside manager tool keeps in
// $XDG_CONFIG_HOME/ozt/Korvane/Config.ini, section [Config].
enum TRegistryItem { riServer = 1, riFolder = 2, riCustomer = 3, riUser = 4, riPassword = 5 };

std::string ConfigIniPath();
// The text of one item of the item that "Default_ITEM" selects; "" on any failure.
std::string ReadRegistryItem(int kind);
// The same on given INI text (for tests and the reader above).
std::string ReadRegistryItemFrom(std::string_view iniText, int kind);

}  // namespace krv
