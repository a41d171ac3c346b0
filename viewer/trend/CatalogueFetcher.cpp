#include "CatalogueFetcher.h"

#include "DebugLog.h"
#include "KRVComm.h"

namespace krv {

TCatalogueFetcher::TCatalogueFetcher(TDone done, TGet get)
    : fDone(std::move(done)), fGet(std::move(get)) {}

TCatalogueFetcher::~TCatalogueFetcher() {
    fCancel = true;
    if (fThread.joinable()) fThread.join();
}

bool TCatalogueFetcher::Request() {
    if (fBusy.exchange(true)) return false;
    if (fThread.joinable()) fThread.join();  // the last one has finished
    fThread = std::thread([this] {
        std::vector<std::string> lines;
        try {
            if (fGet) {
                fGet(lines);
            } else {
                if (!fComm) {
                    fComm = std::make_unique<TKRVComm>();
                    fComm->fNet.cancel = &fCancel;
                }
                fComm->GetTrend(lines);
            }
        } catch (const std::exception& e) {
            DebugLog("trend catalogue request failed: %s", e.what());
            lines.clear();
        } catch (...) {
            lines.clear();
        }
        // Free before the answer goes out: a receiver that asks again at once (the window
        // sees the answer before this thread got here) must not be refused.
        fBusy.store(false);
        try {
            if (fDone) fDone(std::move(lines));
        } catch (...) {
            DebugLog("trend catalogue receiver failed");
        }
    });
    return true;
}

}  // namespace krv
