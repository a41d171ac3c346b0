#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GridEntries.h"
#include "GridItem.h"
#include "KRVComm.h"
#include "TrackRange.h"

namespace krv {

// Identifies the row an editor was opened for; after Clear or a load it reaches nothing.
struct TGridTicket {
    uint64_t generation = 0;
    int32_t entry = -1;
};

// What the switch editor opens with: without a value, neither state is chosen.
struct TSwitchEdit {
    TGridTicket ticket;
    std::string caption;
    TSwitchState state = TSwitchState::NoValue;
};

// What the track-bar editor opens with: the entry's text and the range, set in this order.
// Without a value the entry is empty and the track bar stands at its minimum.
struct TTrackEdit {
    TGridTicket ticket;
    std::string caption;
    std::string count;  // the value text; empty when the row has no value
    std::string min, max;
    bool noValue = false;
};

// The end of an editor's OK.
enum class TGridWriteOutcome : uint8_t {
    Kept,    // nothing written, the editor stays open (no target, out of range, no number)
    Stale,   // the panel was cleared or reloaded since the editor opened
    Queued,  // handed to the process's write sender, which reports its end
    Failed,  // refused before it could leave: error says so
};

struct TGridWriteResult {
    TGridWriteOutcome outcome = TGridWriteOutcome::Kept;
    std::string error;
};

// A list/grid panel without any widget: the entries of its file, their rows, the list
// items drawn for them, the panel's own server client, the refresh and the editors' writes.
// Used on the user-interface thread only; only Load throws (a file over its budgets).
class TGridModel {
public:
    TGridModel();
    ~TGridModel();
    TGridModel(const TGridModel&) = delete;
    TGridModel& operator=(const TGridModel&) = delete;

    // Reads the panel file's bytes and runs LoadFromStrings. A file over the budgets of
    // SplitGridLines is refused with TGridFileError, and the list is left empty.
    void Load(std::string_view bytes);
    // Builds entries, rows, expressions and items; subscribes; refreshes before the items
    // exist and again after.
    void LoadFromStrings(const std::vector<std::string>& lines);
    // Frees the rows, the entries and the client (ending its subscription). The items
    // stay until the next load.
    void Clear();
    // One refresh: a scan, then every row's texts, values, switch states, bars and icons.
    // True when an item changed. Nothing without a client.
    bool RefreshItems();

    const std::vector<TGridEntry>& Entries() const { return fsl; }
    const std::vector<TGridItem>& Items() const { return fItems; }
    // The panel's client; null when none is loaded.
    TKRVComm* Comm() const { return fKRVComm.get(); }
    // Limits applied to every client the panel creates.
    TNetLimits fNet;

    // The editors for item i: nothing when the item is not a live row of the right kind or
    // the user lacks the row's authority.
    std::optional<TSwitchEdit> OpenSwitch(int i) const;
    std::optional<TTrackEdit> OpenTrack(int i) const;
    // Writes 1.0 (on) or 0.0 (off) to the ticket's row target; nothing (Kept) while no
    // state is chosen.
    TGridWriteResult WriteSwitch(const TGridTicket& ticket, std::optional<bool> on);
    // Writes the entry's number when it lies within the track's range (both ends included).
    TGridWriteResult WriteTrack(const TGridTicket& ticket, const std::string& count,
                                const TTrackRange& range);

private:
    TItemDef* RowOf(int i) const;
    TItemDef* RowOf(const TGridTicket& ticket) const;
    TGridWriteResult WriteValue(const TGridTicket& ticket, double v);
    void EvaluateNumbers(TItemDef& row);
    bool RefreshRow(TItemDef& row);

    std::unique_ptr<TKRVComm> fKRVComm;
    std::vector<TGridEntry> fsl;
    std::vector<TGridItem> fItems;
    TSVVal1 fCell;
    uint64_t fGeneration = 0;
};

}  // namespace krv
