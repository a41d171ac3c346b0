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

// The library queues some of its own work (views of sheet objects, redraws) as GLib
// sources of the default main context. They touch the workbooks' data, so they must run
// only while no thread uses an engine: the viewer keeps Qt off that context (QT_NO_GLIB)
// and its screens call this, on the window's thread, while no engine job runs.
void RunLibraryCallbacks();

// The active sheet printed by the library's own page route into a PDF document, to hold
// the direct picture against. Empty when the engine is no Gnumeric one or printing failed.
std::vector<uint8_t> PrintActiveSheetPdf(WorkbookEngine& engine);

}  // namespace krv
