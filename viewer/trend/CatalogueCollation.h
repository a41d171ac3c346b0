#pragma once

#include <QLocale>
#include <string>
#include <vector>

namespace krv {

// Sorts catalogue lines (UTF-8) without regard to letter case in the collation of locale
// (accents and the language's own letter order count); stable, so lines that compare equal
// keep their order.
void SortCatalogueCollated(std::vector<std::string>& lines, const QLocale& locale);

}  // namespace krv
