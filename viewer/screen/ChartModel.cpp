#include "ChartModel.h"

#include <exception>

#include "DebugLog.h"
#include "EvalBatch.h"
#include "GroupLinks.h"
#include "ScreenRefresh.h"
#include "ScreenRegister.h"

namespace krv {

void TChartModel::Clear() {
    fPage.Clear();
    fRegistered = false;
    fLive = false;
    ++fGeneration;
}

bool TChartModel::LoadFromStream(TMemStream& sr, const TRenameMap& ren,
                                 const TPictureDecoder& decode) {
    Clear();
    fComm.Clear();
    fComm.SetConnected(false);
    InternalLoadFromStream(sr, fPage, ren, decode);
    LinkGroups(fPage.fItems);
    bool live = false;
    for (const auto& o : fPage.fItems) live |= RegisterObject(*o, fComm);
    fRegistered = true;
    fLive = live;
    if (live && fComm.TagCount() > 0) fComm.SetConnected(true);
    return live;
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
        for (const auto& o : fPage.fItems) changed |= RefreshObject(*o, fComm, fCell);
    } catch (const std::exception& e) {
        // What changed before the failure is still shown.
        DebugLog("refresh: evaluation failed: %s", e.what());
    }
    return changed;
}

}  // namespace krv
