#pragma once

#include <cstdint>
#include <string>

namespace krv {

// Drawing type of a pen, as stored in trend files.
enum TChartType : uint8_t {
    ctLine = 0,
    ctDigitalLine = 1,
    ctBar = 2,
    ctArea = 3,
    ctStackedBar = 4,
    ctStackedArea = 5,
    ctEnd = 6,  // never stored
};

// Point marker of a pen.
enum TChartMarker : uint8_t {
    cmNone = 0,
    cmEllipse = 1,
    cmSquare = 2,
    cmDiamond = 3,
    cmTriangle = 4,
    cmEnd = 5,
};

// A trend shows at most this many pens.
inline constexpr int kMaxPens = 32;
// Decimals of a pen whose caption gives none.
inline constexpr int32_t kNoDecimals = 999;

// One pen of a trend.
struct TTrendItem {
    std::string fCaption1;  // caption up to its first ";"
    std::string fTag;
    TChartType fChartType = ctLine;
    TChartMarker fMarkerType = cmNone;
    int32_t fColor = 0;  // palette index
    std::string fUnit;
    double fMin = 0.0;
    double fMax = 0.0;
    std::string fCaption0;  // caption as entered, ";" part included
    int32_t fiZeroP = kNoDecimals;
};

// Whole-chart settings. Zeros when new; a reset screen holds "", 12, 1.0 and 12.
struct TTrendEntire {
    std::string fTitle;
    float fTitleFontSize = 0.0f;
    double fLineWeight = 0.0;
    float fUnitFontSize = 0.0f;
};

// Sets both captions and the decimals from one entered text ("Flow;2": "Flow", 2 decimals).
void SetCaption(TTrendItem& pen, const std::string& text);

// The opaque ARGB colour of a palette index (index 2's for one outside 0..9); with -1 the
// palette size, 10.
uint32_t PenColor(int32_t index);

// A number as the editors' single-precision boxes hold it (0.1 -> 0.100000001490116).
double ThroughSingle(double v);

}  // namespace krv
