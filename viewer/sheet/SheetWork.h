#pragma once

#include <functional>
#include <memory>
#include <string>

#include "BackgroundTask.h"
#include "ExcelModel.h"
#include "WorkbookEngine.h"

namespace krv {

// A spreadsheet screen's workbook engine, its model and the worker that runs the engine's
// long jobs: a load, a tick's write, calculation and render, the freeing of a workbook.
// While a job runs only the worker touches the engine and the model. A job holds the
// engine (LibraryContext.h) from its start on the window's thread until the worker has let
// go of it, and jobs of different screens take turns inside the library.
class TSheetWork {
public:
    explicit TSheetWork(std::unique_ptr<WorkbookEngine> engine);
    // Waits for a running job; a screen that ends hands such work to KeepSheetWork instead.
    ~TSheetWork();
    TSheetWork(const TSheetWork&) = delete;
    TSheetWork& operator=(const TSheetWork&) = delete;

    TExcelModel& Model() { return fModel; }
    // A job runs, or its end has not reached the window's thread yet.
    bool Running() const { return fTask.Running(); }
    // Runs job on the worker. Error() is then "" when it ended well, else what it threw (or
    // fallback when that says nothing). The end is signalled by Task().finished.
    void Start(std::function<void(TExcelModel&)> job, std::string fallback);
    const std::string& Error() const { return fError; }
    TBackgroundTask& Task() { return fTask; }

private:
    std::unique_ptr<WorkbookEngine> fEngine;
    TExcelModel fModel;
    std::string fError;     // written by the worker before it ends
    TBackgroundTask fTask;  // last, so destroyed (and joined) first
};

}  // namespace krv
