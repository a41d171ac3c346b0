#pragma once

#include "GridTypes.h"

namespace krv {

// Edit style of the in-place editor, one for each column button style.
enum class TMOEditStyle {
    mesSimple,
    mesEllipsis,
    mesList,
    mesDropList,
    mesCheckBox,
    mesSpin,
    mesCalendar,
    mesButton
};

TMOEditStyle EditStyleOf(TMOColumnButtonStyle style);

// Styles that draw a button area at the right edge (all but the plain edit and the spin
// editor, which has its own button).
bool DrawsButtonArea(TMOEditStyle style);

// Styles whose whole client area counts as the button.
bool WholeEditorIsButton(TMOEditStyle style);

}  // namespace krv
