#pragma once

#include "DrawObject.h"
#include "KRVComm.h"
#include "SVVal1.h"

namespace krv {

// One refresh of a registered object with the cell pv (shared by the whole tick): live
// texts, the first true alternate of each list and the level-fill values. True when
// anything the painter shows changed.
bool RefreshObject(TJDrawObject1& o, TKRVComm& comm, TSVVal1& pv);

// A condition's number holds when it is not 0: true, nil (the no-value number) and NaN
// hold; false, 0 and a text (which leaves the number 0) do not.
inline bool Holds(double v) {
    return !(v == 0.0);
}

}  // namespace krv
