#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace krv::demo {

// The demo plant's shift report: a workbook whose tag cells follow the plant and whose
// formulas sum them, one of them over a tag on its second sheet.
inline constexpr const char* kDemoWorkbookName = "REPORT.XLSX";
std::vector<uint8_t> DemoWorkbookBytes();

// Writes it into dir (replacing the old file whole); std::runtime_error on failure.
void WriteDemoWorkbook(const std::filesystem::path& dir);

}  // namespace krv::demo
