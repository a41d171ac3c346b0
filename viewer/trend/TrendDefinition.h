#pragma once

#include <string>
#include <vector>

#include "TrendItem.h"

namespace krv {

// What a trend file holds: the whole-chart settings, the pens, the file's own catalogue
// lines and the main chart's range index.
struct TTrendDefinition {
    TTrendEntire fEntire;
    std::vector<TTrendItem> fItems;
    std::vector<std::string> fslTrendList;
    int fRange = 0;

    // The screen's reset: empty title, 12, 1.0, 12, no pens, no lines, range 0.
    void Reset() {
        fEntire = TTrendEntire{std::string(), 12.0f, 1.0, 12.0f};
        fItems.clear();
        fslTrendList.clear();
        fRange = 0;
    }
};

}  // namespace krv
