/*
 * Converts between pens and the editor's field values, and applies the editor's result to the pen
 * list. Numbers pass through EditorNumber, which clamps them to the boxes' limits and rounds them
 * through single precision. Unusable indexes fall back to 0 or to a default. CompletePen writes or
 * appends a pen, then copies a stacked pen's scale to every pen of its type. ApplyCatalogueLine
 * fills the editor from a catalogue line's fields.
 */
#include "PenEditorModel.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"
#include "TrendSeries.h"

namespace krv {

namespace {

// An integer field in lo..hi, else 0.
int IndexField(const std::string& text, int hi) {
    double v = 0;
    // A fraction such as 2.5, a negative value or one above hi (for example 12 for a colour with
    // hi 9) gives 0.
    if (!ParseNumber(text, v) || v != std::floor(v) || v < 0 || v > hi) return 0;
    return static_cast<int>(v);
}

double DecimalField(const std::string& text, double def) {
    double v = 0;
    // Text that is no number, and infinities, give def; for example "abc" in the maximum field
    // gives 100.
    if (!ParseNumber(text, v) || !std::isfinite(v)) return def;
    return v;
}

}  // namespace

double EditorNumber(double v, double def) {
    // NaN is handled before clamping because std::clamp would return NaN unchanged.
    if (std::isnan(v)) return ThroughSingle(def);
    return ThroughSingle(std::clamp(v, kEditorMin, kEditorMax));
}

std::string StripLineBreaks(std::string text) {
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
        text.end());
    return text;
}

TPenEditorValues NewPenValues(size_t count) {
    TPenEditorValues v;
    // With no pens the caption is "CHART1"; with three pens it is "CHART4".
    v.caption = "CHART" + std::to_string(count + 1);
    return v;
}

TPenEditorValues PenValues(const TTrendItem& pen) {
    TPenEditorValues v;
    v.tag = pen.fTag;
    v.type = pen.fChartType;
    v.caption = pen.fCaption0;
    v.color = pen.fColor;
    v.min = pen.fMin;
    v.max = pen.fMax;
    v.marker = pen.fMarkerType;
    v.unit = pen.fUnit;
    return v;
}

int CompletePen(std::vector<TTrendItem>& pens, int edit, const TPenEditorValues& v) {
    if (edit >= static_cast<int>(pens.size())) return -1;
    if (edit < 0) {
        // The limit is checked before anything is appended, so a full list is left unchanged.
        if (pens.size() >= size_t{kMaxPens}) return -1;
        pens.emplace_back();
        edit = static_cast<int>(pens.size()) - 1;
    }
    TTrendItem& pen = pens[static_cast<size_t>(edit)];
    pen.fTag = v.tag;
    SetCaption(pen, StripLineBreaks(v.caption));
    // An out-of-range type falls back to line, a colour outside 0 to 9 falls back to 0, and a
    // marker falls back to none.
    pen.fChartType = v.type < ctEnd ? v.type : ctLine;
    pen.fColor = v.color >= 0 && v.color <= 9 ? v.color : 0;
    pen.fMin = v.min;
    pen.fMax = v.max;
    // For example, a minimum of 50 and a maximum of 10 are stored as 10 and 50.
    if (pen.fMax < pen.fMin) std::swap(pen.fMin, pen.fMax);
    pen.fMarkerType = v.marker < cmEnd ? v.marker : cmNone;
    pen.fUnit = v.unit;
    // Stacked pens of one type are drawn on one scale.
    if (IsStacked(pen.fChartType)) {
        // The edited pen is included. Only pens of exactly the same stacked type are changed, so
        // stacked bars and stacked areas keep separate scales.
        for (TTrendItem& other : pens) {
            if (other.fChartType != pen.fChartType) continue;
            other.fMin = pen.fMin;
            other.fMax = pen.fMax;
        }
    }
    return edit;
}

bool DeletePen(std::vector<TTrendItem>& pens, int index) {
    if (index < 0 || index >= static_cast<int>(pens.size())) return false;
    pens.erase(pens.begin() + index);
    return true;
}

bool ApplyCatalogueLine(TPenEditorValues& v, const std::vector<std::string>& fields) {
    // Returning before anything is taken leaves the user's edits intact when the line names the
    // tag already shown.
    if (fields.size() < 2 || fields[1] == v.tag) return false;
    v.tag = fields[1];
    v.caption = StripLineBreaks(fields[0]);
    if (fields.size() > 2) v.unit = fields[2];
    if (fields.size() > 3) v.type = static_cast<TChartType>(IndexField(fields[3], ctEnd - 1));
    // The defaults 100 and 0 match the editor's own defaults for maximum and minimum.
    if (fields.size() > 4) v.max = EditorNumber(DecimalField(fields[4], 100.0), 100.0);
    if (fields.size() > 5) v.min = EditorNumber(DecimalField(fields[5], 0.0));
    if (fields.size() > 6) v.color = IndexField(fields[6], 9);
    if (fields.size() > 7) v.marker = static_cast<TChartMarker>(IndexField(fields[7], cmEnd - 1));
    return true;
}

}  // namespace krv
