/*
 * Maps a column's button style to the in-place editor's edit style. It also answers two drawing
 * questions about that style: whether a button area is drawn at the right edge, and whether the
 * whole editor acts as the button.
 */
#include "EditStyle.h"

namespace krv {

TMOEditStyle EditStyleOf(TMOColumnButtonStyle style) {
    switch (style) {
        case TMOColumnButtonStyle::cbsList:
            return TMOEditStyle::mesList;
        case TMOColumnButtonStyle::cbsDropList:
            return TMOEditStyle::mesDropList;
        case TMOColumnButtonStyle::cbsEllipsis:
            return TMOEditStyle::mesEllipsis;
        case TMOColumnButtonStyle::cbsCheckBox:
            return TMOEditStyle::mesCheckBox;
        case TMOColumnButtonStyle::cbsSpin:
            return TMOEditStyle::mesSpin;
        case TMOColumnButtonStyle::cbsCalendar:
            return TMOEditStyle::mesCalendar;
        case TMOColumnButtonStyle::cbsButton:
            return TMOEditStyle::mesButton;
        case TMOColumnButtonStyle::cbsSimple:
            break;
    }
    // cbsSimple, and any value outside the listed enumerators, gets the plain edit.
    return TMOEditStyle::mesSimple;
}

bool DrawsButtonArea(TMOEditStyle style) {
    return style != TMOEditStyle::mesSimple && style != TMOEditStyle::mesSpin;
}

bool WholeEditorIsButton(TMOEditStyle style) {
    return style == TMOEditStyle::mesDropList || style == TMOEditStyle::mesCheckBox;
}

}  // namespace krv
