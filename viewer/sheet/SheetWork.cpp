/*
 * Runs a screen's engine job on its worker under the engine hold and the turn shared by all
 * screens, and keeps the job's error text for the window's thread.
 */
#include "SheetWork.h"

#include <exception>
#include <mutex>

#include "LibraryContext.h"

namespace krv {

TSheetWork::TSheetWork(std::unique_ptr<WorkbookEngine> engine)
    : fEngine(std::move(engine)), fModel(*fEngine) {}

TSheetWork::~TSheetWork() = default;

void TSheetWork::Start(std::function<void(TExcelModel&)> job, std::string fallback) {
    fError.clear();
    HoldEngine();
    bool started = false;
    try {
        started = fTask.Start([this, job = std::move(job), fallback = std::move(fallback)] {
            {
                // The turn is taken on the worker and let go before ReleaseEngine, so the hold
                // lasts past it.
                const std::lock_guard<std::mutex> turn(EngineMutex());
                try {
                    job(fModel);
                } catch (const std::exception& e) {
                    // An empty what() gives way to fallback.
                    fError = *e.what() ? e.what() : fallback;
                } catch (...) {
                    fError = fallback;
                }
            }
            ReleaseEngine();
        });
    } catch (...) {
        ReleaseEngine();  // no thread for it
        throw;
    }
    // A task that did not start never runs the lambda, so the hold is given back here.
    if (!started) ReleaseEngine();
}

}  // namespace krv
