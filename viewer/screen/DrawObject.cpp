/*
 * Creates drawing objects with one base element in each attribute list, and keeps a block's five
 * closing points in step with its box.
 */
#include "DrawObject.h"

namespace krv {

TJDrawObject1::TJDrawObject1() : fLineAttrb(1), fBrushAttrb(1), fTextAttrb(1), fDispAttrb(1) {
    // A default display element hides, so the base element is set to show.
    fDispAttrb[0].fiDisp = 1;
}

void TJDrawObject1::SetBox(float left, float top, float width, float height) {
    fLeft = left;
    fTop = top;
    fWidth = width;
    fHeight = height;
    if (fMode == mdBlock) fPoints = BoxPoints(left, top, width, height);
}

std::vector<TPointF> BoxPoints(float left, float top, float width, float height) {
    const float right = left + width;
    const float bottom = top + height;
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
}

}  // namespace krv
