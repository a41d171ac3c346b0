/*
 * Applies the launcher table's row rules: the tick test, filling a newly ticked row from the table
 * defaults, copying a viewer's reported slot back into its row, and turning a row into viewer
 * arguments with the password kept apart.
 */
#include "RowRules.h"

namespace krv {

bool IsTicked(const TLauncherRow& row) {
    return row[lcUse] == "1";
}

void FillFromDefaults(TLauncherRow& row, const TLauncherTable& defaults) {
    const std::pair<const std::string*, int> pairs[] = {{&defaults.server, lcServer},
                                                        {&defaults.project, lcProject},
                                                        {&defaults.user, lcUser},
                                                        {&defaults.password, lcPassword}};
    for (const auto& [value, cell] : pairs) {
        // A cell the user already filled is never overwritten, and an empty default leaves the
        // cell as it is.
        if (!value->empty() && row[cell].empty()) row[cell] = *value;
    }
}

void CopySlotToRow(const TSlotValues& slot, TLauncherRow& row) {
    row[lcServer] = slot.server;
    row[lcProject] = slot.project;
    row[lcFile] = slot.file;
    row[lcLeft] = std::to_string(slot.x);
    row[lcTop] = std::to_string(slot.y);
    row[lcWidth] = std::to_string(slot.w);
    row[lcHeight] = std::to_string(slot.h);
    row[lcUser] = slot.user;
    row[lcPassword] = slot.password;
}

TViewerLaunch BuildViewerLaunch(int rowNumber, const TLauncherRow& row) {
    static const std::pair<int, const char*> kOptions[] = {
        {lcServer, "-SERVER"}, {lcProject, "-PROJ"}, {lcFile, "-FILE"}, {lcLeft, "-X"},
        {lcTop, "-Y"},         {lcWidth, "-W"},      {lcHeight, "-H"},  {lcUser, "-USER"}};
    TViewerLaunch launch;
    launch.args = {"-M", std::to_string(rowNumber)};
    for (const auto& [cell, option] : kOptions) {
        // Empty cells give no option at all: row 3 with only Server "s" and File "f" yields -M 3
        // -SERVER s -FILE f.
        if (row[cell].empty()) continue;
        launch.args.emplace_back(option);
        launch.args.push_back(row[cell]);
    }
    if (!row[lcPassword].empty()) {
        launch.password = row[lcPassword];
        launch.hasPassword = true;
    }
    return launch;
}

}  // namespace krv
