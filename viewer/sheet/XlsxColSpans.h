#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ColumnRuns.h"

namespace krv {

// The column settings of a worksheet (the col elements of its cols), read as the engine
// reads them and written back as one element per run of columns. The engine applies each
// element column by column: 100,000 elements over the whole sheet took it most of a
// minute. Where elements overlap (which spreadsheet programs never write), the later one
// wins for the columns they share. Only the attributes the engine reads are written.
class TXlsxColSpans {
public:
    // One col element in document order: its start tag, from its name to before "/>" or ">".
    void Add(std::string_view tag);
    bool Empty() const { return fRuns.Empty(); }
    // The elements, named qname, in column order: at most one per column.
    std::string Xml(std::string_view qname) const;

private:
    struct TCol {
        std::optional<double> width;
        std::optional<int> style, outlineLevel;
        bool customWidth = false, bestFit = false, hidden = false, collapsed = false;
    };
    TColumnRuns<TCol> fRuns;
};

}  // namespace krv
