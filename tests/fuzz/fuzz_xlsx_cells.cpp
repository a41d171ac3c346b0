// Feeds arbitrary bytes to the pass over an XLSX package's XML before the spreadsheet
// engine reads it (compression, encodings, date cells, cell references, column spans, counts,
// formula lengths, array ranges, colours and namespace declarations) and to the package
// reader itself.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "XlsxColours.h"
#include "XlsxPackage.h"
#include "XmlPartText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    krv::TXlsxBudget budget;
    budget.cells = 100000;  // reached by small inputs too
    try {
        std::string xml(bytes);
        // As the package pass reads each part: unwrapped and in UTF-8 first.
        if (!(flags & 8) || krv::XmlPartText(xml, 1 << 20) == krv::TXmlPart::xpXml) {
            krv::TXlsxCounts counts;
            const krv::TXlsxColours colours;
            (void)krv::ConvertDateCells(xml, flags & 1, counts, flags & 2, budget,
                                        flags & 16 ? &colours : nullptr);
        }
    } catch (const std::runtime_error&) {
    }
    (void)krv::IsoDateSerial(bytes, flags & 1);
    if (flags & 4) {
        try {
            (void)krv::PrepareXlsx(std::vector<uint8_t>(data + 1, data + size), budget);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
