/*
 * Every override calls the same method of the wrapped engine with the same arguments and returns
 * its result, keeping no state of its own. A subclass overrides only the calls it changes and
 * calls the base version to reach the real engine, before or after its own step.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "WorkbookEngine.h"

namespace krv {

// An engine that hands every call to another one: tests derive from it to fail or hold
// some calls.
class TForwardingEngine : public WorkbookEngine {
public:
    // Holds only a reference, so the wrapped engine must outlive this object; TGatedEngine passes
    // *inner here and then keeps that engine alive in its own member.
    explicit TForwardingEngine(WorkbookEngine& e) : fE(e) {}
    void Open(const std::vector<uint8_t>& b) override { fE.Open(b); }
    void Close() override { fE.Close(); }
    bool IsOpen() const override { return fE.IsOpen(); }
    int SheetCount() const override { return fE.SheetCount(); }
    int ActiveSheet() const override { return fE.ActiveSheet(); }
    void SetActiveSheet(int s) override { fE.SetActiveSheet(s); }
    void SetupPage() override { fE.SetupPage(); }
    // The page size comes back through w and h, filled by the wrapped engine.
    void PageSize(double& w, double& h) const override { fE.PageSize(w, h); }
    std::optional<TCellRange> PrintArea(int s) const override { return fE.PrintArea(s); }
    int RowCount(int s) const override { return fE.RowCount(s); }
    int ColCount(int s) const override { return fE.ColCount(s); }
    double RowHeight(int s, int r) const override { return fE.RowHeight(s, r); }
    double ColWidth(int s, int c) const override { return fE.ColWidth(s, c); }
    std::vector<TCellRange> MergedRanges(int s) const override { return fE.MergedRanges(s); }
    std::vector<TStoredCell> StoredCells(int s) const override { return fE.StoredCells(s); }
    TCellValue CellValue(int s, int r, int c) const override { return fE.CellValue(s, r, c); }
    std::string ShownText(int s, int r, int c) const override { return fE.ShownText(s, r, c); }
    void SetCellText(int s, int r, int c, const std::string& t) override {
        fE.SetCellText(s, r, c, t);
    }
    void SetCellNumber(int s, int r, int c, double v) override { fE.SetCellNumber(s, r, c, v); }
    void Recalc() override { fE.Recalc(); }
    void Render(const TCellRange& r, const TPixelTarget& t) override { fE.Render(r, t); }

private:
    WorkbookEngine& fE;
};

}  // namespace krv
