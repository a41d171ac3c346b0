/*
 * Forwards one refresh of an object to TRefreshPlan::RunOnce and returns its result unchanged.
 */
#include "ScreenRefresh.h"

#include "RefreshPlan.h"

namespace krv {

bool RefreshObject(TJDrawObject1& o, TKRVComm& comm) {
    return TRefreshPlan::RunOnce(o, comm);
}

}  // namespace krv
