#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScreenBytes.h"
#include "ScreenPage.h"
#include "ScreenReader.h"

namespace krv {

// Picture bytes that FakeDecoder accepts: "PIC", width and height bytes, then filler.
std::vector<uint8_t> FakePicture(uint8_t width, uint8_t height, size_t filler = 3);
// Accepts FakePicture bytes with their size; refuses anything else.
const TPictureDecoder& FakeDecoder();

// Outcome of one load: the page as the reader left it and the exception's message, if any.
struct TLoad {
    TScreenPage page;
    std::string error;
    bool failed = false;
};
TLoad Load(const std::vector<uint8_t>& bytes, const TRenameMap& ren = {});

// A file of one object of the given kind with the given records (end tags added).
std::vector<uint8_t> OneObjectFile(uint8_t kind, const TScreenBytes& records);
// A copy of the only object of a load that must succeed.
TJDrawObject1 OnlyObject(const TLoad& load);

// A page that uses every record the writer knows, several object kinds, groups, pictures,
// alternates, events and texts long enough to need escaped lengths.
TScreenPage RichPage();

}  // namespace krv
