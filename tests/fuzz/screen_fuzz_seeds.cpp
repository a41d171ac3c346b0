// Writes a few screen files made by the writer into a folder, as the seed corpus of the
// screen-file fuzzer.
#include <cstdio>
#include <filesystem>
#include <string>

#include "ScreenWriter.h"

namespace {

// Returns n bytes of tag with the first byte set to 0x89; n must be at least 1. The size and first
// byte stored beside it in TPicture are what the screen fuzzer's Decode reports for these bytes.
std::vector<uint8_t> Picture(uint8_t tag, size_t n) {
    std::vector<uint8_t> bytes(n, tag);
    bytes[0] = 0x89;
    return bytes;
}

// Gives one block, line, circle and arc, carrying a rotation, a text expression, a shadow and a
// line arrow, so each of these is written to the seed.
krv::TScreenPage Shapes() {
    krv::TScreenPage page;
    page.fPageBackColor = 0xFF204060;
    krv::TJDrawObject1& rect = krv::AddObject(page, krv::okBlock, "Rect");
    rect.SetBox(10, 10, 80, 40);
    rect.fAngle = 15;
    rect.fTextAttrb[0].fTextR = "=[!LEVEL]";
    rect.fTextHAlign = krv::TTextAlign::Leading;
    rect.fShadow = {true, 2, 2, 0xFF000000, 50};
    krv::TJDrawObject1& line = krv::AddObject(page, krv::okLine, "Line");
    line.fPoints = {{0, 0}, {30, 40}};
    line.fLineAttrb[0].fLineArrow1 = 2;
    krv::AddObject(page, krv::okCircle, "Lamp").SetBox(100, 10, 20, 20);
    krv::AddObject(page, krv::okArcLine, "Arc").fPoints = {{0, 0}, {5, 9}, {10, 0}};
    return page;
}

// Each attribute list gets a second, conditional entry behind the one the object starts with. The
// brush entry carries a picture, the text entry has non-ASCII text, and the fill attributes are
// enabled with value, maximum and minimum expressions.
krv::TScreenPage Alternates() {
    krv::TScreenPage page;
    krv::TJDrawObject1& o = krv::AddObject(page, krv::okPolygon, "Poly");
    o.fPoints = {{0, 0}, {10, 0}, {5, 8}};
    o.fLineAttrb.push_back({.fExpR = "[!A]>1", .fLineColor = 0, .fLineStyle = 2});
    o.fBrushAttrb.push_back(
        {.fExpR = "[!B]", .fBkColor = 0xFFFF0000, .fBmp = krv::TPicture{Picture(1, 40), 40, 0x89}});
    o.fTextAttrb.push_back({.fExpR = "[!C]", .fTextR = "警報", .fTextColor = 0xFFFF0000});
    o.fDispAttrb.push_back({.fExpR = "[!D]==0", .fiDisp = 0});
    o.fFillAttrb = {.fEnable = 1, .fExpValueR = "[!L]", .fExpMaxR = "100", .fExpMinR = "0"};
    return page;
}

// Group G names itself among its members and is nested in Outer, so the fuzzer's group-link walk
// starts from a seed with both a self-reference and nesting. G also sets jump, tag-replacement and
// write settings.
krv::TScreenPage Groups() {
    krv::TScreenPage page;
    page.fPng = krv::TPicture{Picture(2, 64), 64, 0x89};
    krv::AddObject(page, krv::okBlock, "A").SetBox(0, 0, 5, 5);
    krv::AddObject(page, krv::okBlock, "B").SetBox(10, 0, 5, 5);
    krv::TJDrawObject1& g = krv::AddGroup(page, "G", {"A", "B", "G"});
    g.fEventAttrb.fAuth = 3;
    g.fEventAttrb.fJumpEnableR = "1";
    g.fEventAttrb.fJumpFileR = "NEXT.KRVE";
    g.fEventAttrb.fReplaceTag = {{"[!A]", "[!B]"}};
    g.fEventAttrb.fWriteEnable = true;
    g.fEventAttrb.fWriteType = 1;
    g.fEventAttrb.fWriteAssignR = "[!SET]";
    g.fEventAttrb.fMinR = "0";
    g.fEventAttrb.fMaxR = "10";
    g.fEventAttrb.fDigits = 2;
    krv::AddGroup(page, "Outer", {"G"});
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 on a wrong argument count, 1 if creating the folder or saving any seed throws,
    // and 0 otherwise.
    if (argc != 2) {
        std::fputs("Usage: krv_screen_fuzz_seeds FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    try {
        std::filesystem::create_directories(dir);
        // A default page gives the smallest seed.
        krv::SaveScreen(krv::TScreenPage{}, dir / "empty.krve");
        krv::SaveScreen(Shapes(), dir / "shapes.krve");
        krv::SaveScreen(Alternates(), dir / "alternates.krve");
        krv::SaveScreen(Groups(), dir / "groups.krve");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "krv_screen_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
