#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BrushAttrb.h"
#include "DispAttrb.h"
#include "DrawModes.h"
#include "EventAttrb.h"
#include "FillAttrb.h"
#include "Geometry.h"
#include "LineAttrb.h"
#include "PathData.h"
#include "Shadow.h"
#include "TextAttrb.h"

namespace krv {

// One drawing object of a graphic screen. Each attribute list holds its base element at
// index 0 and the conditional alternates after it; the active indices name the element in
// use and are always valid indices of their lists.
struct TJDrawObject1 {
    TJDrawObject1();

    bool fbVisible = true;  // recomputed by the painter
    std::string fName{};    // groups name their members by it
    float fLeft = 0;
    float fTop = 0;
    float fWidth = 0;
    float fHeight = 0;
    std::vector<TPointF> fPoints{};
    TDrawMode fMode = mdBlock;
    TDrawMode2 fMode2 = md2Lines;
    // Member names when the object is a group.
    std::optional<std::vector<std::string>> fgrMem{};
    // The group that lists this object, an object of the same page (not owned).
    TJDrawObject1* fgroup = nullptr;
    std::vector<TLineAttrb> fLineAttrb{};
    int32_t fLineActive = 0;
    std::vector<TBrushAttrb> fBrushAttrb{};
    int32_t fBrushActive = 0;
    std::vector<TTextAttrb> fTextAttrb{};
    int32_t fTextActive = 0;
    std::vector<TDispAttrb> fDispAttrb{};
    TFillAttrb fFillAttrb{};
    TEventAttrb fEventAttrb{};
    int32_t fDispActive = 0;
    float fAngle = 0;  // degrees about the centre of the box
    TTextAlign fTextHAlign = TTextAlign::Center;
    TTextAlign fTextVAlign = TTextAlign::Center;
    int32_t fTextSize = 12;
    std::string fTextFont{};
    int32_t fTransparency = 0;  // percent, whole object
    TShadow fShadow{};
    std::optional<TPathData> fPathData{};  // hit region of the last paint

    // Sets the box; a block also gets the five points that close its rectangle.
    void SetBox(float left, float top, float width, float height);

    bool operator==(const TJDrawObject1&) const = default;
};

// The five points (left, top) ... (left, top) that close the rectangle of a box.
std::vector<TPointF> BoxPoints(float left, float top, float width, float height);

}  // namespace krv
