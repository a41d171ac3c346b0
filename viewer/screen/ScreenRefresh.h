#pragma once

#include <cfloat>
#include <cmath>

#include "DrawObject.h"
#include "KRVComm.h"

namespace krv {

// One refresh of a registered object: live texts (a result that sets no text shows none),
// the first true alternate of each list and the level-fill values. True when anything the
// painter shows changed.
bool RefreshObject(TJDrawObject1& o, TKRVComm& comm);

// A condition's number holds when it is not 0: true, nil (the no-value number) and NaN
// hold; false, 0 and a text (which leaves the number 0) do not.
inline bool Holds(double v) {
    return !(v == 0.0);
}

// The number as a single; beyond its range it is an infinity rather than undefined.
inline float ToSingle(double v) {
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<float>(v);
}

}  // namespace krv
