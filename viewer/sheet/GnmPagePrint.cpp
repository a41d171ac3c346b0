// The library's page renderer with numbers too wide for their cell filled with '#' and
// the objects of right-to-left sheets sized right. Compiled with QT_NO_KEYWORDS.
#include "GnmPagePrint.h"

// Keep this order: the library's headers rely on gnumeric.h first.
#include <application.h>
#include <cell.h>
#include <colrow.h>
#include <print-cell.h>
#include <print.h>
#include <rendered-value.h>
#include <sheet-merge.h>
#include <sheet-object-impl.h>
#include <sheet-object.h>
#include <sheet.h>
#include <value.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace krv {

namespace {

// The width of a cell (a merged range at its corner) in points and in the screen grid's
// pixels; false when it is not drawn on its own (hidden column, inside a merged range).
bool CellWidth(Sheet* sheet, GnmCell const* cell, double& points, int64_t& pixels) {
    int first = cell->pos.col, last = cell->pos.col;
    if (gnm_cell_is_merged(cell)) {
        GnmRange const* merged = gnm_sheet_merge_is_corner(sheet, &cell->pos);
        if (merged == nullptr) return false;
        first = merged->start.col;
        last = merged->end.col;
    }
    points = sheet_col_get_distance_pts(sheet, first, last + 1);
    pixels = sheet_col_get_distance_pixels(sheet, first, last + 1);
    return points > 0 && pixels > 0;
}

// Pango units, at most what an int holds.
int Pango(double pixels) {
    return static_cast<int>(std::clamp(pixels, 0.0, 1e6) * PANGO_SCALE);
}

// Marks a number too wide for its cell as the screen grid would have, which the renderer
// then keeps as it is: its text becomes as many whole '#' as the printed cell holds (the
// renderer's own fill would start with a cut one). True when marked.
bool MarkIfTooWide(Sheet* sheet, GnmCell const* cell) {
    if (cell->value == nullptr || !VALUE_IS_FLOAT(cell->value)) return false;
    double points = 0;
    int64_t pixels = 0;
    if (!CellWidth(sheet, cell, points, pixels)) return false;
    GnmRenderedValue* rv = gnm_cell_fetch_rendered_value(cell, TRUE);
    // Rotated numbers are never filled; a formula shown as its text is no number.
    if (rv == nullptr || !rv->might_overflow || rv->rotation != 0) return false;
    // Too wide as the screen grid measures it: the cell's pixels less the margins and the
    // grid line.
    const int margins = GNM_COL_MARGIN + GNM_COL_MARGIN + 1;
    const int indent = (rv->indent_left + rv->indent_right) * PANGO_SCALE;
    if (rv->layout_natural_width <= Pango(static_cast<double>(pixels - margins)) - indent)
        return false;
    // The printed cell is a little narrower: its points less the margins, in pixels.
    const int printed = Pango((points - margins) * gnm_app_display_dpi_get(TRUE) / 72.0) - indent;
    pango_layout_set_text(rv->layout, "#", 1);
    int hash = 0;
    pango_layout_get_size(rv->layout, &hash, nullptr);
    const std::string hashes(hash > 0 && printed > 0 ? static_cast<size_t>(printed / hash) : 0,
                             '#');
    pango_layout_set_text(rv->layout, hashes.data(), static_cast<int>(hashes.size()));
    gnm_rendered_value_remeasure(rv);
    rv->numeric_overflow = TRUE;
    rv->drawn = TRUE;
    return true;
}

// Far beyond any page, in points, within what cairo's fixed-point numbers hold.
constexpr double kFar = 1e5;

// The edge between two lines of pixels nearest to y.
double PixelEdge(cairo_t* cr, double y) {
    double x = 0.0;
    cairo_user_to_device(cr, &x, &y);
    y = std::round(y);
    cairo_device_to_user(cr, &x, &y);
    return y;
}

}  // namespace

void PrintCells(cairo_t* cr, Sheet* sheet, const GnmRange& range, double x0, size_t bandCells) {
    // Cells the renderer lays out, per row of the range.
    const int rows = range.end.row - range.start.row + 1;
    std::vector<size_t> perRow(static_cast<size_t>(std::max(rows, 0)), 0);
    GPtrArray* cells = sheet_cells(sheet, &range);
    for (guint i = 0; i < cells->len; ++i) {
        auto const* cell = static_cast<GnmCell const*>(g_ptr_array_index(cells, i));
        if (!gnm_cell_is_empty(cell))
            ++perRow[static_cast<size_t>(cell->pos.row - range.start.row)];
    }
    g_ptr_array_free(cells, TRUE);

    GnmRenderedValueCollection* cache = sheet->rendered_values;
    double y = 0.0;  // of the band's first row
    for (int first = range.start.row; first <= range.end.row;) {
        // A band after the first draws the row before it too, above its clip: the line of
        // pixels on the edge then gets what a single pass would give it (the fills of both
        // rows, the line between them).
        const int from = first > range.start.row ? first - 1 : first;
        size_t count = from < first ? perRow[static_cast<size_t>(from - range.start.row)] : 0;
        int last = first;
        for (; last <= range.end.row; ++last) {
            const size_t n = perRow[static_cast<size_t>(last - range.start.row)];
            if (last > first && count + n > bandCells) break;
            count += n;
        }
        --last;
        if (g_hash_table_size(cache->values) + count >= cache->size)
            g_hash_table_remove_all(cache->values);
        GnmRange band = range;
        band.start.row = from;
        band.end.row = last;
        std::vector<GnmCell const*> marked;
        GPtrArray* inBand = sheet_cells(sheet, &band);
        for (guint i = 0; i < inBand->len; ++i) {
            auto const* cell = static_cast<GnmCell const*>(g_ptr_array_index(inBand, i));
            if (MarkIfTooWide(sheet, cell)) marked.push_back(cell);
        }
        g_ptr_array_free(inBand, TRUE);

        const double above = sheet_row_get_distance_pts(sheet, from, first);
        const double height = sheet_row_get_distance_pts(sheet, first, last + 1);
        cairo_save(cr);
        if (first > range.start.row || last < range.end.row) {
            const double top = first == range.start.row ? -kFar : PixelEdge(cr, y);
            const double bottom = last == range.end.row ? kFar : PixelEdge(cr, y + height);
            cairo_rectangle(cr, -kFar, top, 2 * kFar, bottom - top);
            cairo_clip(cr);
        }
        gnm_gtk_print_cell_range(cr, sheet, &band, x0, y - above, sheet->print_info);
        cairo_restore(cr);
        // The marks go: the cells' texts are their values again.
        for (GnmCell const* cell : marked) gnm_cell_unrender(cell);
        y += height;
        first = last + 1;
    }
}

void PrintObjects(cairo_t* cr, Sheet* sheet, const GnmRange& range, double x0) {
    // The library takes the last column's width less the start offset (a fraction of it)
    // where the first column's offset belongs: the start offset is set, while it draws,
    // to the one that gives that width.
    struct TSaved {
        SheetObject* object;
        double offset;
    };
    std::vector<TSaved> saved;
    if (sheet->text_is_rtl) {
        for (GSList* l = sheet->sheet_objects; l != nullptr; l = l->next) {
            auto* so = static_cast<SheetObject*>(l->data);
            SheetObjectAnchor& a = so->anchor;
            if (a.mode != GNM_SO_ANCHOR_TWO_CELLS) continue;
            const double first = sheet_col_get_distance_pts(sheet, a.cell_bound.start.col,
                                                            a.cell_bound.start.col + 1);
            const double last =
                sheet_col_get_distance_pts(sheet, a.cell_bound.end.col, a.cell_bound.end.col + 1);
            if (last <= 0) continue;
            saved.push_back({so, a.offset[0]});
            a.offset[0] = 1.0 - first * a.offset[0] / last;
        }
    }
    GnmRange r = range;
    gnm_print_sheet_objects(cr, sheet, &r, x0, 0);
    for (const TSaved& s : saved) s.object->anchor.offset[0] = s.offset;
}

}  // namespace krv
