#include "ChartModel.h"

#include <exception>

#include "DebugLog.h"
#include "EvalBatch.h"
#include "GroupLinks.h"
#include "ScreenRefresh.h"
#include "ScreenRegister.h"

namespace krv {

void TChartModel::Clear() {
    fPlan.Clear();  // before the objects it points into go
    fPage.Clear();
    fRegistered = false;
    fLive = false;
    ++fGeneration;
}

bool TChartModel::LoadFromStream(TMemStream& sr, const TRenameMap& ren,
                                 const TPictureDecoder& decode) {
    // Thousands of objects take a while to free: after the new screen is shown.
    fRetired = std::move(fPage.fItems);
    Clear();
    fComm.Clear();
    fComm.SetConnected(false);
    InternalLoadFromStream(sr, fPage, ren, decode);
    LinkGroups(fPage.fItems);
    bool live = false;
    for (const auto& o : fPage.fItems) live |= RegisterObject(*o, fComm);
    fPlan.Build(fPage.fItems);
    fRegistered = true;
    fLive = live;
    if (live && fComm.TagCount() > 0) fComm.SetConnected(true);
    return live;
}

void TChartModel::ReleaseRetired() {
    fRetired.clear();
    fComm.ReleaseRetired();
}

bool TChartModel::DoRefresh() {
    try {
        if (fComm.Connected()) fComm.DoScan();
    } catch (const std::exception& e) {
        DebugLog("refresh: frame dropped: %s", e.what());
    }
    if (!fRegistered) return false;
    bool changed = false;
    try {
        const TEvalBatch batch(fComm);
        if (fPlan.Matches(fPage.fItems)) {
            changed = fPlan.Run(fComm);
        } else {
            // The page was changed behind the model: the plan's pointers are not to be used.
            fPlan.Clear();
            for (const auto& o : fPage.fItems) changed |= RefreshObject(*o, fComm);
        }
    } catch (const std::exception& e) {
        // What changed before the failure is still shown.
        DebugLog("refresh: evaluation failed: %s", e.what());
    }
    return changed;
}

}  // namespace krv
