// Feeds arbitrary bytes to the pass over an XLSX package's XML before the spreadsheet
// engine reads it (date cells, cell references, counts, formula lengths) and to the
// package reader itself.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "XlsxPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const std::string_view xml(reinterpret_cast<const char*>(data + 1), size - 1);
    krv::TXlsxCounts counts;
    try {
        (void)krv::ConvertDateCells(xml, flags & 1, counts, flags & 2);
    } catch (const std::runtime_error&) {
    }
    (void)krv::IsoDateSerial(xml, flags & 1);
    if (flags & 4) {
        try {
            (void)krv::PrepareXlsx(std::vector<uint8_t>(data + 1, data + size));
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
