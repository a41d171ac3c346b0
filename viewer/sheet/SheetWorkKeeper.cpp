#include "SheetWorkKeeper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "SheetWork.h"

namespace krv {

namespace {

// Never destroyed: work still running when the program leaves is not torn down under its
// worker.
std::vector<std::unique_ptr<TSheetWork>>& Kept() {
    static auto* const kept = new std::vector<std::unique_ptr<TSheetWork>>;
    return *kept;
}

void Continue(TSheetWork* work) {
    if (work->Running()) return;  // its end comes through finished
    if (work->Model().Engine().IsOpen()) {
        work->Start([](TExcelModel& m) { m.CloseWorkbook(); }, "");
        return;
    }
    // Ended later, not inside the signal of the task it owns.
    QTimer::singleShot(0, [work] {
        auto& kept = Kept();
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [work](const auto& w) { return w.get() == work; }),
                   kept.end());
    });
}

// The application's end, in a program that did not leave before: what remains is finished
// and freed here.
void EndKeptWork() {
    Kept().clear();
}

}  // namespace

void KeepSheetWork(std::unique_ptr<TSheetWork> work) {
    static const bool ended = (qAddPostRoutine(EndKeptWork), true);
    (void)ended;
    TSheetWork* w = work.get();
    Kept().push_back(std::move(work));
    QObject::connect(&w->Task(), &TBackgroundTask::finished, &w->Task(), [w] { Continue(w); });
    Continue(w);
}

bool SheetWorkRemains() {
    return !Kept().empty();
}

bool WaitForSheetWork(std::chrono::milliseconds limit) {
    if (!SheetWorkRemains()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (!SheetWorkRemains()) loop.quit();
    });
    poll.start();
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return !SheetWorkRemains();
}

}  // namespace krv
