/*
 * Builds the drawable item for one entry. A header copies its caption and icon. A row copies its
 * texts and attribute texts, and its kind comes from its row type: types other than 2 to 4 become
 * Default.
 */
#include "GridItem.h"

#include "FieldText.h"

namespace krv {

TGridItem MakeGridItem(const TGridEntry& e, int32_t i) {
    TGridItem it;
    if (e.IsHeader()) {
        it.kind = TGridKind::Header;
        it.caption = e.caption;
        it.icon = e.icon;
        return it;
    }
    const TItemDef& r = *e.row;
    // The tag keeps the entry index, which leads back to the item's row.
    it.tag = i;
    it.caption = r.Str(rfText1);
    it.detail = r.Str(rfText2);
    it.detail1 = r.Str(rfText3);
    it.attrs = r.fTAttr;
    it.detail6 = FormatAttrSlots(r.fTAttr[0], r.fTAttr[1], r.fTAttr[2]);
    switch (r.fiTy) {
        case 2:
            it.kind = TGridKind::Item2;
            break;
        case 3:
            it.kind = TGridKind::Item3;
            break;
        case 4:
            it.kind = TGridKind::Item4;
            break;
        default:
            it.kind = TGridKind::Default;
    }
    return it;
}

}  // namespace krv
