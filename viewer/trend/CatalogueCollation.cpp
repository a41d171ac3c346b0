#include "CatalogueCollation.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <numeric>

namespace krv {

void SortCatalogueCollated(std::vector<std::string>& lines, const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // One key per line: a catalogue of thousands is sorted without decoding each line at
    // every comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(lines.size());
    for (const std::string& l : lines) keys.push_back(collator.sortKey(QString::fromStdString(l)));
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<std::string> sorted;
    sorted.reserve(lines.size());
    for (size_t i : order) sorted.push_back(std::move(lines[i]));
    lines = std::move(sorted);
}

}  // namespace krv
