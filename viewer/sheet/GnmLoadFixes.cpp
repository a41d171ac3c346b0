// Corrections of what the library makes of a workbook. Compiled with QT_NO_KEYWORDS.
#include "GnmLoadFixes.h"

// Keep this order: the library's headers rely on gnumeric.h first.
#include <colrow.h>
#include <expr.h>
#include <mstyle.h>
#include <ranges.h>
#include <sheet-merge.h>
#include <sheet-object.h>
#include <sheet-style.h>
#include <sheet.h>
#include <style-conditions.h>
#include <value.h>
#include <workbook.h>

#include <algorithm>
#include <vector>

#include "ColumnRuns.h"
#include "DigitWidth.h"
#include "XlsColumns.h"
#include "XlsxColumns.h"

namespace krv {

namespace {

// Twice the height of the screens' A2 page.
constexpr double kFitPoints = 2 * 1684.0;
// The page renderer lays a cell's text out in the cell less 5 points of margins and grid
// line and clips it 4 points short of the cell's height; the library's fit measures it in
// the whole column width and leaves 1 pixel.
constexpr double kPrintMarginPoints = 5.0;
constexpr int kPrintMarginPixels = 5;
// The XLSX reader divides an anchor's column offset by the column's width times this.
constexpr double kXlsxAnchorScale = 1.16191275167785;

// An object's columns as the XLSX file states them: the column it starts in, its offset
// into that column and (two-cell anchors) into its last one, in points.
struct TAnchorColumns {
    SheetObject* object;
    int first;
    double from, to;
};

// The visible column that holds a point (points from the sheet's left edge) and the
// point's offset into it; a point on the edge between two columns is in the later one.
std::pair<int, double> ColumnAt(Sheet* sheet, double x) {
    // Sums of widths may differ from the library's in their last bits.
    constexpr double kEdge = 1e-6;
    const int last = gnm_sheet_get_last_col(sheet);
    double left = 0.0;
    int col = 0;
    for (; col < last; ++col) {
        ColRowInfo const* ci = sheet_col_get_info(sheet, col);
        const double width = ci->visible ? ci->size_pts : 0.0;
        if (width > 0 && x < left + width - kEdge) break;
        left += width;
    }
    return {col, std::max(x - left, 0.0)};
}

std::vector<TAnchorColumns> XlsxAnchorColumns(Sheet* sheet) {
    std::vector<TAnchorColumns> out;
    for (GSList* l = sheet->sheet_objects; l != nullptr; l = l->next) {
        auto* so = static_cast<SheetObject*>(l->data);
        SheetObjectAnchor const* a = sheet_object_get_anchor(so);
        if (a == nullptr || a->mode == GNM_SO_ANCHOR_ABSOLUTE) continue;
        auto pts = [&](int col, double fraction) {
            return fraction * sheet_col_get_info(sheet, col)->size_pts * kXlsxAnchorScale;
        };
        if (a->mode == GNM_SO_ANCHOR_TWO_CELLS) {
            out.push_back({so, a->cell_bound.start.col, pts(a->cell_bound.start.col, a->offset[0]),
                           pts(a->cell_bound.end.col, a->offset[2])});
            continue;
        }
        // The library keeps a one-cell anchor as a plain fraction of the column where the
        // object starts, moved there whenever its bounds are updated (an object at the left
        // edge of E stands at the end of D): the offset is taken from the point it stands at.
        double at[4];
        sheet_object_anchor_to_pts(a, sheet, at);
        const auto [col, into] = ColumnAt(sheet, at[0]);
        out.push_back({so, col, into * kXlsxAnchorScale, 0.0});
    }
    return out;
}

void SetXlsxAnchorColumns(Sheet* sheet, const std::vector<TAnchorColumns>& anchors) {
    for (const TAnchorColumns& k : anchors) {
        SheetObjectAnchor a = *sheet_object_get_anchor(k.object);
        const double from = sheet_col_get_info(sheet, k.first)->size_pts;
        if (from > 0) {
            a.cell_bound.start.col = k.first;
            a.offset[0] = k.from / from;
        }
        if (a.mode == GNM_SO_ANCHOR_TWO_CELLS) {
            const double to = sheet_col_get_info(sheet, a.cell_bound.end.col)->size_pts;
            if (to > 0) a.offset[2] = k.to / to;
        }
        sheet_object_set_anchor(k.object, &a);
    }
}

bool IsNeverCondition(GnmStyleCond const* cond) {
    if (cond == nullptr || cond->op != GNM_STYLE_COND_CUSTOM) return false;
    GnmExprTop const* texpr = gnm_style_cond_get_expr(cond, 0);
    GnmValue const* v = texpr ? gnm_expr_top_get_constant(texpr) : nullptr;
    return v != nullptr && VALUE_IS_BOOLEAN(v) && !value_get_as_bool(v, nullptr);
}

void SetColumnWidths(Sheet* sheet, const TSheetColumns& columns, double digitWidth) {
    const int32_t lastCol = gnm_sheet_get_last_col(sheet);
    // Each column once, with the width of the last span that reaches it.
    TColumnRuns<double> widths;
    for (const TColumnSpan& span : columns.spans)
        if (span.first >= 0 && span.first <= lastCol)
            widths.Assign(span.first, std::min(span.last, lastCol), span.chars);
    std::vector<bool> stored(static_cast<size_t>(lastCol) + 1, false);
    for (const auto& [first, run] : widths.Runs()) {
        const int32_t px = StoredWidthPixels(run.value, digitWidth);
        for (int32_t c = first; c <= run.last; ++c) {
            stored[static_cast<size_t>(c)] = true;
            if (px <= 0) continue;  // hidden
            ColRowInfo const* ci = sheet_col_get(sheet, c);
            sheet_col_set_size_pts(sheet, c, px * 0.75, ci != nullptr && ci->hard_size);
        }
    }
    const int32_t byDefault = DefaultWidthPixels(columns, digitWidth);
    if (byDefault <= 0) return;
    sheet_col_set_default_size_pts(sheet, byDefault * 0.75);
    // Columns the library keeps an entry for without a stored width got the old default.
    for (int32_t c = 0; c <= std::min(sheet->cols.max_used, lastCol); ++c) {
        ColRowInfo const* ci = sheet_col_get(sheet, c);
        if (ci != nullptr && !stored[static_cast<size_t>(c)])
            sheet_col_set_size_pts(sheet, c, byDefault * 0.75, ci->hard_size);
    }
}

}  // namespace

TLoadFixes PrepareLoadFixes(const std::vector<uint8_t>& bytes, bool xlsx) {
    TLoadFixes fixes;
    fixes.xlsx = xlsx;
    fixes.columns = xlsx ? ReadXlsxColumns(bytes) : ReadXlsColumns(bytes);
    return fixes;
}

void ApplyLoadFixes(Workbook* book, const TLoadFixes& fixes) {
    for (int i = 0; i < workbook_sheet_count(book); ++i) DropZoom(workbook_sheet_by_index(book, i));
    if (fixes.columns) {
        const double digit = MaxDigitWidth(fixes.columns->fontName, fixes.columns->fontPoints);
        for (const TSheetColumns& c : fixes.columns->sheets)
            if (Sheet* sheet = workbook_sheet_by_name(book, c.name.c_str()))
                ApplyColumnWidths(sheet, c, digit, fixes.xlsx);
    }
    for (int i = 0; i < workbook_sheet_count(book); ++i) {
        Sheet* sheet = workbook_sheet_by_index(book, i);
        GiveMergedCornersConditions(sheet);
        FitRowsToContent(sheet);
    }
}

bool IsPlainStyle(GnmStyle const* style, GnmStyle const* plain) {
    if (gnm_style_equal(style, plain)) return true;
    if (!gnm_style_is_element_set(style, MSTYLE_CONDITIONS)) return false;
    GnmStyleConditions const* sc = gnm_style_get_conditions(style);
    GPtrArray const* all = sc ? gnm_style_conditions_details(sc) : nullptr;
    if (all == nullptr || all->len != 1 ||
        !IsNeverCondition(static_cast<GnmStyleCond const*>(g_ptr_array_index(all, 0))))
        return false;
    GnmStyle* bare = gnm_style_dup(style);
    gnm_style_set_conditions(bare, nullptr);
    const bool same = gnm_style_equal(bare, plain);
    gnm_style_unref(bare);
    return same;
}

void DropZoom(Sheet* sheet) {
    g_object_set(sheet, "zoom-factor", 1.0, nullptr);
}

void GiveMergedCornersConditions(Sheet* sheet) {
    GnmRange full;
    range_init_full_sheet(&full, sheet);
    GSList* merges = gnm_sheet_merge_get_overlap(sheet, &full);
    for (GSList* l = merges; l != nullptr; l = l->next) {
        auto const* r = static_cast<GnmRange const*>(l->data);
        GnmStyle const* corner = sheet_style_get(sheet, r->start.col, r->start.row);
        if (corner != nullptr && gnm_style_get_conditions(corner) != nullptr) continue;

        GnmStyleCond* cond = gnm_style_cond_new(GNM_STYLE_COND_CUSTOM, sheet);
        GnmStyle* overlay = gnm_style_new();
        gnm_style_cond_set_overlay(cond, overlay);
        gnm_style_unref(overlay);
        GnmExprTop const* never = gnm_expr_top_new_constant(value_new_bool(FALSE));
        gnm_style_cond_set_expr(cond, never, 0);  // holds its own reference
        gnm_expr_top_unref(never);
        GnmStyleConditions* sc = gnm_style_conditions_new(sheet);
        gnm_style_conditions_insert(sc, cond, -1);
        gnm_style_cond_free(cond);

        GnmStyle* partial = gnm_style_new();
        gnm_style_set_conditions(partial, sc);  // takes sc
        GnmRange cell;
        range_init(&cell, r->start.col, r->start.row, r->start.col, r->start.row);
        sheet_style_apply_range(sheet, &cell, partial);  // takes partial
    }
    g_slist_free(merges);
}

void ApplyColumnWidths(Sheet* sheet, const TSheetColumns& columns, double digitWidth, bool xlsx) {
    // XLS anchors count in 1/1024 of their cells and follow them as they are.
    const std::vector<TAnchorColumns> anchors =
        xlsx ? XlsxAnchorColumns(sheet) : std::vector<TAnchorColumns>();
    SetColumnWidths(sheet, columns, digitWidth);
    SetXlsxAnchorColumns(sheet, anchors);
}

void FitRowsToContent(Sheet* sheet) {
    const int used = sheet->rows.max_used;
    if (used < 0) return;
    int first = 0;
    if (GnmRange* area = sheet_get_nominal_printarea(sheet)) {
        first = area->start.row;
        g_free(area);
    }
    if (first > used) return;
    // Stops where the rows as they are reach the bound: fitting only adds height.
    int last = first;
    double sum = 0.0;
    for (; last < used && sum < kFitPoints; ++last) {
        const ColRowInfo* ri = sheet_row_get_info(sheet, last);
        if (ri->visible) sum += ri->size_pts;
    }
    // The fit is measured in columns narrowed by the renderer's margins and rows that grow
    // get room for them, else a wrapped text shows a line less than it needs and a large
    // font is cut. A row short of that by less than a pixel keeps its height (an 11 pt
    // Calibri row stays 20 pixels, as spreadsheet programs draw it).
    const int lastCol = std::min(sheet->cols.max_used, gnm_sheet_get_last_col(sheet));
    std::vector<double> widths;
    for (int c = 0; c <= lastCol; ++c) {
        const ColRowInfo* ci = sheet_col_get_info(sheet, c);
        widths.push_back(ci->size_pts);
        if (ci->size_pts > 2 * kPrintMarginPoints)
            sheet_col_set_size_pts(sheet, c, ci->size_pts - kPrintMarginPoints, ci->hard_size);
    }
    const int byDefault = sheet_row_get_default_size_pixels(sheet);
    for (int r = first; r <= last; ++r) {
        const ColRowInfo* ri = sheet_row_get(sheet, r);
        // Rows with a custom height are left alone; no row shrinks.
        if (ri == nullptr || ri->hard_size || !ri->visible) continue;
        const int fit =
            sheet_row_size_fit_pixels(sheet, r, 0, gnm_sheet_get_last_col(sheet), FALSE);
        if (fit <= 0) continue;
        const int px = std::min(fit + kPrintMarginPixels, 20 * byDefault);
        if (px - 1 <= byDefault) continue;
        if (px > ri->size_pixels) sheet_row_set_size_pixels(sheet, r, px, FALSE);
    }
    for (int c = 0; c <= lastCol; ++c) {
        const ColRowInfo* ci = sheet_col_get_info(sheet, c);
        if (ci->size_pts != widths[static_cast<size_t>(c)])
            sheet_col_set_size_pts(sheet, c, widths[static_cast<size_t>(c)], ci->hard_size);
    }
}

}  // namespace krv
