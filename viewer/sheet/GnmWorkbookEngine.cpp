// The workbook engine on the Gnumeric spreadsheet library. Its headers use GLib names
// that clash with Qt's keywords: this file is compiled with QT_NO_KEYWORDS.
#include "GnmWorkbookEngine.h"

#include <cairo.h>
#include <gnumeric.h>
// Keep this order: the library's headers rely on gnumeric.h first.
#include <application.h>
#include <cell.h>
#include <command-context-stderr.h>
#include <expr-name.h>
#include <gnm-plugin.h>
#include <libgnumeric.h>
#include <mstyle.h>
#include <print-info.h>
#include <print.h>
#include <ranges.h>
#include <sheet-merge.h>
#include <sheet-style.h>
#include <sheet.h>
#include <value.h>
#include <workbook-view.h>
#include <workbook.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "GnmLoadFixes.h"
#include "GnmPagePrint.h"
#include "GnmRecalc.h"
#include "GnmSession.h"
#include "LibraryContext.h"
#include "XlsCells.h"
#include "XlsxPackage.h"

namespace krv {

// Sets up the library once per process: the static is initialised by the lambda on the first call
// only, and later calls return the same context. The process's locale is saved before start-up and
// restored after the plugins load, so the library's start leaves it as it was.
GOCmdContext* GnmSession() {
    static GOCmdContext* cc = [] {
        // The library would keep settings through dconf; sets LC_ALL from the environment.
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        // Copied into a std::string because the pointer setlocale returns may be overwritten by
        // later setlocale calls, and the start-up below changes the locale.
        const std::string locale = std::setlocale(LC_ALL, nullptr);
        StartLibraryContext();
        const char* argv[] = {"korvane", nullptr};
        gnm_pre_parse_init(1, argv);
        gnm_init();
        GOCmdContext* c = gnm_cmd_context_stderr_new();
        gnm_plugins_init(c);
        std::setlocale(LC_ALL, locale.c_str());
        return c;
    }();
    return cc;
}

namespace {

// Open compares the first eight bytes of a file with this table to pick the XLS reader; any other
// start must be the four-byte XLSX package signature.
constexpr unsigned char kBiffMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// An XLS file is read as it is, within the budgets of an XLSX package.
const TXlsxBudget kXlsBudget;

// GObject reference released at scope end.
template <typename T>
struct TRef {
    // Owned reference; copying is deleted so that it is released exactly once.
    T* p = nullptr;
    explicit TRef(T* q) : p(q) {}
    ~TRef() {
        if (p) g_object_unref(p);
    }
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;
};

// Turns a library cell into the viewer's value. A null cell or a cell without a value gives a
// default TCellValue. Booleans carry 1.0 or 0.0 in number, errors carry their text, and any other
// value type keeps the default kind.
TCellValue ValueOf(const GnmCell* cell) {
    TCellValue v;
    if (cell == nullptr || cell->value == nullptr) return v;
    v.formula = gnm_cell_has_expr(cell);
    const GnmValue* gv = cell->value;
    switch (gv->v_any.type) {
        case VALUE_FLOAT:
            v.kind = TCellKind::ckNumber;
            v.number = static_cast<double>(value_get_as_float(gv));
            break;
        case VALUE_BOOLEAN:
            v.kind = TCellKind::ckBool;
            v.number = value_get_as_checked_bool(gv) ? 1.0 : 0.0;
            break;
        case VALUE_STRING:
            v.kind = TCellKind::ckText;
            v.text = value_peek_string(gv);
            break;
        case VALUE_ERROR:
            v.kind = TCellKind::ckError;
            v.text = value_peek_string(gv);
            break;
        default:
            break;
    }
    return v;
}

// Keeps one workbook and its view. Every sheet, row and column index crossing this interface is
// 1-based and is turned into the library's 0-based positions here. Every public call that takes a
// sheet goes through At, which throws when no workbook is open.
class TGnmWorkbookEngine final : public WorkbookEngine {
public:
    TGnmWorkbookEngine() { GnmSession(); }
    ~TGnmWorkbookEngine() override { Close(); }

    // Reads XLS or XLSX bytes and calculates the workbook before keeping it. Any workbook already
    // open is closed first, so a failed Open leaves none open.
    void Open(const std::vector<uint8_t>& bytes) override {
        Close();
        const char* id = nullptr;
        std::vector<uint8_t> package;
        // Points at the caller's bytes for XLS and at the prepared package for XLSX, so the steps
        // below handle both formats the same way.
        const std::vector<uint8_t>* read = &bytes;
        if (bytes.size() >= sizeof kBiffMagic &&
            std::memcmp(bytes.data(), kBiffMagic, sizeof kBiffMagic) == 0) {
            id = "Gnumeric_Excel:excel";
            // The size limit is checked first and the cell count second. The message shows the
            // limit in MiB: a limit of 268435456 bytes shifted right by 20 gives 256.
            if (bytes.size() > kXlsBudget.unpackedBytes)
                throw std::runtime_error("the workbook is larger than " +
                                         std::to_string(kXlsBudget.unpackedBytes >> 20) +
                                         " MiB, more than a screen can show");
            CheckBudget(CountXlsCells(bytes, kXlsBudget.cells), kXlsBudget);
        } else if (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 &&
                   bytes[3] == 4) {
            id = "Gnumeric_Excel:xlsx";
            package = PrepareXlsx(bytes);
            read = &package;
        } else {
            throw std::runtime_error("the file is no XLS or XLSX workbook");
        }
        GOFileOpener* opener = go_file_opener_for_id(id);
        if (opener == nullptr) throw std::runtime_error("the spreadsheet reader is missing");
        // The fixes are worked out from the bytes that are read, before the package is emptied two
        // lines below.
        const TLoadFixes fixes =
            PrepareLoadFixes(*read, std::strcmp(id, "Gnumeric_Excel:xlsx") == 0);
        // The input owns its copy of the bytes.
        const size_t size = read->size();
        auto* copy = static_cast<guint8*>(g_malloc(size));
        std::memcpy(copy, read->data(), size);
        package = {};
        // TRUE hands the buffer to the input, so the input frees it; that is why the copy is made
        // with g_malloc.
        TRef<GsfInput> input(gsf_input_memory_new(copy, static_cast<gsf_off_t>(size), TRUE));
        TRef<GOIOContext> io(go_io_context_new(GnmSession()));
        // The reader's progress would run the GLib main loop on this (perhaps a worker's)
        // thread, and with it whatever else waits there.
        g_object_set(io.p, "exec-main-loop", FALSE, nullptr);
        // The library's own route (workbook_view_new_from_input) recalculates what the
        // reader queued in an order that recurses once per cell of a formula chain: a long
        // chain overflows the stack. The same steps here, with the calculation in order.
        WorkbookView* view = workbook_view_new(nullptr);
        Workbook* wb = wb_view_get_workbook(view);
        const gboolean dirty = workbook_enable_recursive_dirty(wb, FALSE);
        g_object_set(wb, "being-loaded", TRUE, nullptr);
        go_file_opener_open(opener, nullptr, io.p, GO_VIEW(view), input.p);
        g_object_set(wb, "being-loaded", FALSE, nullptr);
        workbook_enable_recursive_dirty(wb, dirty);
        // A reader error, or a book with no sheet, frees the workbook and with it the view, and
        // nothing is kept.
        if (go_io_error_occurred(io.p) || workbook_sheet_count(wb) < 1) {
            g_object_unref(wb);
            throw std::runtime_error("the workbook cannot be read");
        }
        // If any step fails, the workbook is freed and the error passes to the caller, so fBook
        // and fView are never left pointing at a half-calculated book.
        try {
            workbook_share_expressions(wb, TRUE);
            workbook_optimize_style(wb);
            // Stored results may be stale or absent (some writers store 0 for every
            // formula): the whole workbook is calculated once.
            RoundAllNumbers(wb);
            workbook_queue_all_recalc(wb);
            RunOnCalcStack([wb] {
                PrepareCalculation(wb);
                RecalcInOrder(wb);
            });
            workbook_update_graphs(wb);
        } catch (...) {
            g_object_unref(wb);
            throw;
        }
        // The workbook is kept only after every step has succeeded.
        fView = view;
        fBook = wb;
        ApplyLoadFixes(wb, fixes);
    }

    // Releasing the workbook also frees the view, which belongs to it; both pointers are cleared
    // so that IsOpen and Active see no workbook.
    void Close() override {
        if (fBook != nullptr) g_object_unref(fBook);
        fBook = nullptr;
        fView = nullptr;
    }

    bool IsOpen() const override { return fBook != nullptr; }

    int SheetCount() const override { return fBook ? workbook_sheet_count(fBook) : 0; }

    // Returns the 1-based number of the current sheet, or 0 when no view or sheet exists.
    int ActiveSheet() const override {
        Sheet* s = fView ? wb_view_cur_sheet(fView) : nullptr;
        return s ? s->index_in_wb + 1 : 0;
    }

    // At runs before the focus call, so a bad number or a missing workbook throws before the view
    // is touched.
    void SetActiveSheet(int sheet) override { wb_view_sheet_focus(fView, At(sheet)); }

    // Puts the active sheet on one fixed page setup: A2 portrait, no margins, 100 % scale, not
    // centred, empty header and footer.
    void SetupPage() override {
        Sheet* s = Active();
        GnmPrintInformation* pi = s->print_info;
        gnm_print_info_load_defaults(pi);
        print_info_set_paper(pi, "iso_a2");
        print_info_set_paper_orientation(pi, GTK_PAGE_ORIENTATION_PORTRAIT);
        print_info_set_margins(pi, 0, 0, 0, 0);
        print_info_set_edge_to_below_header(pi, 0);
        print_info_set_edge_to_above_footer(pi, 0);
        pi->center_horizontally = 0;
        pi->center_vertically = 0;
        pi->scaling.type = GnmPrintInformation::GnmPrintInfoScaling_::PRINT_SCALE_PERCENTAGE;
        pi->scaling.percentage.x = pi->scaling.percentage.y = 100.0;
        // Any existing header or footer is freed before an empty one replaces it, so nothing
        // leaks.
        for (GnmPrintHF** hf : {&pi->header, &pi->footer}) {
            if (*hf) gnm_print_hf_free(*hf);
            *hf = gnm_print_hf_new("", "", "");
        }
    }

    // Returns the active sheet's paper size in points.
    void PageSize(double& width, double& height) const override {
        GnmPrintInformation* pi = Active()->print_info;
        gnm_print_info_load_defaults(pi);
        width = print_info_get_paper_width(pi, GTK_UNIT_POINTS);
        height = print_info_get_paper_height(pi, GTK_UNIT_POINTS);
    }

    // The returned range is the caller's to free. Its 0-based corners become 1-based, so A1:C4
    // gives rows 1–4 and columns 1–3.
    std::optional<TCellRange> PrintArea(int sheet) const override {
        GnmRange* r = sheet_get_nominal_printarea(At(sheet));
        if (r == nullptr) return std::nullopt;
        const TCellRange out{r->start.row + 1, r->start.col + 1, r->end.row + 1, r->end.col + 1};
        g_free(r);
        return out;
    }

    // Used returns the pair as columns, then rows.
    int RowCount(int sheet) const override { return Used(sheet).second; }
    int ColCount(int sheet) const override { return Used(sheet).first; }

    // Rows outside the sheet and hidden rows both measure 0.
    double RowHeight(int sheet, int row) const override {
        const Sheet* s = At(sheet);
        if (row < 1 || row > gnm_sheet_get_max_rows(s)) return 0;
        const ColRowInfo* ri = sheet_row_get_info(s, row - 1);
        return ri->visible ? ri->size_pts : 0.0;
    }

    double ColWidth(int sheet, int col) const override {
        const Sheet* s = At(sheet);
        if (col < 1 || col > gnm_sheet_get_max_cols(s)) return 0;
        const ColRowInfo* ci = sheet_col_get_info(s, col - 1);
        return ci->visible ? ci->size_pts : 0.0;
    }

    // g_slist_free frees only the list links, not the ranges they point to.
    std::vector<TCellRange> MergedRanges(int sheet) const override {
        std::vector<TCellRange> out;
        const Sheet* s = At(sheet);
        GnmRange full;
        range_init_full_sheet(&full, s);
        GSList* all = gnm_sheet_merge_get_overlap(s, &full);
        for (GSList* l = all; l != nullptr; l = l->next) {
            const auto* r = static_cast<const GnmRange*>(l->data);
            out.push_back({r->start.row + 1, r->start.col + 1, r->end.row + 1, r->end.col + 1});
        }
        g_slist_free(all);
        return out;
    }

    bool RightToLeft(int sheet) const override { return At(sheet)->text_is_rtl; }

    // The cells come back sorted by row, then by column: (1,3) comes before (2,1).
    std::vector<TStoredCell> StoredCells(int sheet) const override {
        std::vector<TStoredCell> out;
        GPtrArray* cells = sheet_cells(At(sheet), nullptr);
        out.reserve(cells->len);
        for (guint i = 0; i < cells->len; ++i) {
            const auto* c = static_cast<const GnmCell*>(g_ptr_array_index(cells, i));
            out.push_back({c->pos.row + 1, c->pos.col + 1, ValueOf(c)});
        }
        g_ptr_array_free(cells, TRUE);
        std::sort(out.begin(), out.end(), [](const TStoredCell& a, const TStoredCell& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        return out;
    }

    // A position outside the sheet, or a cell that does not exist, gives an empty value.
    TCellValue CellValue(int sheet, int row, int col) const override {
        const Sheet* s = At(sheet);
        if (!Inside(s, row, col)) return {};
        return ValueOf(sheet_cell_get(s, col - 1, row - 1));
    }

    // Returns the text as the library renders it with the cell's format. The library's string is
    // copied and then freed with g_free.
    std::string ShownText(int sheet, int row, int col) const override {
        const Sheet* s = At(sheet);
        if (!Inside(s, row, col)) return {};
        GnmCell* c = sheet_cell_get(s, col - 1, row - 1);
        if (c == nullptr) return {};
        char* t = gnm_cell_get_rendered_text(c);
        std::string out = t ? t : "";
        g_free(t);
        return out;
    }

    // An empty string clears the cell to an empty value, not to an empty text.
    void SetCellText(int sheet, int row, int col, const std::string& text) override {
        Set(sheet, row, col, text.empty() ? value_new_empty() : value_new_string(text.c_str()));
    }

    // Rounded the same way as numbers read from the file.
    void SetCellNumber(int sheet, int row, int col, double value) override {
        Set(sheet, row, col, value_new_float(Round15(static_cast<gnm_float>(value))));
    }

    // Runs on the calculation thread and waits for it to finish; it does nothing when no workbook
    // is open.
    void Recalc() override {
        if (fBook) RunOnCalcStack([this] { RecalcInOrder(fBook); });
    }

    // Draws the given 1-based range of the active sheet into the caller's ARGB32 pixels. Calls
    // with no pixels, no size or reversed corners draw nothing.
    void Render(const TCellRange& range, const TPixelTarget& target) override {
        Sheet* s = Active();
        if (target.bits == nullptr || target.width <= 0 || target.height <= 0) return;
        if (range.r1 < 1 || range.c1 < 1 || range.r2 < range.r1 || range.c2 < range.c1) return;
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(target.bits), CAIRO_FORMAT_ARGB32, target.width,
            target.height, target.stride);
        cairo_t* cr = cairo_create(surface);
        // The library draws in points. This scale maps them to pixels at 96 per inch, so 72 pt
        // becomes 96 px.
        cairo_scale(cr, 96.0 / 72.0, 96.0 / 72.0);
        GnmRange r;
        // The far corner is clamped to the sheet's last row and column; the near corner has
        // already been checked above.
        range_init(&r, range.c1 - 1, range.r1 - 1,
                   std::min(range.c2, gnm_sheet_get_max_cols(s)) - 1,
                   std::min(range.r2, gnm_sheet_get_max_rows(s)) - 1);
        // A right-to-left sheet is drawn leftwards from its first column, which stands at
        // the right edge, mirrored as spreadsheet programs show and print it.
        const double x0 = s->text_is_rtl ? target.width * 72.0 / 96.0 : 0.0;
        PrintCells(cr, s, r, x0);
        PrintObjects(cr, s, r, x0);
        // The status is read before the context is destroyed. The flush that follows makes sure
        // every drawn pixel is in the caller's buffer.
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error(std::string("rendering failed: ") +
                                     cairo_status_to_string(status));
    }

    // Prints the active sheet into a memory output. The output is closed if printing left it open,
    // so its bytes are complete before they are read.
    std::vector<uint8_t> PrintPdf() {
        Sheet* s = Active();
        TRef<GsfOutput> out(gsf_output_memory_new());
        gnm_print_sheet(nullptr, s, FALSE, GNM_PRINT_ACTIVE_SHEET, out.p);
        if (!gsf_output_is_closed(out.p)) gsf_output_close(out.p);
        const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(out.p));
        if (bytes == nullptr) return {};
        return {bytes, bytes + gsf_output_size(out.p)};
    }

private:
    // Converts a 1-based sheet number to the library's sheet. It throws when no workbook is open
    // or when the number is below 1 or above the sheet count.
    Sheet* At(int sheet) const {
        if (fBook == nullptr) throw std::runtime_error("no workbook is open");
        if (sheet < 1 || sheet > workbook_sheet_count(fBook))
            throw std::runtime_error("no such sheet");
        return workbook_sheet_by_index(fBook, sheet - 1);
    }
    Sheet* Active() const {
        Sheet* s = fView ? wb_view_cur_sheet(fView) : nullptr;
        if (s == nullptr) throw std::runtime_error("no workbook is open");
        return s;
    }
    // True when the 1-based row and column lie within the sheet's limits.
    static bool Inside(const Sheet* s, int row, int col) {
        return row >= 1 && col >= 1 && row <= gnm_sheet_get_max_rows(s) &&
               col <= gnm_sheet_get_max_cols(s);
    }
    // Columns and rows from A1 to the last cell with content or a format. A column's format
    // counts for the columns only and a row's for the rows only: a formatted column does not
    // make every row of the sheet used.
    std::pair<int, int> Used(int sheet) const {
        // Starts from the last cell with content. When the sheet has no cells, the extent is not
        // used and both counts start at 0.
        Sheet* s = At(sheet);
        const GnmRange cells = sheet_get_cells_extent(s);
        int cols = 0, rows = 0;
        if (sheet_cells_count(s) > 0) {
            cols = cells.end.col + 1;
            rows = cells.end.row + 1;
        }
        const int lastRow = gnm_sheet_get_max_rows(s) - 1, lastCol = gnm_sheet_get_max_cols(s) - 1;
        GnmRange full;
        range_init_full_sheet(&full, s);
        GnmStyle* plain = sheet_style_default(s);
        GnmStyleList* regions = sheet_style_get_range(s, &full);
        for (GSList* l = regions; l != nullptr; l = l->next) {
            const auto* region = static_cast<const GnmStyleRegion*>(l->data);
            // Regions that have the sheet's default style do not widen the used range.
            if (IsPlainStyle(region->style, plain)) continue;
            // Pieces of a formatted column reach the last row, of a formatted row the last
            // column; a piece reaching both is the whole sheet's format.
            const GnmRange& r = region->range;
            // A formatted column B is one region covering column 1 from row 0 to lastRow. That
            // makes column true and row false, so cols grows to 2 and rows stays as it was.
            const bool column = r.end.row >= lastRow, row = r.end.col >= lastCol;
            if (!row) cols = std::max(cols, r.end.col + 1);
            if (!column) rows = std::max(rows, r.end.row + 1);
        }
        style_list_free(regions);
        gnm_style_unref(plain);
        // A merged range that reaches into the used range is drawn whole (a title merged
        // across empty columns, a label over two rows), as spreadsheet programs print it;
        // one that grows the range may reach others.
        bool grew = cols > 0 && rows > 0;
        // Repeats until no merge grows the range. For example, with 3×3 used, merge A3:A5 makes
        // rows 5; the next pass finds A5:D5 and makes cols 4. The counts only grow and are bounded
        // by the sheet, so the loop ends.
        while (grew) {
            grew = false;
            GnmRange used;
            range_init(&used, 0, 0, cols - 1, rows - 1);
            GSList* merges = gnm_sheet_merge_get_overlap(s, &used);
            for (GSList* l = merges; l != nullptr; l = l->next) {
                const auto* m = static_cast<const GnmRange*>(l->data);
                if (m->end.col + 1 > cols || m->end.row + 1 > rows) grew = true;
                cols = std::max(cols, m->end.col + 1);
                rows = std::max(rows, m->end.row + 1);
            }
            g_slist_free(merges);
        }
        return {cols, rows};
    }
    // On success the value passes to the cell, which sheet_cell_fetch creates if it does not
    // exist. Outside the sheet the value is released before throwing, so it does not leak.
    void Set(int sheet, int row, int col, GnmValue* v) {
        Sheet* s = At(sheet);
        if (!Inside(s, row, col)) {
            value_release(v);
            throw std::runtime_error("cell outside the sheet");
        }
        sheet_cell_set_value(sheet_cell_fetch(s, col - 1, row - 1), v);
    }

    // Set together with fBook by Open and cleared by Close.
    WorkbookView* fView = nullptr;  // owned by the workbook
    Workbook* fBook = nullptr;
};

}  // namespace

std::unique_ptr<WorkbookEngine> MakeGnmWorkbookEngine() {
    return std::make_unique<TGnmWorkbookEngine>();
}

// Returns an empty result when the engine is of another kind, because the cast then gives null.
std::vector<uint8_t> PrintActiveSheetPdf(WorkbookEngine& engine) {
    auto* gnm = dynamic_cast<TGnmWorkbookEngine*>(&engine);
    return gnm ? gnm->PrintPdf() : std::vector<uint8_t>();
}

}  // namespace krv
