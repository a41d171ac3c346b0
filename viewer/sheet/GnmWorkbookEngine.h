#pragma once

#include <memory>

#include "WorkbookEngine.h"

namespace krv {

// The engine on the Gnumeric spreadsheet library, in-process and headless. The library
// starts on the first call (about 30 ms) and keeps the process's locale as it was.
std::unique_ptr<WorkbookEngine> MakeGnmWorkbookEngine();

}  // namespace krv
