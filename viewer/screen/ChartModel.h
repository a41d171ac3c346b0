#pragma once

#include <cstdint>

#include "KRVComm.h"
#include "MemStream.h"
#include "Picture.h"
#include "RefreshPlan.h"
#include "ScreenPage.h"
#include "ScreenReader.h"

namespace krv {

// The live side of a graphic screen control, without any widget: loading a screen makes
// it live (group links, registration, subscription) and each tick turns live values into
// active attributes, live texts and level-fill values. The page and the client belong to
// the control; this model only works on them, on the user-interface thread. While a screen
// is loaded its objects change only through this model: the refresh plan points into them.
class TChartModel {
public:
    TChartModel(TScreenPage& page, TKRVComm& comm) : fPage(page), fComm(comm) {}
    TChartModel(const TChartModel&) = delete;
    TChartModel& operator=(const TChartModel&) = delete;

    // Frees the objects and the picture (page 640 x 480, background colour kept). The
    // client keeps its registrations and subscription: later ticks only scan frames.
    void Clear();
    // Clears the page and the client, reads the screen, links its groups, registers it and
    // subscribes when a tag was registered. True when the screen is live: the caller then
    // runs the 1000 ms timer and one DoRefresh at once; false: the timer stays off.
    // Throws the reader's std::runtime_error; the objects read so far stay, unregistered,
    // and are never evaluated.
    // The objects and the Lua state of the screen before are not freed on this path but kept
    // for ReleaseRetired (or the next load).
    bool LoadFromStream(TMemStream& sr, const TRenameMap& ren, const TPictureDecoder& decode);
    // Frees what the last load set aside; for the control once the new screen is shown.
    void ReleaseRetired();
    bool HasRetired() const { return !fRetired.empty() || fComm.HasRetired(); }
    // One tick: a scan of at most one frame, then every object re-evaluated. True when the
    // control must repaint. Never throws: a frame or an evaluation that fails is lost.
    bool DoRefresh();

    // The loaded screen is live (false after Clear and after a failed load).
    bool Live() const { return fLive; }
    // Changes with every Clear and load: work started before belongs to another screen.
    uint64_t Generation() const { return fGeneration; }
    TScreenPage& Page() { return fPage; }
    TKRVComm& Comm() { return fComm; }

private:
    TScreenPage& fPage;
    TKRVComm& fComm;
    TRefreshPlan fPlan;                                    // what a tick evaluates, built at load
    std::vector<std::unique_ptr<TJDrawObject1>> fRetired;  // the objects before a load
    uint64_t fGeneration = 0;
    bool fRegistered = false;
    bool fLive = false;
};

}  // namespace krv
