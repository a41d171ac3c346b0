#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DrawObject.h"
#include "MemStream.h"
#include "Picture.h"
#include "ScreenPage.h"

namespace krv {

// Source tag -> destination tag, applied to whole texts while a screen file is read.
using TRenameMap = std::map<std::string, std::string>;

// Largest coordinate, size or angle the reader takes: an object with a value beyond it, or
// one that is not a number, as read or as its box and points end up, is dropped. Page sizes
// are clamped to 1 .. this.
inline constexpr double kMaxScreenCoord = 1e6;
// Decimals of a number entry are kept to what a double can show.
inline constexpr int32_t kMaxDigits = 15;

// Reader of ".KRVE" screen files. Every read checks the bytes that remain; a file that ends
// early or gives a length beyond its end fails with std::runtime_error, and so does an
// unsupported version ("ERROR") or a picture the decoder refuses. The objects read so far
// stay in the page.
class TScreenReader {
public:
    TScreenReader(TMemStream& sr, const TRenameMap& ren, const TPictureDecoder& decode);

    // The whole file into page (which the caller has cleared).
    void ReadPage(TScreenPage& page);

    // A length: a byte 0..254, or 255 and an int32 that must be 0 .. bytes left.
    int32_t ReadLen();
    // A text of n bytes of UTF-16LE (an odd last byte is dropped).
    std::string ReadUStr(int32_t n);
    // A named text: a length, then a text of that many bytes.
    std::string ReadUStr();
    // The map's value when the whole text is a key of the rename map, else the text.
    std::string RenameTag(std::string s) const;

    uint8_t ReadByte();
    int32_t ReadInt();
    double ReadDouble();

private:
    void ReadObjects(TScreenPage& page);
    void ReadObject(TJDrawObject1& o);
    void ReadObjectRecord(TJDrawObject1& o, uint8_t tag, int32_t len);
    void ReadLineList(TJDrawObject1& o);
    void ReadBrushList(TJDrawObject1& o);
    void ReadTextList(TJDrawObject1& o);
    void ReadDispList(TJDrawObject1& o);
    void ReadTag28List();
    void ReadReplaceList(TEventAttrb& e);
    // An element list: a count, then elements of sub-records up to "!"; field reads the
    // sub-records of the element's own class and says whether it knew the tag.
    template <typename T, typename F>
    void ReadElements(std::vector<T>& list, bool enableOnlyByOne, F&& field);
    TPicture ReadPicture(int32_t n);
    // A value read for the current object's geometry: usable, else the object is marked.
    bool GeometryOk(double v);
    // The object's box, points and angle as they ended up: all within kMaxScreenCoord.
    bool GeometryUsable(const TJDrawObject1& o) const;
    void Need(size_t n);
    void Skip(int32_t n);
    [[noreturn]] void Fail() const;

    TMemStream& fS;
    const TRenameMap& fRen;
    const TPictureDecoder& fDecode;
    bool fBadGeometry = false;
};

// Reads a screen file from sr into page with the rename map ren; decode checks each picture.
// Throws std::runtime_error on failure.
void InternalLoadFromStream(TMemStream& sr, TScreenPage& page, const TRenameMap& ren,
                            const TPictureDecoder& decode);

}  // namespace krv
