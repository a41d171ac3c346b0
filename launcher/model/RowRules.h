#pragma once

#include <string>
#include <vector>

#include "LauncherTable.h"
#include "SlotAccess.h"

namespace krv {

// Only the exact text "1" in the Use cell ticks a row.
bool IsTicked(const TLauncherRow& row);

// A row just ticked takes the default server, project, user and password where its own
// cell is empty and the default is not.
void FillFromDefaults(TLauncherRow& row, const TLauncherTable& defaults);

// What a viewer reported in its slot, into its row: texts as they are (empty ones too), the
// window rectangle as decimal texts.
void CopySlotToRow(const TSlotValues& slot, TLauncherRow& row);

// How one viewer is started for table row `rowNumber` (1 to 16, its slot number).
struct TViewerLaunch {
    std::vector<std::string> args;  // each cell one argument, nothing quoted or escaped
    std::string password;           // handed over in KRV_PASS, never on the command line
    bool hasPassword = false;
};

// "-M" and the row number, then for each of Server, Project, File, Left, Top, Width,
// Height and User whose cell is not empty its option and the cell's text. The Password
// cell goes to the environment; the Comment is never passed.
TViewerLaunch BuildViewerLaunch(int rowNumber, const TLauncherRow& row);

}  // namespace krv
