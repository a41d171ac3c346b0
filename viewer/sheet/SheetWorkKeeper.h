#pragma once

#include <chrono>
#include <memory>

namespace krv {

class TSheetWork;

// Work a spreadsheet screen leaves behind when it ends: a job still running on its worker
// (a load cannot be cancelled inside the library), or a workbook to free. The screen does
// not wait for it; it is kept here until its worker has freed the workbook, then ended on
// the window's thread, its thread joined. What remains when the application object ends is
// waited for and freed then.
void KeepSheetWork(std::unique_ptr<TSheetWork> work);
// Some work is still kept.
bool SheetWorkRemains();
// Runs the window's event loop until no work is kept or the time is up; true when none is.
// For the program's end: what remains then is in the library, which nothing may tear down
// under a worker, so the program leaves without its final clean-up.
bool WaitForSheetWork(std::chrono::milliseconds limit);

}  // namespace krv
