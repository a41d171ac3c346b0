/*
 * Rules the painter asks of each object before it draws anything. They pick the active line, brush
 * and text attributes, turn transparency into opacity, choose between the fast and full routes,
 * and derive the dash, the shadow colour, the brush bitmap side, the font size and a rotation
 * matrix. Each function reads only the object or attribute passed in and keeps no state.
 */
#include "PaintRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace krv {

namespace {

template <typename T>
const T& ActiveOf(const std::vector<T>& list, int32_t index) {
    // An index of 0 or less, or one past the end, falls back to front(): index 3 in a list of
    // three gives element 0. So every attribute list must hold at least one element.
    return index > 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                 : list.front();
}

// The line style that means no outline. OutlineDrawn tests for it, while DashOfStyle maps it to
// Solid like any other unknown style.
constexpr int32_t kNoLine = 5;

}  // namespace

const TLineAttrb& ActiveLine(const TJDrawObject1& o) {
    return ActiveOf(o.fLineAttrb, o.fLineActive);
}

const TBrushAttrb& ActiveBrush(const TJDrawObject1& o) {
    return ActiveOf(o.fBrushAttrb, o.fBrushActive);
}

const TTextAttrb& ActiveText(const TJDrawObject1& o) {
    return ActiveOf(o.fTextAttrb, o.fTextActive);
}

float Opacity(const TJDrawObject1& o) {
    // Example: fTransparency 30 gives 0.7. A value of 150 gives -0.5, kept at 0, and -20 gives
    // 1.2, kept at 1.
    const float p = 1.0f - static_cast<float>(o.fTransparency) / 100.0f;
    return std::clamp(p, 0.0f, 1.0f);
}

bool LevelFillOn(const TJDrawObject1& o) {
    return o.fFillAttrb.fEnable == 1;
}

bool TakesFastRoute(const TJDrawObject1& o) {
    // A NaN angle compares unequal to 0 and so leaves the fast route.
    if (!(o.fAngle == 0) || o.fShadow.Visible) return false;
    const TLineAttrb& line = ActiveLine(o);
    if (line.fLineArrow1 != 0 || line.fLineArrow2 != 0) return false;
    const TBrushAttrb& brush = ActiveBrush(o);
    // The fast route only fills with one background colour. A picture, a background style other
    // than 0 or 1, or a gradient needs the brush bitmap of the full route.
    if (brush.fBmp || (brush.fBkStyle != 0 && brush.fBkStyle != 1) || brush.fGradEnable != 0)
        return false;
    // Open shapes and level-filled shapes also go to the full route.
    return o.fMode2 == md2Close && !LevelFillOn(o);
}

bool FullRouteDraws(const TJDrawObject1& o) {
    // A circle needs no points. Other shapes need two, because DrawOpenLine reads pts[0] and
    // pts[1] for a line.
    return o.fMode == mdCircle || o.fPoints.size() >= 2;
}

bool FullRouteFills(const TJDrawObject1& o) {
    return o.fMode2 == md2Close && o.fWidth != 0 && o.fHeight != 0;
}

bool GeometryFinite(const TJDrawObject1& o) {
    // Paint skips any object that fails this test. Later steps, such as the rotation centre, Reach
    // and the device rectangle, can then rely on finite numbers.
    if (!std::isfinite(o.fLeft) || !std::isfinite(o.fTop) || !std::isfinite(o.fWidth) ||
        !std::isfinite(o.fHeight) || !std::isfinite(o.fAngle))
        return false;
    return std::all_of(o.fPoints.begin(), o.fPoints.end(),
                       [](TPointF p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

TDash DashOfStyle(int32_t lineStyle) {
    // Styles 1 to 4 are dashes. Style 0, style 5 and any other value come out Solid; style 5 is
    // kept from drawing by OutlineDrawn.
    switch (lineStyle) {
        case 1:
            return TDash::Dash;
        case 2:
            return TDash::Dot;
        case 3:
            return TDash::DashDot;
        case 4:
            return TDash::DashDotDot;
        default:
            return TDash::Solid;
    }
}

bool OutlineDrawn(const TLineAttrb& line) {
    return line.fLineStyle != kNoLine && line.fLineWidth > 0;
}

bool ShadowOutlineDrawn(const TLineAttrb& line) {
    return line.fLineWidth > 0;
}

uint32_t ShadowFillColor(const TShadow& s) {
    // Example: a transparency of 20 gives 80 * 255 / 100 = 204 (0xCC). A transparency of 150 gives
    // -127, and only its low byte, 0x81, ends up as the alpha.
    const int64_t alpha = (100 - static_cast<int64_t>(s.fTransparency)) * 255 / 100;
    return (s.Color & 0xFFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
}

int32_t BrushBitmapSide(float side) {
    // Example: 10.0 gives 10, 10.2 gives 11 and 0 gives 0, which the next line raises to 1.
    const double v = std::trunc(std::fabs(static_cast<double>(side)) + 0.999999);
    // A NaN fails this comparison and also gives 1.
    if (!(v >= 1)) return 1;
    // The cap keeps the cast to int32 in range; an infinite side gives 1000000000.
    return v > 1e9 ? 1000000000 : static_cast<int32_t>(v);
}

int32_t TextPixelSize(int32_t points) {
    // Example: 12 points gives 12 * 96 / 72 = 16, and 10 points gives 13 (13.33 truncated). The
    // 64-bit product cannot overflow, and negative sizes are raised to 1.
    const int64_t px = static_cast<int64_t>(points) * 96 / 72;
    return static_cast<int32_t>(std::clamp<int64_t>(px, 1, 100000));
}

TMatrix RotationAbout(float deg, TPointF c) {
    const double a = static_cast<double>(deg) * std::numbers::pi / 180.0;
    const double cs = std::cos(a);
    const double sn = std::sin(a);
    // Translate by -c, rotate (clockwise on a y-down screen), translate by +c.
    TMatrix m;
    // Row-vector form: x' = x*m11 + y*m21 + m31. At 90 degrees about (0,0), the point (1,0) maps
    // to (0,1), which is clockwise on a y-down screen.
    m.m11 = static_cast<float>(cs);
    m.m12 = static_cast<float>(sn);
    m.m21 = static_cast<float>(-sn);
    m.m22 = static_cast<float>(cs);
    // These translations keep c fixed: x' = cs*cx - sn*cy + cx - cs*cx + sn*cy = cx, and y works
    // out the same way.
    m.m31 = static_cast<float>(c.x - cs * c.x + sn * c.y);
    m.m32 = static_cast<float>(c.y - sn * c.x - cs * c.y);
    return m;
}

}  // namespace krv
