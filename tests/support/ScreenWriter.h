#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ScreenBytes.h"
#include "ScreenPage.h"

namespace krv {

// Object kind byte of a screen file.
enum TObjectKind : uint8_t {
    okGroup = 2,  // open block that lists members
    okLine = 3,
    okLines = 4,
    okBlock = 5,
    okPolygon = 6,
    okCircle = 7,
    okArcLine = 8,
};

// File colours (0x00BBGGRR) of ARGB colours. A fill colour must be opaque; a line colour
// must be opaque or 0 (none). Others have no file form: std::invalid_argument.
int32_t FileFillColor(uint32_t argb);
int32_t FileLineColor(uint32_t argb);

// The kind byte that gives the object's modes; std::invalid_argument for a pair no kind gives.
TObjectKind FileKindOf(const TJDrawObject1& o);

// Builders: a new object of a kind (modes as the reader sets them) appended to the page;
// set its box with SetBox. A group gets its members and the box around those found.
TJDrawObject1& AddObject(TScreenPage& page, TObjectKind kind, std::string name);
TJDrawObject1& AddGroup(TScreenPage& page, std::string name, std::vector<std::string> members);

// The file bytes of one object (kind, length, name, records, end tag) and of a page.
// The model must be one the reader can give back unchanged: opaque fill colours, alternates
// with a condition, rename pairs with both tags, fDigits 0..15, no negative or non-finite
// geometry; else std::invalid_argument. Only fields that differ from a new object's are
// written; indices, visibility, group links and hit regions are not part of a file.
TScreenBytes WriteObject(const TJDrawObject1& o);
std::vector<uint8_t> WriteScreen(const TScreenPage& page, std::string_view header = "");
// Writes the file; std::runtime_error when it cannot.
void SaveScreen(const TScreenPage& page, const std::filesystem::path& file);

}  // namespace krv
