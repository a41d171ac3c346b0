// libFuzzer target of the launcher-file reader: any bytes either fail to load cleanly or load
// into a table that writes and reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "LauncherFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = krv::SplitLines(bytes);
    krv::TLauncherTable table;
    std::string error;
    if (!krv::LinesToTable(lines, table, error)) return 0;
    const std::string written = krv::JoinFileLines(krv::TableToLines(table));
    krv::TLauncherTable back;
    if (!krv::LinesToTable(krv::SplitLines(written), back, error) || !(back == table)) {
        std::abort();
    }
    return 0;
}
