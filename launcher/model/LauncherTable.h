#pragma once

#include <array>
#include <string>

namespace krv {

constexpr int kLauncherRows = 16;   // table rows 1 to 16, one per viewer slot
constexpr int kLauncherCells = 11;  // columns 1 to 11 of a row

// Cell indexes of a row (table column minus 1).
enum TLauncherCell {
    lcUse = 0,
    lcServer,
    lcProject,
    lcFile,
    lcLeft,
    lcTop,
    lcWidth,
    lcHeight,
    lcUser,
    lcPassword,
    lcComment
};

using TLauncherRow = std::array<std::string, kLauncherCells>;

// What a launcher file holds: the four default login values and the sixteen rows. Texts are
// UTF-8.
struct TLauncherTable {
    std::string server;
    std::string project;
    std::string user;
    std::string password;
    std::array<TLauncherRow, kLauncherRows> rows;

    bool operator==(const TLauncherTable&) const = default;
};

}  // namespace krv
