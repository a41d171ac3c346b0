#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SheetLayout.h"
#include "WorkbookEngine.h"

namespace krv {

class TKRVComm;
class TSVVal1;

// One distinct tag text and its last value.
class TTagVal {
public:
    bool fbDirty = false;
    int32_t fTagID = -1;
    std::string fTag;
    int32_t fMode = 0;  // 0 no value, 1 number, 2 text
    double fDbl = 0.0;
    std::string fStr;
    // The last write of this tag into its cells failed: it is written again.
    bool fbPending = false;
};

// One tag cell.
class TRCell {
public:
    int32_t sh = 0, rr = 0, cc = 0;
    TTagVal* ftag = nullptr;  // element of the model's tag list
};

// Takes a tag's current value: sets fbDirty when bFirst, when the kind of value changed
// or when the value differs (a NaN always differs). True when fbDirty is set.
bool TakeTagValue(TTagVal& t, const TSVVal1& v, bool bFirst);

// A rendered picture: premultiplied ARGB, width × height.
struct TSheetImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The model of a spreadsheet screen: the workbook in its engine, the tag cells, the
// server client and the last rendered picture. Plain C++; user-interface thread only.
class TExcelModel {
public:
    explicit TExcelModel(WorkbookEngine& engine);
    ~TExcelModel();
    TExcelModel(const TExcelModel&) = delete;
    TExcelModel& operator=(const TExcelModel&) = delete;

    // A new client, the workbook opened, sheet 1 active with the screens' page setup, the
    // shown area and the tag cells scanned, the tags registered, the first update. Raises
    // when the bytes hold no readable workbook: no workbook, no image, no tags then.
    // OpenWorkbook, then Connect.
    void LoadFromStream(const std::vector<uint8_t>& bytes);
    // The engine's part of a load, which may run on a worker while the window's thread
    // leaves the model alone: the old workbook freed, the new one opened and scanned, its
    // tag cells blanked (no value yet), calculated and rendered. Raises like LoadFromStream.
    void OpenWorkbook(const std::vector<uint8_t>& bytes);
    // The window's part: a client (a new one unless LoadFromStream made it) with the tags
    // registered and their values taken.
    void Connect();
    // Ends the client (its subscription first) without an engine call.
    void Disconnect();
    // Frees the workbook and empties the tag lists without touching the client: the
    // engine's part of Clear, for a worker.
    void CloseWorkbook();
    // Frees the workbook and the client and empties the tag lists; the image stays.
    void Clear();
    void ClearTag();
    // The shown area and the tag cells of the open workbook.
    void ScanWorkbook();
    // Takes the current values; when bFirst or a value changed, writes the changed ones
    // into their cells, recalculates, renders and returns true. A failed write or render
    // raises and is done again at the next call.
    bool UpdateImage(bool bFirst);
    // The timer's work: nothing without a subscribed client, else one scan and an update.
    bool Tick();
    // The client's part of UpdateImage: takes the current values and says whether a write
    // and render (WriteAndRender) is due.
    bool TakeValues(bool bFirst);
    // The client's part of Tick.
    bool TickValues();

    // Writes the dirty tags into their cells, recalculates and renders the first page.
    void WriteAndRender();
    void Render();

    TKRVComm* Comm() const { return fKRVComm.get(); }
    const std::vector<TRCell>& Cells() const { return fCellList; }
    const std::vector<std::unique_ptr<TTagVal>>& Tags() const { return fTagVList; }
    const TSheetLayout& Layout() const { return fLayout; }
    // Size of the shown area in pixels.
    int32_t Width() const { return fLayout.width; }
    int32_t Height() const { return fLayout.height; }
    // The last picture; empty when none.
    const TSheetImage& Image() const { return fImage; }
    WorkbookEngine& Engine() const { return fEngine; }

private:
    void WriteCell(const TRCell& cell);

    WorkbookEngine& fEngine;
    std::unique_ptr<TKRVComm> fKRVComm;
    std::vector<TRCell> fCellList;
    std::vector<std::unique_ptr<TTagVal>> fTagVList;
    TSheetLayout fLayout;
    TPageClip fClip;
    TSheetImage fImage;
    // The last render failed: the next update renders even without a change.
    bool fFailed = false;
};

}  // namespace krv
