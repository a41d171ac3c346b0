#pragma once

#include "DrawObject.h"
#include "KRVComm.h"
#include "SVVal1.h"

namespace krv {

// One refresh of a registered object with the cell pv (shared by the whole tick): live
// texts, the first true alternate of each list and the level-fill values. True when
// anything the painter shows changed.
bool RefreshObject(TJDrawObject1& o, TKRVComm& comm, TSVVal1& pv);

// Hints for the refresh of a following object: the object's own fields the refresh reads,
// then (once the object is in the cache) the elements of its attribute lists.
inline void PrefetchObject(const TJDrawObject1& o) {
    __builtin_prefetch(&o.fLineAttrb);
    __builtin_prefetch(&o.fDispAttrb);
    __builtin_prefetch(&o.fFillAttrb.fiExp);
}
inline void PrefetchLists(const TJDrawObject1& o) {
    if (!o.fTextAttrb.empty()) {
        __builtin_prefetch(o.fTextAttrb.data());
        __builtin_prefetch(reinterpret_cast<const char*>(o.fTextAttrb.data()) + 64);
    }
    if (o.fBrushAttrb.size() > 1) __builtin_prefetch(&o.fBrushAttrb[1]);
}

// A condition's number holds when it is not 0: true, nil (the no-value number) and NaN
// hold; false, 0 and a text (which leaves the number 0) do not.
inline bool Holds(double v) {
    return !(v == 0.0);
}

}  // namespace krv
