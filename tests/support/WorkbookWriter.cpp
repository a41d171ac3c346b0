// Built on the spreadsheet library: compiled with QT_NO_KEYWORDS.
#include "WorkbookWriter.h"

#include <gnumeric.h>
// The library's headers rely on gnumeric.h first.
#include <cell.h>
#include <colrow.h>
#include <expr-name.h>
#include <expr.h>
#include <mstyle.h>
#include <parse-util.h>
#include <ranges.h>
#include <sheet-merge.h>
#include <sheet-style.h>
#include <sheet.h>
#include <style-color.h>
#include <value.h>
#include <workbook-view.h>
#include <workbook.h>

#include <mutex>
#include <stdexcept>
#include <string>

#include "GnmSession.h"
#include "LibraryContext.h"

namespace krv {

// Each call takes the library's turn (LibraryContext.h): a screen's worker may be inside the
// library meanwhile, and the library's shared state is not safe across threads.
struct TWorkbookWriter::TImpl {
    // wb is released by the destructor; view is what SetActiveSheet and Save work through.
    Workbook* wb = nullptr;
    WorkbookView* view = nullptr;

    // Sheets are 1-based. Sheet 0 or count+1 throws std::runtime_error before the library is
    // called.
    Sheet* At(int sheet) const {
        if (sheet < 1 || sheet > workbook_sheet_count(wb)) throw std::runtime_error("no sheet");
        return workbook_sheet_by_index(wb, sheet - 1);
    }
    // Converts 1-based inclusive columns and rows to the library's 0-based range, columns first.
    // For example, c1=1, r1=1, c2=3, r2=2 gives columns 0..2 and rows 0..1.
    static GnmRange Range(const TCellRange& r) {
        GnmRange g;
        range_init(&g, r.c1 - 1, r.r1 - 1, r.c2 - 1, r.r2 - 1);
        return g;
    }
    void Style(int sheet, const TCellRange& r, GnmStyle* st) {
        const GnmRange g = Range(r);
        sheet_style_apply_range(At(sheet), &g, st);
    }
};

// The engine mutex is held throughout, and GnmSession() runs before any workbook is made.
TWorkbookWriter::TWorkbookWriter(int sheets) : fImpl(std::make_unique<TImpl>()) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    GnmSession();
    fImpl->wb = workbook_new_with_sheets(sheets);
    // Named as in every locale, so that formulas may refer to them.
    for (int i = 0; i < sheets; ++i) {
        // Names are set explicitly, so they do not depend on the locale's default names.
        const std::string name = "Sheet" + std::to_string(i + 1);
        g_object_set(workbook_sheet_by_index(fImpl->wb, i), "name", name.c_str(), nullptr);
    }
    fImpl->view = workbook_view_new(fImpl->wb);
}

TWorkbookWriter::~TWorkbookWriter() {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    g_object_unref(fImpl->wb);
}

// Row and column are 1-based and passed column first. The text is parsed as typed input, so "=A1"
// becomes a formula.
void TWorkbookWriter::SetInput(int sheet, int row, int col, const std::string& input) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    sheet_cell_set_text(sheet_cell_fetch(fImpl->At(sheet), col - 1, row - 1), input.c_str(),
                        nullptr);
}

void TWorkbookWriter::SetText(int sheet, int row, int col, const std::string& text) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    // value_new_string stores the text as a string, so "12" or "=A1" stay text.
    sheet_cell_set_value(sheet_cell_fetch(fImpl->At(sheet), col - 1, row - 1),
                         value_new_string(text.c_str()));
}

// Defines the workbook name Print_Area as a constant range on that sheet. The parse position is
// set to the sheet, and any error text is freed unread.
void TWorkbookWriter::SetPrintArea(int sheet, const TCellRange& area) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    Sheet* s = fImpl->At(sheet);
    GnmParsePos pp;
    parse_pos_init_sheet(&pp, s);
    const GnmRange g = TImpl::Range(area);
    GnmExprTop const* texpr = gnm_expr_top_new_constant(value_new_cellrange_r(s, &g));
    char* err = nullptr;
    expr_name_add(&pp, "Print_Area", texpr, &err, TRUE, nullptr);
    g_free(err);
}

void TWorkbookWriter::SetColWidth(int sheet, int col, double points) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    sheet_col_set_size_pts(fImpl->At(sheet), col - 1, points, TRUE);
}

void TWorkbookWriter::SetRowHeight(int sheet, int row, double points) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    sheet_row_set_size_pts(fImpl->At(sheet), row - 1, points, TRUE);
}

void TWorkbookWriter::SetRightToLeft(int sheet) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    g_object_set(fImpl->At(sheet), "text-is-rtl", TRUE, nullptr);
}

void TWorkbookWriter::HideCol(int sheet, int col) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    // Columns and rows share one call; only the second argument tells them apart (TRUE here, FALSE
    // in HideRow).
    colrow_set_visibility(fImpl->At(sheet), TRUE, FALSE, col - 1, col - 1);
}

void TWorkbookWriter::HideRow(int sheet, int row) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    colrow_set_visibility(fImpl->At(sheet), FALSE, FALSE, row - 1, row - 1);
}

void TWorkbookWriter::Merge(int sheet, const TCellRange& range) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    const GnmRange g = TImpl::Range(range);
    gnm_sheet_merge_add(fImpl->At(sheet), &g, FALSE, GnmSession());
}

void TWorkbookWriter::SetFormat(int sheet, const TCellRange& range, const std::string& format) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    GnmStyle* st = gnm_style_new();
    gnm_style_set_format_text(st, format.c_str());
    fImpl->Style(sheet, range, st);
}

void TWorkbookWriter::SetBackground(int sheet, const TCellRange& range, uint32_t rgb) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    GnmStyle* st = gnm_style_new();
    // 0xRRGGBB is split into bytes, so 0x336699 gives 0x33, 0x66 and 0x99; pattern 1 is set
    // alongside the colour.
    gnm_style_set_back_color(st,
                             gnm_color_new_rgb8((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    gnm_style_set_pattern(st, 1);
    fImpl->Style(sheet, range, st);
}

void TWorkbookWriter::SetActiveSheet(int sheet) {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    wb_view_sheet_focus(fImpl->view, fImpl->At(sheet));
}

std::vector<uint8_t> TWorkbookWriter::Save(TFormat format) const {
    const std::lock_guard<std::mutex> turn(EngineMutex());
    // The saver is looked up by id; a null result means that format's plugin is not loaded.
    GOFileSaver* saver = go_file_saver_for_id(format == wfXlsx ? "Gnumeric_Excel:xlsx"
                                                               : "Gnumeric_Excel:excel_biff8");
    if (saver == nullptr) throw std::runtime_error("the spreadsheet writer is missing");
    GsfOutput* out = gsf_output_memory_new();
    GOIOContext* io = go_io_context_new(GnmSession());
    workbook_view_save_to_output(fImpl->view, saver, out, io);
    // The error is read before the output is closed and its bytes are taken.
    const bool failed = go_io_error_occurred(io);
    // The saver may leave the output open, so it is closed here before its bytes are read.
    if (!gsf_output_is_closed(out)) gsf_output_close(out);
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(out));
    std::vector<uint8_t> result;
    if (!failed && bytes != nullptr) result.assign(bytes, bytes + gsf_output_size(out));
    g_object_unref(io);
    g_object_unref(out);
    // Failure, a null buffer and zero bytes all end here, after io and out are released.
    if (result.empty()) throw std::runtime_error("the workbook cannot be saved");
    return result;
}

}  // namespace krv
