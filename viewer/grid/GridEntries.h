#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ItemDef.h"

namespace krv {

// One entry of a panel: a section header, or a row with its TItemDef.
struct TGridEntry {
    // A header: field 0, TAB, the caption; a row: its file line unchanged.
    std::string text;
    // Header only: the caption and the picture index (-1 when field 0 is not a number).
    std::string caption;
    int32_t icon = -1;
    std::unique_ptr<TItemDef> row;

    bool IsHeader() const { return row == nullptr; }
};

// Registers an expression and returns its index.
using TRegisterExp = std::function<int32_t(const std::string&)>;

// The entries of a panel file's lines: the implicit "HOME" header (dropped when the file's
// first entry opens a section of its own), a header wherever the section changes, and a row
// for every line of a known row type. Expressions are registered through reg row by row,
// fields 1 to 3 (only live ones), 4, 6, 7 and 8.
std::vector<TGridEntry> ParseGridEntries(const std::vector<std::string>& lines,
                                         const TRegisterExp& reg);

}  // namespace krv
