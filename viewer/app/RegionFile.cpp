/*
 * Keeps each line that reads as a whole integer, collecting the number and the line with a
 * trailing comma.
 */
#include "RegionFile.h"

#include "IntText.h"
#include "TextLines.h"

namespace krv {

TRegionList ParseRegionFile(std::string_view text) {
    TRegionList r;
    for (const std::string& line : SplitLines(text)) {
        if (const auto id = ReadWholeInt(line)) {
            r.ids.push_back(*id);
            r.text += line + ",";
        }
    }
    return r;
}

}  // namespace krv
