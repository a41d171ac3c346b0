#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Catalogue lines: ready-made pen definitions, tab-separated: path ("/" between folders and
// the entry's name), tag, unit, pen type, maximum, minimum, colour index, marker.

// Splits at sep. An element that begins with a double quote is quoted text up to its
// closing quote (a doubled quote stands for one); a trailing separator gives a final empty
// element; an empty text gives none.
std::vector<std::string> SplitQuoted(std::string_view text, char sep);
inline std::vector<std::string> CatalogueFields(std::string_view line) {
    return SplitQuoted(line, '\t');
}
inline std::vector<std::string> CataloguePath(std::string_view path) {
    return SplitQuoted(path, '/');
}

// Text bytes as UTF-8: a byte-order mark (UTF-8, UTF-16 LE or BE) decides and is dropped;
// without one the bytes are taken as UTF-8, the locale's encoding.
std::string DecodeText(std::string_view bytes);

// The project catalogue "SYSTEM.KRTMENU" in folder: its lines after the header line (an
// integer, not used). False, with list untouched, when the folder is empty, the file is
// missing, empty, too large or unreadable, or its header is not an integer.
bool ReadTrendMenu(const std::string& folder, std::vector<std::string>& list);

// Sorts catalogue lines without regard to letter case (stable, so equal keys keep their
// order).
void SortCatalogue(std::vector<std::string>& lines);

}  // namespace krv
