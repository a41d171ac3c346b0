#pragma once

#include <optional>
#include <vector>

#include "DrawObject.h"
#include "Geometry.h"
#include "PathData.h"
#include "ScreenPage.h"

namespace krv {

// The hit region a paint gives a visible object, in page coordinates: m maps the object's
// page units through its rotation. Only filled shapes get one: on the fast route an
// ellipse is four quadratic curves through the middles of the box's sides and any other
// shape the box, both only with a painted background colour; on the full route every closed
// object with a non-zero box gets the (turned) box. Open shapes get none.
std::optional<TPathData> HitRegionOf(const TJDrawObject1& o, const TMatrix& m);

// The closed box rectangle: top-left, top-right, bottom-right, bottom-left, mapped by m.
TPathData BoxRegion(const TJDrawObject1& o, const TMatrix& m);
// The ellipse of the box as four quadratic curves, mapped by m.
TPathData EllipseRegion(const TJDrawObject1& o, const TMatrix& m);

// Whether p lies inside the path (even-odd rule; curves are flattened).
bool PathContains(const TPathData& path, TPointF p);

// The objects whose hit regions of the last paint hold p (page coordinates), topmost (later
// in the list) first.
std::vector<TJDrawObject1*> HitCandidates(const TScreenPage& page, TPointF p);

}  // namespace krv
