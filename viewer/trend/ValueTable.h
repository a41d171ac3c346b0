#pragma once

#include <string>
#include <vector>

#include "TrendItem.h"
#include "TrendSeries.h"
#include "TrendWindow.h"

namespace krv {

// The value table of a chart: one row per time stamp of the visible window, one column per
// pen after the time stamp column.
struct TValueTable {
    std::vector<std::string> headers;             // "Timestamp", then each pen's caption
    std::vector<double> stamps;                   // chart keys, ascending, one per row
    std::vector<std::vector<std::string>> cells;  // per row: time stamp text, pen values
};

// The table of the series (pen order) inside window (date-times, both ends included): the
// union of their point times, each pen's value where it has a point ("Dummy" fillers of
// stacked pens and times without a point stay empty; a later point of the same time wins).
TValueTable BuildValueTable(const std::vector<TTrendItem>& pens,
                            const std::vector<TSeriesData>& series, TTimeWindow window);
// Headers only (a chart without series or a table that is not filled).
TValueTable EmptyValueTable(const std::vector<TTrendItem>& pens);

// A value as the table shows it: fixed with decimals digits after "." when decimals is 0
// to 20, else the general format.
std::string ValueText(double v, int32_t decimals);
// A chart key as "yyyy/mm/dd hh:nn:ss"; at exactly midnight the date alone.
std::string TimestampText(double key);

// The row of the reference line at chart key t: the last row not later than t; row 0 when
// t lies before every row; -1 without rows.
int ReferenceRow(const std::vector<double>& stamps, double t);

// The table as CSV: the header line, then one line per row.
std::string ValueTableCsv(const TValueTable& table);
// Lines of fields as CSV text: "," between fields; a field holding ",", a double quote, CR
// or LF is quoted with inner quotes doubled; a line that is one empty field is written as
// two double quotes; CR LF after every line.
std::string CsvText(const std::vector<std::vector<std::string>>& lines);

}  // namespace krv
