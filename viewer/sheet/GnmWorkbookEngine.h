#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "WorkbookEngine.h"

namespace krv {

// The engine on the Gnumeric spreadsheet library, in-process and headless. The library
// starts on the first call (about 30 ms) and keeps the process's locale as it was. A
// workbook is calculated in full when it opens, in dependency order, on a thread with a
// large stack while the caller waits; XLSX packages are checked against budgets first
// (XlsxPackage.h).
std::unique_ptr<WorkbookEngine> MakeGnmWorkbookEngine();

// The active sheet printed by the library's own page route into a PDF document, to hold
// the direct picture against. Empty when the engine is no Gnumeric one or printing failed.
std::vector<uint8_t> PrintActiveSheetPdf(WorkbookEngine& engine);

}  // namespace krv
