#pragma once

#include "DrawObject.h"
#include "KRVComm.h"

namespace krv {

// Registers everything of one object that a refresh or a click evaluates: live texts,
// alternate conditions, the level fill, the jump condition and the write target with its
// expressions, in this order (the expression numbering depends on it). Fixes up what cannot
// work: a level fill missing an expression is switched off, a write type other than 1 or 2
// becomes 0. True when the object has something live.
bool RegisterObject(TJDrawObject1& o, TKRVComm& comm);

}  // namespace krv
