/*
 * Builds screen-file fixtures for loader and writer tests. It makes fake picture bytes with a
 * small header and a decoder that reads their size back, and Load runs InternalLoadFromStream with
 * that decoder, turning a runtime_error into a failed TLoad. OneObjectFile wraps records for a
 * single object in the nested file layout, and OnlyObject extracts that object after a load.
 * RichPage fills a page with many attribute kinds, conditional entries, non-ASCII text and nested
 * groups.
 */
#include "ScreenFixtures.h"

#include <stdexcept>

#include "ScreenWriter.h"

namespace krv {

std::vector<uint8_t> FakePicture(uint8_t width, uint8_t height, size_t filler) {
    // The layout is 'P', 'I', 'C', then width, then height, followed by filler bytes of 0xAB, so
    // FakePicture(40, 30, 300) is 305 bytes long.
    std::vector<uint8_t> bytes{'P', 'I', 'C', width, height};
    bytes.resize(bytes.size() + filler, 0xAB);
    return bytes;
}

const TPictureDecoder& FakeDecoder() {
    // The decoder is built once and shared. It rejects fewer than 5 bytes or a missing 'PIC'
    // marker, and takes the width and height from bytes 3 and 4, so sizes stay within 0 to 255.
    static const TPictureDecoder decode =
        [](std::span<const uint8_t> b) -> std::optional<TPictureSize> {
        if (b.size() < 5 || b[0] != 'P' || b[1] != 'I' || b[2] != 'C') return std::nullopt;
        return TPictureSize{b[3], b[4]};
    };
    return decode;
}

TLoad Load(const std::vector<uint8_t>& bytes, const TRenameMap& ren) {
    TLoad out;
    TMemStream sr(bytes);
    // Only runtime_error is turned into a failed load; any other exception reaches the test.
    try {
        InternalLoadFromStream(sr, out.page, ren, FakeDecoder());
    } catch (const std::runtime_error& e) {
        out.failed = true;
        out.error = e.what();
    }
    return out;
}

std::vector<uint8_t> OneObjectFile(uint8_t kind, const TScreenBytes& records) {
    TScreenBytes body;
    // The object body is its name record "obj", then the given records, then a terminating 0 byte.
    body.NamedText("obj").Append(records).Byte(0);
    TScreenBytes objects;
    // The object is its kind byte, the body's length, the body and a 0 byte; the file then places
    // it in record 7 after the file start, followed by a final 0.
    objects.Byte(kind).Len(body.Size()).Append(body).Byte(0);
    return TScreenBytes().FileStart().Record(7, objects).Byte(0).Data();
}

TJDrawObject1 OnlyObject(const TLoad& load) {
    // Throws unless the load succeeded with exactly one item, and returns a copy of that item.
    if (load.failed) throw std::runtime_error("load failed: " + load.error);
    if (load.page.fItems.size() != 1) throw std::runtime_error("not exactly one object");
    return *load.page.fItems[0];
}

TScreenPage RichPage() {
    TScreenPage page;
    page.fPageWidth = 1920;
    page.fPageHeight = 1080;
    page.fPageBackColor = 0xFF102030;
    page.fPng = TPicture{FakePicture(40, 30, 300), 40, 30};

    TJDrawObject1& rect = AddObject(page, okBlock, "矩形1");
    rect.SetBox(10.5f, 20, 100, 50);
    rect.fAngle = 30;
    // The first entry of each attribute list has an empty expression; the entries pushed after it
    // carry "[!...]" expressions.
    rect.fLineAttrb[0] = {"", -1, 0xFF00FF00, 3, 2, 1, 4};
    rect.fLineAttrb.push_back({"[!LEVEL]>10", -1, 0, 5, 5, 0, 0});
    rect.fLineAttrb.push_back({"[!LEVEL]>20", -1, 0xFFFF0000, 1, 0, 7, 7});
    TBrushAttrb& b = rect.fBrushAttrb[0];
    b.fBkColor = 0xFF123456;
    b.fBrColor = 0xFF654321;
    b.fBkColorEnable = 0;
    b.fBkStyle = 3;
    b.fGradEnable = 1;
    b.fGradMode = 2;
    b.fGradColor1 = 0xFF000000;
    b.fGradColor2 = 0xFFABCDEF;
    b.fPicMode = 1;
    b.fBmp = TPicture{FakePicture(8, 9), 8, 9};
    b.fBrushMode = 4;
    TBrushAttrb alt;
    alt.fExpR = "[!ALARM]";
    alt.fBkColor = 0xFFFF0000;
    // A larger filler (600 bytes) gives this second brush a picture whose size differs from the
    // first.
    alt.fBmp = TPicture{FakePicture(2, 2, 600), 2, 2};
    rect.fBrushAttrb.push_back(alt);
    rect.fTextAttrb[0].fTextR = "=KRV_FORMAT('%.1f', [!LEVEL])";
    rect.fTextAttrb[0].fTextColor = 0xFF0000FF;
    // The text mixes multi-byte characters with an emoji, which is four bytes in UTF-8.
    rect.fTextAttrb.push_back({"[!LEVEL]<0", -1, -1, "水位 低 😀", 0});
    rect.fTextHAlign = TTextAlign::Leading;
    rect.fTextVAlign = TTextAlign::Trailing;
    rect.fTransparency = 20;
    rect.fTextSize = 14;
    rect.fTextFont = "IPAGothic";
    rect.fShadow = {true, 3, -4, 0xFF808080, 40};
    rect.fDispAttrb.push_back({"[!HIDE]==1", 0, 0});
    rect.fDispAttrb.push_back({"[!SHOW]==1", 0, 1});
    rect.fFillAttrb.fEnable = 1;
    rect.fFillAttrb.fExpValueR = "[!LEVEL]";
    rect.fFillAttrb.fExpMaxR = "100";
    rect.fFillAttrb.fExpMinR = "0";
    rect.fFillAttrb.fDir = 2;

    TJDrawObject1& line = AddObject(page, okLine, "Line1");
    line.SetBox(0, 0, 50, 50);
    line.fPoints = {{0, 0}, {50, 50}};
    line.fLineAttrb[0].fLineArrow2 = 3;

    TJDrawObject1& lines = AddObject(page, okLines, "Poly");
    lines.fPoints = {{1, 1}, {2, 5}, {8, -3}};
    TJDrawObject1& polygon = AddObject(page, okPolygon, "Tri");
    polygon.SetBox(0, 0, 4, 4);
    polygon.fPoints = {{0, 0}, {4, 0}, {2, 4}};
    TJDrawObject1& circle = AddObject(page, okCircle, "Lamp");
    circle.SetBox(200, 200, 30, 30);
    circle.fTextAttrb[0].fTextR = std::string(300, 'x');  // needs an escaped length
    TJDrawObject1& arc = AddObject(page, okArcLine, "Arc");
    arc.fPoints = {{0, 0}, {10, 10}, {20, 0}};

    // Group members are named by the objects' names, including the non-ASCII "矩形1", so those
    // objects are added first.
    TJDrawObject1& group = AddGroup(page, "Group1", {"矩形1", "Line1"});
    TEventAttrb& ev = group.fEventAttrb;
    ev.fAuth = 7;
    ev.fJumpEnableR = "[!OK]==1";
    ev.fJumpFileR = "PUMP.KRVE";
    ev.fReplaceTag = {{"[!A]", "[!B]"}, {"[!C]", "[!D]"}};
    ev.fWriteEnable = true;
    ev.fWriteType = 1;
    ev.fWriteAssignR = "[!SET]";
    ev.fWriteExpR = "[!SET]+1";
    ev.fDlgEnable = true;
    ev.fDlgTitleEnable = true;
    ev.fDlgMsgEnable = true;
    ev.fDlgTitleR = "'Title'";
    ev.fDlgMsgR = "'Sure?'";
    ev.fTitleR = "設定値";
    ev.fMinR = "0";
    ev.fMaxR = "[!MAX]";
    ev.fDigits = 3;
    ev.fClose = true;
    // "Outer" contains Group1 and Lamp, so groups nest two levels deep.
    AddGroup(page, "Outer", {"Group1", "Lamp"});
    return page;
}

}  // namespace krv
