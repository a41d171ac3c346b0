#pragma once

#include <string>
#include <vector>

#include "TrendItem.h"

namespace krv {

// The pen editor's fields as its boxes hold them.
struct TPenEditorValues {
    std::string tag;
    TChartType type = ctLine;
    std::string caption;  // as entered, ";" part included
    int32_t color = 0;
    double min = 0.0;
    double max = 100.0;
    TChartMarker marker = cmNone;
    std::string unit;
};

// Limits of the minimum and maximum boxes.
inline constexpr double kEditorMin = -1000000000.0;
inline constexpr double kEditorMax = 100000000.0;

// A number as the editor's boxes take it: clamped to their limits, single precision.
// Not a number gives def.
double EditorNumber(double v, double def = 0.0);
// The caption field's rule: every CR and LF removed.
std::string StripLineBreaks(std::string text);

// The fields offered for a new pen when count pens exist ("CHART" + (count + 1)).
TPenEditorValues NewPenValues(size_t count);
// The fields of an existing pen.
TPenEditorValues PenValues(const TTrendItem& pen);

// Completes the editor for pen index edit (below 0: a new pen, appended). The pen takes
// the fields (minimum and maximum exchanged when reversed); every pen of the same stacked
// type then takes its minimum and maximum. Returns the pen's index, or -1 when there is
// no such pen or a new one would exceed the limit.
int CompletePen(std::vector<TTrendItem>& pens, int edit, const TPenEditorValues& v);
// Removes pen index; false when there is none.
bool DeletePen(std::vector<TTrendItem>& pens, int index);

// Takes a catalogue line's fields into the editor: tag and caption (fields 1 and 0), then
// as far as the line goes unit, type, maximum, minimum, colour and marker (unusable values
// take their defaults). Nothing changes when the line has fewer than two fields or names
// the tag the editor already holds; false then.
bool ApplyCatalogueLine(TPenEditorValues& v, const std::vector<std::string>& fields);

}  // namespace krv
