// Evaluation in dependency order on the Gnumeric library (compiled with QT_NO_KEYWORDS).
#include "GnmRecalc.h"

// The library's headers rely on gnumeric.h (in GnmRecalc.h) first, expr-impl.h on
// position.h before it.
#include <position.h>
//
#include <cell.h>
#include <dependent.h>
#include <expr-impl.h>
#include <expr-name.h>
#include <expr.h>
#include <func.h>
#include <pthread.h>
#include <sheet.h>
#include <strings.h>
#include <value.h>
#include <workbook.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace krv {

namespace {

// Calculates a workbook's formulas in the order their references require, then lets the library's
// own recalculation finish, with limits that turn a workbook too costly to order into an error
// with a message. PrepareCalculation walks each cell formula once, through the names it uses,
// counting formulas that build references and keeping the file's stored result where a function is
// unknown. RecalcInOrder then builds a graph of the cells still to calculate, evaluates them in
// Kahn's order and leaves cycles to workbook_recalc. Results are rounded to 15 significant digits
// by Round15. RunOnCalcStack runs a calculation on a thread with its own stack size and passes
// back what it throws.
struct TGraph {
    std::vector<GnmDependent*> cells;                // sorted: a cell's place is its number
    std::vector<std::pair<int32_t, int32_t>> edges;  // precedent, dependent
    // The index in cells of the precedent whose dependents AddEdge is collecting, set by
    // RecalcInOrder's loop before each cell_foreach_dep.
    int32_t from = 0;
};

// Called by cell_foreach_dep for each dependent of cells[from]. Dependents that are not cells, or
// need no calculation, get no edge. Once the edge limit is reached, nothing more is added, which
// RecalcInOrder reads as too many edges.
void AddEdge(GnmDependent* dep, gpointer user) {
    auto* g = static_cast<TGraph*>(user);
    if (!dependent_is_cell(dep) || !dependent_needs_recalc(dep) ||
        g->edges.size() >= kMaxOrderEdges)
        return;
    // cells is sorted by pointer, so a binary search turns the dependent into its index; a
    // dependent not found there is not one of the cells to calculate.
    const auto it = std::lower_bound(g->cells.begin(), g->cells.end(), dep);
    if (it != g->cells.end() && *it == dep)
        g->edges.emplace_back(g->from, static_cast<int32_t>(it - g->cells.begin()));
}

GnmCell* CellOf(GnmDependent* dep) {
    return reinterpret_cast<GnmCell*>(dep);  // a cell dependent is the head of its cell
}

// Only floats are rounded. A changed value drops the cell's rendered text, so that it is laid out
// again from the rounded number.
void RoundCell(GnmCell* cell) {
    GnmValue* v = cell->value;
    if (v == nullptr || !VALUE_IS_FLOAT(v)) return;
    const gnm_float r = Round15(v->v_float.val);
    if (r == v->v_float.val) return;
    v->v_float.val = r;
    gnm_cell_unrender(cell);
}

// Signature of a GHashTable foreach callback; the table's values are the cells.
void RoundEach(gpointer, gpointer cell, gpointer) {
    RoundCell(static_cast<GnmCell*>(cell));
}

struct TJob {
    const std::function<void()>* fn;
    std::exception_ptr error;
};

// An exception must not leave the thread's function, so it is kept in the job for RunOnCalcStack
// to rethrow after the join.
void* JobBody(void* p) {
    auto* job = static_cast<TJob*>(p);
    try {
        (*job->fn)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

// What an expression does when calculated, through the names it uses too.
struct TTraits {
    bool dynamic = false;  // makes references (INDIRECT, OFFSET, a built range)
    bool unknown = false;  // calls a function the engine does not have
};

struct TExprWalk {
    std::map<const GnmNamedExpr*, TTraits>* names;  // the traits of each name walked
    int depth = 0;                                  // names inside names
    bool tooDeep = false;
    TTraits found;
};

TTraits TraitsOf(const GnmExpr* expr, std::map<const GnmNamedExpr*, TTraits>& names, int depth,
                 bool& tooDeep);

// Called for each node of the expression. Traits found so far accumulate in w.found.
GnmExpr const* VisitExpr(GnmExpr const* expr, GnmExprWalk* data) {
    auto& w = *static_cast<TExprWalk*>(data->user);
    switch (GNM_EXPR_GET_OPER(expr)) {
        case GNM_EXPR_OP_FUNCALL: {
            GnmFunc* f = expr->func.func;
            const char* name = gnm_func_get_name(f, FALSE);
            // Names are compared without case, so "Indirect" counts as well.
            if (name && (strcasecmp(name, "indirect") == 0 || strcasecmp(name, "offset") == 0))
                w.found.dynamic = true;
            if ((gnm_func_get_flags(f) & GNM_FUNC_IS_PLACEHOLDER) ||
                gnm_func_get_impl_status(f) == GNM_FUNC_IMPL_STATUS_UNIMPLEMENTED)
                w.found.unknown = true;
            break;
        }
        case GNM_EXPR_OP_RANGE_CTOR:
        case GNM_EXPR_OP_INTERSECT:
            w.found.dynamic = true;
            break;
        case GNM_EXPR_OP_NAME: {
            const GnmNamedExpr* n = expr->name.name;
            if (n == nullptr || n->texpr == nullptr) break;
            auto seen = w.names->find(n);
            if (seen == w.names->end()) {
                (*w.names)[n] = {};  // a name that refers to itself ends here
                TTraits t;
                if (w.depth + 1 > kMaxNameDepth)
                    w.tooDeep = true;
                else
                    t = TraitsOf(n->texpr->expr, *w.names, w.depth + 1, w.tooDeep);
                seen = w.names->insert_or_assign(n, t).first;
            }
            w.found.dynamic = w.found.dynamic || seen->second.dynamic;
            w.found.unknown = w.found.unknown || seen->second.unknown;
            break;
        }
        default:
            break;
    }
    // Once both traits are known, further nodes cannot change them, so the walk stops; it also
    // stops when the names are nested too deep.
    if ((w.found.dynamic && w.found.unknown) || w.tooDeep) data->stop = TRUE;
    return nullptr;
}

TTraits TraitsOf(const GnmExpr* expr, std::map<const GnmNamedExpr*, TTraits>& names, int depth,
                 bool& tooDeep) {
    TExprWalk w{&names, depth, false, {}};
    gnm_expr_walk(expr, VisitExpr, &w);
    // The flag is ORed, so a tooDeep found in any nested walk reaches PrepareCalculation.
    tooDeep = tooDeep || w.tooDeep;
    return w.found;
}

}  // namespace

// Blocks until fn has run on the new thread. The thread's stack is kCalcStackBytes, and an
// exception thrown by fn is rethrown in the caller's thread.
void RunOnCalcStack(const std::function<void()>& fn) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) throw std::runtime_error("no thread for the calculation");
    pthread_attr_setstacksize(&attr, kCalcStackBytes);
    TJob job{&fn, nullptr};
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, JobBody, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        throw std::runtime_error("the workbook cannot be calculated: no memory for a thread");
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
}

void PrepareCalculation(Workbook* wb) {
    std::map<const GnmNamedExpr*, TTraits> names;
    size_t dynamic = 0;
    const int sheets = workbook_sheet_count(wb);
    for (int s = 0; s < sheets; ++s) {
        Sheet* sheet = workbook_sheet_by_index(wb, s);
        if (sheet->deps == nullptr) continue;
        DEPENDENT_CONTAINER_FOREACH_DEPENDENT(sheet->deps, dep, {
            if (dependent_is_cell(dep) && dep->texpr != nullptr) {
                bool tooDeep = false;
                const TTraits t = TraitsOf(dep->texpr->expr, names, 0, tooDeep);
                if (tooDeep)
                    throw std::runtime_error(
                        "the workbook cannot be calculated: its names are nested more than " +
                        std::to_string(kMaxNameDepth) + " deep");
                if (t.dynamic) ++dynamic;
                // The engine would only say #NAME?: the result the file holds is shown.
                const GnmValue* stored = CellOf(dep)->value;
                // The needs-recalc flag is cleared only when the file holds a result; a cell with
                // none is still calculated.
                if (t.unknown && stored != nullptr && !VALUE_IS_EMPTY(stored))
                    dep->flags &= ~DEPENDENT_NEEDS_RECALC;
            }
        });
    }
    if (dynamic > kMaxDynamicCells)
        throw std::runtime_error("the workbook cannot be calculated: " + std::to_string(dynamic) +
                                 " formulas make references as they are calculated (INDIRECT, "
                                 "OFFSET; at most " +
                                 std::to_string(kMaxDynamicCells) + ")");
}

// 15 significant digits: %.14Le writes one digit before the point and 14 after. For example,
// 0.1+0.2 gives 0.30000000000000004, which prints as 3.00000000000000e-01 and reads back as 0.3.
// Integers below 1e15 are already exact and are returned as they are.
gnm_float Round15(gnm_float v) {
    if (!std::isfinite(v) || v == 0) return v;
    if (std::fabs(v) < 1e15L && v == std::floor(v)) return v;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", static_cast<long double>(v));
    return static_cast<gnm_float>(std::strtold(buf, nullptr));
}

void RecalcInOrder(Workbook* wb) {
    TGraph g;
    const int sheets = workbook_sheet_count(wb);
    for (int s = 0; s < sheets; ++s) {
        Sheet* sheet = workbook_sheet_by_index(wb, s);
        if (sheet->deps == nullptr) continue;
        DEPENDENT_CONTAINER_FOREACH_DEPENDENT(sheet->deps, dep, {
            if (dependent_is_cell(dep) && dependent_needs_recalc(dep)) g.cells.push_back(dep);
        });
    }
    // Sorted so that AddEdge can find a dependent's index by binary search.
    std::sort(g.cells.begin(), g.cells.end());
    const auto n = static_cast<int32_t>(g.cells.size());
    for (g.from = 0; g.from < n && g.edges.size() < kMaxOrderEdges; ++g.from)
        cell_foreach_dep(CellOf(g.cells[g.from]), AddEdge, &g);
    // Too many edges to order: up to kMaxUnorderedCells cells are left to the library's
    // recalculation without an order, and a larger workbook is refused.
    if (g.edges.size() >= kMaxOrderEdges) {
        if (g.cells.size() > kMaxUnorderedCells)
            throw std::runtime_error(
                "the workbook cannot be calculated: " + std::to_string(g.cells.size()) +
                " formulas over ranges too large to order (at most " +
                std::to_string(kMaxUnorderedCells) + ")");
        g.edges = {};
        workbook_recalc(wb);
        for (GnmDependent* dep : g.cells) RoundCell(CellOf(dep));
        return;
    }

    // Kahn's order over the cells to evaluate; what is left is in or after a cycle.
    std::vector<int32_t> start(static_cast<size_t>(n) + 1, 0), indegree(static_cast<size_t>(n), 0);
    for (const auto& [a, b] : g.edges) {
        ++start[static_cast<size_t>(a) + 1];
        ++indegree[static_cast<size_t>(b)];
    }
    for (int32_t i = 0; i < n; ++i) start[i + 1] += start[i];
    std::vector<int32_t> next(g.edges.size()), fill(start.begin(), start.end() - 1);
    for (const auto& [a, b] : g.edges) next[static_cast<size_t>(fill[a]++)] = b;
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        if (indegree[i] == 0) order.push_back(i);
    for (size_t k = 0; k < order.size(); ++k) {
        const int32_t u = order[k];
        for (int32_t e = start[u]; e < start[u + 1]; ++e)
            if (--indegree[next[e]] == 0) order.push_back(next[e]);
    }
    // Cells in a cycle never reach indegree 0, and neither do the cells that depend on them.
    const size_t circular = static_cast<size_t>(n) - order.size();
    if (circular > kMaxCircularCells)
        throw std::runtime_error("the workbook cannot be calculated: " + std::to_string(circular) +
                                 " cells are in or after circular references (at most " +
                                 std::to_string(kMaxCircularCells) + ")");

    // Each cell is evaluated after all its precedents that are among the cells to calculate.
    for (const int32_t i : order) gnm_cell_eval(CellOf(g.cells[i]));
    // Cycles, names, conditional formats and the like, as the engine does them.
    workbook_recalc(wb);
    for (GnmDependent* dep : g.cells) RoundCell(CellOf(dep));
}

// Rounds every number stored in each sheet's cells, whether or not it was calculated.
void RoundAllNumbers(Workbook* wb) {
    const int sheets = workbook_sheet_count(wb);
    for (int s = 0; s < sheets; ++s)
        g_hash_table_foreach(workbook_sheet_by_index(wb, s)->cell_hash, RoundEach, nullptr);
}

}  // namespace krv
