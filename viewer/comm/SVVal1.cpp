/*
 * Copies a value cell into another while recording whether anything changed, and renders a cell as
 * text. Assign raises the dirty flag on a change of type, text or number and never lowers it.
 */
#include "SVVal1.h"

#include <cmath>

#include "NumberText.h"

namespace krv {

void TSVVal1::Assign(const TSVVal1& pv0) {
    if (fTy != pv0.fTy) fbDirty = true;
    fTy = pv0.fTy;
    switch (fTy) {
        case tyNone:
        case tyNULL:
            fdbl = kNoValue;
            fstr.clear();
            break;
        case tySTRING:
            if (fstr != pv0.fstr) fbDirty = true;
            fstr = pv0.fstr;
            fdbl = pv0.fdbl;
            break;
        case tyDouble:
        case tyInt:
            // NaN compares unequal to everything, itself included: a change.
            if (!(fdbl == pv0.fdbl)) fbDirty = true;
            fstr = pv0.fstr;
            fdbl = pv0.fdbl;
            break;
    }
}

std::string TSVVal1::GetString() const {
    switch (fTy) {
        case tySTRING:
            return fstr;
        case tyDouble:
            return FormatGeneral(fdbl);
        case tyInt:
            // The integer form drops the fraction toward zero: 3.9 shows as 3, -2.5 as -2;
            // infinity and NaN keep the general form.
            return std::isfinite(fdbl) ? FormatFixed(std::trunc(fdbl), 0) : FormatGeneral(fdbl);
        default:
            return {};
    }
}

}  // namespace krv
