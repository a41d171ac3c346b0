/*
 * Reads a screen file from a memory stream into a TScreenPage. The file is a version byte and a
 * header, then tagged page records, one of which holds the object list. Each object is a run of
 * tagged records read by ReadObjectRecord, and some of those records are element lists read
 * through ReadElements. Every read first asks Need for its byte count, so a short file fails
 * through Fail, which reports the stream position. fBadGeometry is reset for each object and set
 * by GeometryOk; afterwards ReadObjects drops the object when that flag or GeometryUsable finds
 * bad geometry.
 */
#include "ScreenReader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "ScreenColors.h"
#include "Wire.h"

namespace krv {

namespace {

// Ends the page records, the object list and each object's run of records.
constexpr uint8_t kEndTag = 0;
// Ends the sub-records of one element in element lists and replace lists.
constexpr uint8_t kElementEnd = '!';
// A length byte of this value means the real length follows as an int32.
constexpr uint8_t kEscapedLen = 255;

// Object kind byte of the file -> drawing and outline modes.
void SetModesOfKind(TJDrawObject1& o, uint8_t kind) {
    switch (kind) {
        case 3:
            o.fMode = mdLine, o.fMode2 = md2Lines;
            break;
        case 4:
            o.fMode = mdLines, o.fMode2 = md2Lines;
            break;
        case 5:
            o.fMode = mdBlock, o.fMode2 = md2Close;
            break;
        case 6:
            o.fMode = mdPolygon, o.fMode2 = md2Close;
            break;
        case 7:
            o.fMode = mdCircle, o.fMode2 = md2Close;
            break;
        case 8:
            o.fMode = mdArcLine, o.fMode2 = md2ArcLine;
            break;
        default:
            break;  // groups (2) and unknown kinds stay open blocks
    }
}

// Alignment code of the file; other codes leave the alignment as it is.
void SetAlign(TTextAlign& a, uint8_t code) {
    // Tag 19 applies this separately to the horizontal and the vertical alignment.
    switch (code) {
        case 0:
            a = TTextAlign::Leading;
            break;
        case 1:
            a = TTextAlign::Trailing;
            break;
        case 2:
            a = TTextAlign::Center;
            break;
        default:
            break;
    }
}

// E.g. a stored width 0 becomes 1 and 5000000 becomes 1000000, so the painter's scale of control
// width / page width never divides by zero.
int32_t ClampPageSize(int32_t v) {
    return std::clamp<int32_t>(v, 1, static_cast<int32_t>(kMaxScreenCoord));
}

}  // namespace

TScreenReader::TScreenReader(TMemStream& sr, const TRenameMap& ren, const TPictureDecoder& decode)
    : fS(sr), fRen(ren), fDecode(decode) {}

// Declared noreturn, so a check that calls it needs no code after the call.
void TScreenReader::Fail() const {
    throw std::runtime_error("Screen file is damaged (byte " + std::to_string(fS.Position()) + ")");
}

// Compares against the bytes left before any read, so no read runs past the end of the buffer.
void TScreenReader::Need(size_t n) {
    if (n > fS.Remaining()) Fail();
}

// A negative length fails here instead of being cast to a huge size_t.
void TScreenReader::Skip(int32_t n) {
    if (n < 0) Fail();
    Need(static_cast<size_t>(n));
    fS.Skip(static_cast<size_t>(n));
}

uint8_t TScreenReader::ReadByte() {
    Need(1);
    return krv::ReadByte(fS);
}

int32_t TScreenReader::ReadInt() {
    Need(4);
    return krv::ReadInt32(fS);
}

double TScreenReader::ReadDouble() {
    Need(8);
    return krv::ReadDouble(fS);
}

// E.g. byte 20 gives 20. Byte 255 followed by an int32 300 gives 300, and fails if fewer than 300
// bytes remain. Lengths of 255 and above need this escape.
int32_t TScreenReader::ReadLen() {
    const uint8_t b = ReadByte();
    if (b != kEscapedLen) return b;
    const int32_t n = ReadInt();
    if (n < 0 || static_cast<size_t>(n) > fS.Remaining()) Fail();
    return n;
}

// A negative n fails before the cast to size_t.
std::string TScreenReader::ReadUStr(int32_t n) {
    if (n < 0) Fail();
    Need(static_cast<size_t>(n));
    return ReadWStr(fS, n);
}

std::string TScreenReader::ReadUStr() {
    return ReadUStr(ReadLen());
}

// Only a match of the whole text is renamed; a key inside a longer text is left as it is.
std::string TScreenReader::RenameTag(std::string s) const {
    const auto it = fRen.find(s);
    return it == fRen.end() ? s : it->second;
}

// Copies n bytes out of the stream and then advances past them. With no decoder set, the picture
// keeps its bytes, and its width and height stay as constructed.
TPicture TScreenReader::ReadPicture(int32_t n) {
    if (n < 0) Fail();
    Need(static_cast<size_t>(n));
    TPicture pic;
    pic.fData.assign(fS.Data() + fS.Position(), fS.Data() + fS.Position() + n);
    fS.Skip(static_cast<size_t>(n));
    // A decoder that returns an empty result rejects the picture, and the whole load fails with
    // this message rather than Fail's.
    if (fDecode) {
        const auto size = fDecode(pic.fData);
        if (!size) throw std::runtime_error("Picture format not supported");
        pic.fWidth = size->width;
        pic.fHeight = size->height;
    }
    return pic;
}

// Marks the object instead of throwing, so the object's remaining records are still read and the
// stream stays in step; ReadObjects drops the object later.
bool TScreenReader::GeometryOk(double v) {
    if (std::isfinite(v) && std::fabs(v) <= kMaxScreenCoord) return true;
    fBadGeometry = true;
    return false;
}

void TScreenReader::ReadPage(TScreenPage& page) {
    // Only version 1 is read. The header's length is a single byte, so the header is at most 255
    // bytes.
    if (ReadByte() != 1) throw std::runtime_error("ERROR");
    ReadUStr(ReadByte());  // header, not used
    for (;;) {
        // Each page record is a tag, a length and a body. Tags 1, 2 and 15 read their body by its
        // own layout, and unknown tags skip len bytes.
        const uint8_t tag = ReadByte();
        if (tag == kEndTag) return;
        const int32_t len = ReadLen();
        switch (tag) {
            case 1: {
                const int32_t w = ReadInt();
                const int32_t h = ReadInt();
                page.fPageWidth = ClampPageSize(w);
                page.fPageHeight = ClampPageSize(h);
                break;
            }
            case 2:
                page.fPageBackColor = FillColor(ReadInt());
                break;
            case 3:
                page.fPng = ReadPicture(len);
                break;
            // The object list runs to its own end tag; len does not bound it.
            case 7:
                ReadObjects(page);
                break;
            case 15:
                Skip(ReadByte());
                break;
            default:
                Skip(len);
                break;
        }
    }
}

void TScreenReader::ReadObjects(TScreenPage& page) {
    for (;;) {
        const uint8_t kind = ReadByte();
        if (kind == kEndTag) return;
        // The object enters the page before it is read, so a failure partway through leaves it in
        // the page unless its geometry is already bad.
        page.fItems.push_back(std::make_unique<TJDrawObject1>());
        TJDrawObject1& o = *page.fItems.back();
        SetModesOfKind(o, kind);
        // Reset for each object, so one object's bad value does not drop the next.
        fBadGeometry = false;
        try {
            ReadLen();  // length of the object, not used
            o.fName = ReadUStr();
            ReadObject(o);
        } catch (...) {
            if (!GeometryUsable(o)) page.fItems.pop_back();
            throw;
        }
        // Unusable geometry never reaches the painter: such an object is left out.
        if (!GeometryUsable(o)) page.fItems.pop_back();
    }
}

// fBadGeometry catches a value that was refused when read. The checks below catch values as they
// ended up: e.g. left -1e6 with width -1e6 flips to left -2e6 and fails here.
bool TScreenReader::GeometryUsable(const TJDrawObject1& o) const {
    if (fBadGeometry) return false;
    const auto ok = [](float v) { return std::isfinite(v) && std::fabs(v) <= kMaxScreenCoord; };
    if (!ok(o.fLeft) || !ok(o.fTop) || !ok(o.fWidth) || !ok(o.fHeight) || !ok(o.fAngle)) {
        return false;
    }
    return std::all_of(o.fPoints.begin(), o.fPoints.end(),
                       [&](const TPointF& p) { return ok(p.x) && ok(p.y); });
}

// Each record's length is read before its tag's body is handed to ReadObjectRecord.
void TScreenReader::ReadObject(TJDrawObject1& o) {
    for (;;) {
        const uint8_t tag = ReadByte();
        if (tag == kEndTag) return;
        ReadObjectRecord(o, tag, ReadLen());
    }
}

void TScreenReader::ReadObjectRecord(TJDrawObject1& o, uint8_t tag, int32_t len) {
    // Top-level records fill element 0 of each attribute list; the list records (26, 27, 29, 44)
    // append alternates after it.
    TLineAttrb& line = o.fLineAttrb[0];
    TBrushAttrb& brush = o.fBrushAttrb[0];
    TTextAttrb& text = o.fTextAttrb[0];
    TEventAttrb& ev = o.fEventAttrb;
    TFillAttrb& fill = o.fFillAttrb;
    switch (tag) {
        case 4: {
            // A bad angle marks the object and leaves fAngle as it was.
            const double a = ReadDouble();
            if (GeometryOk(a)) o.fAngle = static_cast<float>(a);
            break;
        }
        case 5:
            brush.fBkColor = FillColor(ReadInt());
            break;
        case 6:
            brush.fBkStyle = ReadInt();
            break;
        case 8: {
            // A count of 0 or less leaves fgrMem unset; otherwise fgrMem holds a list even if a
            // read fails partway.
            const int32_t n = ReadInt();
            if (n <= 0) break;
            o.fgrMem.emplace();
            // Each name takes at least one byte, so the reads end the loop on a lying count.
            for (int32_t i = 0; i < n; ++i) o.fgrMem->push_back(ReadUStr());
            break;
        }
        case 9:
            brush.fGradEnable = ReadInt();
            break;
        case 10:
            brush.fGradMode = ReadInt();
            break;
        case 11:
            brush.fGradColor1 = FillColor(ReadInt());
            break;
        case 12:
            brush.fGradColor2 = FillColor(ReadInt());
            break;
        case 13: {
            double box[4];
            for (double& v : box) v = ReadDouble();
            bool ok = true;
            // GeometryOk comes first so every value is checked. One bad value keeps the previous
            // box.
            for (double v : box) ok = GeometryOk(v) && ok;
            if (!ok) break;
            o.SetBox(static_cast<float>(box[0]), static_cast<float>(box[1]),
                     static_cast<float>(box[2]), static_cast<float>(box[3]));
            // Negative sizes are turned into the same box with positive ones.
            if (o.fWidth < 0) o.fLeft += o.fWidth, o.fWidth = -o.fWidth;
            // E.g. fLeft 10 with fWidth -4 becomes fLeft 6 with fWidth 4.
            if (o.fHeight < 0) o.fTop += o.fHeight, o.fHeight = -o.fHeight;
            break;
        }
        case 14:
            brush.fBmp = ReadPicture(len);
            break;
        case 15:
        case 16: {
            if (len < 0) Fail();
            // A tag 15 point is two doubles (16 bytes). A tag 16 point adds one byte (17 bytes),
            // which is read and ignored. E.g. len 34 with tag 16 gives n = 2.
            const int32_t size = tag == 15 ? 16 : 17;
            const int32_t n = len / size;
            // Checks the bytes of all n points at once, which also bounds the reserve below.
            Need(static_cast<size_t>(n) * static_cast<size_t>(size));
            std::vector<TPointF> points;
            points.reserve(static_cast<size_t>(n));  // bounded by the bytes that remain
            bool ok = true;
            for (int32_t i = 0; i < n; ++i) {
                const double x = ReadDouble();
                const double y = ReadDouble();
                if (tag == 16) ReadByte();
                ok = GeometryOk(x) && ok;
                ok = GeometryOk(y) && ok;
                // After the first bad value no further point is kept, and at the end the object's
                // previous point list stays.
                if (ok) points.push_back({static_cast<float>(x), static_cast<float>(y)});
            }
            if (ok) o.fPoints = std::move(points);
            break;
        }
        case 17:
            line.fLineColor = ColorNoneToAlpha(ReadInt());
            break;
        case 18:
            // Tag texts go through the rename map; the font name (46) does not.
            text.fTextR = RenameTag(ReadUStr(len));
            break;
        case 19: {
            const uint8_t h = ReadByte();
            const uint8_t v = ReadByte();
            SetAlign(o.fTextHAlign, h);
            SetAlign(o.fTextVAlign, v);
            break;
        }
        case 20:
            text.fTextColor = ColorNoneToAlpha(ReadInt());
            break;
        case 21:
            o.fTransparency = ReadInt();
            break;
        case 22:
            o.fTextSize = ReadInt();
            break;
        case 23:
            line.fLineWidth = ReadInt();
            break;
        case 25:
            line.fLineStyle = ReadInt();
            break;
        case 26:
            ReadLineList(o);
            break;
        case 27:
            ReadTextList(o);
            break;
        case 28:
            ReadTag28List();
            break;
        case 29:
            ReadBrushList(o);
            break;
        case 30:
            brush.fPicMode = ReadInt();
            break;
        case 34:
            line.fLineArrow1 = ReadInt();
            break;
        case 35:
            line.fLineArrow2 = ReadInt();
            break;
        case 36:
            // Only the value 1 shows the shadow.
            o.fShadow.Visible = ReadInt() == 1;
            break;
        case 37:
            o.fShadow.Color = FillColor(ReadInt());
            break;
        case 38:
            o.fShadow.HOffset = ReadInt();
            break;
        case 39:
            o.fShadow.VOffset = ReadInt();
            break;
        case 40:
            o.fShadow.fTransparency = ReadInt();
            break;
        case 43:
            brush.fBrushMode = ReadInt();
            break;
        case 44:
            ReadDispList(o);
            break;
        case 46:
            o.fTextFont = ReadUStr(len);
            break;
        case 51:
            brush.fBrColor = FillColor(ReadInt());
            break;
        case 52:
            brush.fBkColorEnable = ReadInt();
            break;
        case 53:
            fill.fEnable = ReadInt();
            break;
        case 54:
            fill.fExpValueR = RenameTag(ReadUStr(len));
            break;
        case 55:
            fill.fExpMaxR = RenameTag(ReadUStr(len));
            break;
        case 56:
            fill.fExpMinR = RenameTag(ReadUStr(len));
            break;
        case 57:
            fill.fDir = ReadInt();
            break;
        case 58:
            ev.fJumpEnableR = RenameTag(ReadUStr(len));
            break;
        case 59:
            ev.fJumpFileR = RenameTag(ReadUStr(len));
            break;
        case 60:
            ReadReplaceList(ev);
            break;
        case 64:
            ev.fWriteType = ReadInt();
            break;
        case 65:
            ev.fWriteExpR = RenameTag(ReadUStr(len));
            break;
        case 66:
            ev.fMaxR = RenameTag(ReadUStr(len));
            break;
        case 67:
            ev.fMinR = RenameTag(ReadUStr(len));
            break;
        case 70:
            ev.fDlgEnable = ReadInt() != 0;
            break;
        case 71:
            ev.fDlgTitleR = RenameTag(ReadUStr(len));
            break;
        case 72:
            ev.fDlgMsgR = RenameTag(ReadUStr(len));
            break;
        case 73:
            ev.fWriteEnable = ReadInt() != 0;
            break;
        case 74:
            ev.fWriteAssignR = RenameTag(ReadUStr(len));
            break;
        case 75:
            ev.fDlgTitleEnable = ReadInt() != 0;
            break;
        case 76:
            ev.fDlgMsgEnable = ReadInt() != 0;
            break;
        case 77:
            ev.fTitleR = RenameTag(ReadUStr(len));
            break;
        case 78:
            // E.g. 20 becomes 15 and -3 becomes 0.
            ev.fDigits = std::clamp(ReadInt(), 0, kMaxDigits);
            break;
        case 79:
            ev.fClose = ReadInt() != 0;
            break;
        case 80:
            ev.fAuth = ReadInt();
            break;
        default:
            // Unknown tags skip their stated length, so the stream stays in step.
            Skip(len);
            break;
    }
}

template <typename T, typename F>
void TScreenReader::ReadElements(std::vector<T>& list, bool enableOnlyByOne, F&& field) {
    // A count of 0 or less reads no elements.
    const int32_t n = ReadInt();
    // Every element ends with its own "!" byte, so a lying count runs out of bytes.
    for (int32_t i = 0; i < n; ++i) {
        T e{};
        bool enabled = false;
        for (;;) {
            const uint8_t sub = ReadByte();
            if (sub == kElementEnd) break;
            const int32_t len = ReadLen();
            // Sub-records 31 (enable) and 32 (condition expression) are shared by every list; all
            // other sub-records go to field.
            if (sub == 31) {
                const int32_t v = ReadInt();
                // Brush lists accept only 1 as enabled; the other lists accept any non-zero value.
                enabled = enableOnlyByOne ? v == 1 : v != 0;
            } else if (sub == 32) {
                e.fExpR = RenameTag(ReadUStr(len));
            } else if (!field(e, sub, len)) {
                Skip(len);
            }
        }
        // An element that is not enabled or has no condition is read but discarded.
        if (enabled && !e.fExpR.empty()) list.push_back(std::move(e));
    }
}

void TScreenReader::ReadLineList(TJDrawObject1& o) {
    ReadElements(o.fLineAttrb, false, [this](TLineAttrb& e, uint8_t sub, int32_t) {
        switch (sub) {
            case 17:
                e.fLineColor = ColorNoneToAlpha(ReadInt());
                return true;
            case 23:
                e.fLineWidth = ReadInt();
                return true;
            case 25:
                e.fLineStyle = ReadInt();
                return true;
            case 34:
                e.fLineArrow1 = ReadInt();
                return true;
            case 35:
                e.fLineArrow2 = ReadInt();
                return true;
            default:
                return false;
        }
    });
}

void TScreenReader::ReadBrushList(TJDrawObject1& o) {
    // A picture sub-record reads by its length and goes through the decoder like a top-level
    // picture.
    ReadElements(o.fBrushAttrb, true, [this](TBrushAttrb& e, uint8_t sub, int32_t len) {
        switch (sub) {
            case 5:
                e.fBkColor = FillColor(ReadInt());
                return true;
            case 6:
                e.fBkStyle = ReadInt();
                return true;
            case 9:
                e.fGradEnable = ReadInt();
                return true;
            case 10:
                e.fGradMode = ReadInt();
                return true;
            case 11:
                e.fGradColor1 = FillColor(ReadInt());
                return true;
            case 12:
                e.fGradColor2 = FillColor(ReadInt());
                return true;
            case 14:
                e.fBmp = ReadPicture(len);
                return true;
            case 30:
                e.fPicMode = ReadInt();
                return true;
            case 43:
                e.fBrushMode = ReadInt();
                return true;
            case 51:
                e.fBrColor = FillColor(ReadInt());
                return true;
            case 52:
                e.fBkColorEnable = ReadInt();
                return true;
            default:
                return false;
        }
    });
}

void TScreenReader::ReadTextList(TJDrawObject1& o) {
    ReadElements(o.fTextAttrb, false, [this](TTextAttrb& e, uint8_t sub, int32_t len) {
        switch (sub) {
            case 18:
                e.fTextR = RenameTag(ReadUStr(len));
                return true;
            case 20:
                e.fTextColor = ColorNoneToAlpha(ReadInt());
                return true;
            default:
                return false;
        }
    });
}

void TScreenReader::ReadDispList(TJDrawObject1& o) {
    // Only sub-record 45 carries a value; any other sub-record is skipped by ReadElements.
    ReadElements(o.fDispAttrb, false, [this](TDispAttrb& e, uint8_t sub, int32_t) {
        if (sub != 45) return false;
        e.fiDisp = ReadInt();
        return true;
    });
}

// Each entry is a length byte; when that byte is non-zero, that many text bytes and an int32
// follow, then four more bytes. All of it is read and discarded.
void TScreenReader::ReadTag28List() {
    const int32_t n = ReadInt();
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t k = ReadByte();
        if (k != 0) {
            ReadUStr(k);
            ReadInt();
        }
        Skip(4);
    }
}

// Pairs of a source tag ('=') and a destination tag ('>'). They do not pass through the rename
// map, and a pair missing either side is dropped.
void TScreenReader::ReadReplaceList(TEventAttrb& e) {
    const int32_t n = ReadInt();
    for (int32_t i = 0; i < n; ++i) {
        TReplaceTagAttrb pair;
        for (;;) {
            const uint8_t sub = ReadByte();
            if (sub == kElementEnd) break;
            const int32_t len = ReadLen();
            if (sub == '=') {
                pair.fSrcTag = ReadUStr(len);
            } else if (sub == '>') {
                pair.fDesTag = ReadUStr(len);
            } else {
                Skip(len);
            }
        }
        if (!pair.fSrcTag.empty() && !pair.fDesTag.empty())
            e.fReplaceTag.push_back(std::move(pair));
    }
}

void InternalLoadFromStream(TMemStream& sr, TScreenPage& page, const TRenameMap& ren,
                            const TPictureDecoder& decode) {
    // A runtime_error passes through unchanged, and other standard exceptions are rewrapped with
    // their message, so callers catch one type. Exceptions not derived from std::exception are not
    // caught here.
    try {
        TScreenReader(sr, ren, decode).ReadPage(page);
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::exception& e) {
        // A decoder's own failure (or an allocation) reaches the caller with its message.
        throw std::runtime_error(e.what());
    }
}

}  // namespace krv
