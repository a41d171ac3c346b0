/*
 * Turns a TScreenPage model into the bytes of a screen file for tests, and builds model objects
 * whose modes map back to a file kind. WriteScreen writes the version byte and header, a page-size
 * record, optional background and picture records, then one record that holds each object's bytes
 * from WriteObject, and finally an end byte. WriteObject emits geometry, member names, base
 * attributes, alternate lists, shadow, fill and event records through TRecords, which skips any
 * value equal to a new object's. It then wraps the records in a kind byte, a length and the name.
 * Every check goes through Require, so an invalid model throws std::invalid_argument and no bytes
 * are returned.
 */
#include "ScreenWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace krv {

namespace {

// kEnd closes a list of records (one object's records, the objects list, the file). kElementEnd
// closes each alternate or rename pair inside a list payload.
constexpr uint8_t kEnd = 0;
constexpr uint8_t kElementEnd = '!';

void Require(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

// The final return is only reached by a value outside the three enumerators.
uint8_t AlignCode(TTextAlign a) {
    switch (a) {
        case TTextAlign::Leading:
            return 0;
        case TTextAlign::Trailing:
            return 1;
        case TTextAlign::Center:
            return 2;
    }
    return 2;
}

// Records of one attribute or element: only values that differ from the defaults.
class TRecords {
public:
    // Holds a reference, so it must not outlive the buffer it writes to. WriteList makes a fresh
    // one over each element's payload.
    explicit TRecords(TScreenBytes& out) : fOut(out) {}

    // Record writes tag, payload length, payload. For example, v=3 with def=0 adds the tag, a
    // length of 4 and the int32 3, while v equal to def adds nothing.
    void Int(uint8_t tag, int32_t v, int32_t def) {
        if (v != def) fOut.Record(tag, TScreenBytes().Int32(v));
    }
    // Only true is written, as the int32 1; a false flag leaves no record at all.
    void Bool(uint8_t tag, bool v) {
        if (v) fOut.Record(tag, TScreenBytes().Int32(1));
    }
    // The default is compared before conversion, so FileFillColor (which throws on a non-opaque
    // colour) only sees values that will be written.
    void Fill(uint8_t tag, uint32_t v, uint32_t def) {
        if (v != def) fOut.Record(tag, TScreenBytes().Int32(FileFillColor(v)));
    }
    void Line(uint8_t tag, uint32_t v, uint32_t def) {
        if (v != def) fOut.Record(tag, TScreenBytes().Int32(FileLineColor(v)));
    }
    // The text has no length of its own; the record's payload length bounds it.
    void Text(uint8_t tag, const std::string& v) {
        if (!v.empty()) fOut.Record(tag, TScreenBytes().Text(v));
    }
    void Picture(uint8_t tag, const std::optional<TPicture>& v) {
        if (v) fOut.Record(tag, TScreenBytes().Raw(v->fData));
    }
    // Enabled flag and condition that keep an alternate.
    void Condition(const std::string& exp) {
        // Unlike the other writers this one is unconditional: every alternate gets an enabled flag
        // of 1 and its expression, and an empty expression throws.
        Require(!exp.empty(), "an alternate needs a condition");
        fOut.Record(31, TScreenBytes().Int32(1));
        fOut.Record(32, TScreenBytes().Text(exp));
    }

private:
    TScreenBytes& fOut;
};

// The defaults come from a default-constructed TLineAttrb, so changing those defaults changes
// which records appear.
void WriteLineBase(TRecords& r, const TLineAttrb& e) {
    const TLineAttrb d;
    r.Line(17, e.fLineColor, d.fLineColor);
    r.Int(23, e.fLineWidth, d.fLineWidth);
    r.Int(25, e.fLineStyle, d.fLineStyle);
    r.Int(34, e.fLineArrow1, d.fLineArrow1);
    r.Int(35, e.fLineArrow2, d.fLineArrow2);
}

void WriteBrushBase(TRecords& r, const TBrushAttrb& e) {
    const TBrushAttrb d;
    r.Fill(5, e.fBkColor, d.fBkColor);
    r.Int(6, e.fBkStyle, d.fBkStyle);
    r.Int(9, e.fGradEnable, d.fGradEnable);
    r.Int(10, e.fGradMode, d.fGradMode);
    r.Fill(11, e.fGradColor1, d.fGradColor1);
    r.Fill(12, e.fGradColor2, d.fGradColor2);
    r.Picture(14, e.fBmp);
    r.Int(30, e.fPicMode, d.fPicMode);
    r.Int(43, e.fBrushMode, d.fBrushMode);
    r.Fill(51, e.fBrColor, d.fBrColor);
    r.Int(52, e.fBkColorEnable, d.fBkColorEnable);
}

// The text colour is compared with 0, not with a default object.
void WriteTextBase(TRecords& r, const TTextAttrb& e) {
    r.Text(18, e.fTextR);
    r.Line(20, e.fTextColor, 0);
}

// An element list record: count, then each alternate's sub-records and "!".
template <typename T, typename F>
void WriteList(TScreenBytes& out, uint8_t tag, const std::vector<T>& list, F&& fields) {
    // Element 0 is the base, written through the base writers, so a list of 0 or 1 entries gives
    // no record. With 3 entries the count is 2, followed by elements 1 and 2, each ended by '!'.
    if (list.size() < 2) return;
    TScreenBytes payload;
    payload.Int32(static_cast<int32_t>(list.size() - 1));
    for (size_t i = 1; i < list.size(); ++i) {
        TRecords r(payload);
        r.Condition(list[i].fExpR);
        fields(r, list[i]);
        payload.Byte(kElementEnd);
    }
    out.Record(tag, payload);
}

// isfinite rejects NaN and both infinities before the magnitude test; 1e6 itself passes.
bool GeometryOk(float v) {
    return std::isfinite(v) && std::fabs(v) <= 1e6f;
}

void WriteGeometry(TScreenBytes& out, const TJDrawObject1& o) {
    for (float v : {o.fLeft, o.fTop, o.fWidth, o.fHeight, o.fAngle}) {
        Require(GeometryOk(v), "geometry out of range");
    }
    for (const TPointF& p : o.fPoints) Require(GeometryOk(p.x) && GeometryOk(p.y), "bad point");
    // Checked after the range loop, so NaN sizes are already rejected there.
    Require(o.fWidth >= 0 && o.fHeight >= 0, "negative size");

    if (o.fAngle != 0) out.Record(4, TScreenBytes().Double(o.fAngle));
    const bool block = o.fMode == mdBlock;
    const auto boxPoints = BoxPoints(o.fLeft, o.fTop, o.fWidth, o.fHeight);
    // An all-zero box is still written for a block whose points equal that box's points. The box
    // record then accounts for those points, and the points record below is skipped.
    const bool box = o.fLeft != 0 || o.fTop != 0 || o.fWidth != 0 || o.fHeight != 0 ||
                     (block && o.fPoints == boxPoints);
    if (box) {
        out.Record(
            13, TScreenBytes().Double(o.fLeft).Double(o.fTop).Double(o.fWidth).Double(o.fHeight));
    }
    // These are the points the box already implies: the box's points for a block with a box
    // record, and none otherwise. For example, a line with box (0,0,10,10) and points
    // {(0,0),(10,10)} compares against an empty list, so its points are written.
    const std::vector<TPointF> afterBox = block && box ? boxPoints : std::vector<TPointF>{};
    if (o.fPoints != afterBox) {
        TScreenBytes pts;
        for (const TPointF& p : o.fPoints) pts.Double(p.x).Double(p.y);
        out.Record(15, pts);
    }
}

// In WriteObject, r and out write to the same buffer, so records keep the order of the calls here.
void WriteEvent(TRecords& r, TScreenBytes& out, const TEventAttrb& e) {
    const TEventAttrb d;
    r.Text(58, e.fJumpEnableR);
    r.Text(59, e.fJumpFileR);
    if (!e.fReplaceTag.empty()) {
        TScreenBytes payload;
        // Rename payload: a count, then for each pair a '=' record with the source tag, a '>'
        // record with the destination tag, and '!'.
        payload.Int32(static_cast<int32_t>(e.fReplaceTag.size()));
        for (const auto& pair : e.fReplaceTag) {
            Require(!pair.fSrcTag.empty() && !pair.fDesTag.empty(), "rename pair needs both tags");
            payload.Record('=', TScreenBytes().Text(pair.fSrcTag));
            payload.Record('>', TScreenBytes().Text(pair.fDesTag));
            payload.Byte(kElementEnd);
        }
        out.Record(60, payload);
    }
    r.Int(64, e.fWriteType, d.fWriteType);
    r.Text(65, e.fWriteExpR);
    r.Text(66, e.fMaxR);
    r.Text(67, e.fMinR);
    r.Bool(70, e.fDlgEnable);
    r.Text(71, e.fDlgTitleR);
    r.Text(72, e.fDlgMsgR);
    r.Bool(73, e.fWriteEnable);
    r.Text(74, e.fWriteAssignR);
    r.Bool(75, e.fDlgTitleEnable);
    r.Bool(76, e.fDlgMsgEnable);
    r.Text(77, e.fTitleR);
    // The range is checked even when fDigits equals the default and no record is written.
    Require(e.fDigits >= 0 && e.fDigits <= 15, "digits out of range");
    r.Int(78, e.fDigits, d.fDigits);
    r.Bool(79, e.fClose);
    r.Int(80, e.fAuth, d.fAuth);
}

}  // namespace

// Drops alpha and swaps red and blue. For example, 0xFF112233 becomes 0x00332211; 0x80112233
// throws.
int32_t FileFillColor(uint32_t argb) {
    Require((argb >> 24) == 0xFF, "a fill colour must be opaque");
    return static_cast<int32_t>(((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF));
}

// Zero maps to the constant 0x1FFFFFFF; any other value must pass the fill colour's opacity check.
int32_t FileLineColor(uint32_t argb) {
    return argb == 0 ? 0x1FFFFFFF : FileFillColor(argb);
}

// The inverse of AddObject's mode settings: mdBlock gives okGroup with md2Lines and okBlock with
// md2Close. Any other pairing falls through to the throw.
TObjectKind FileKindOf(const TJDrawObject1& o) {
    switch (o.fMode) {
        case mdBlock:
            if (o.fMode2 == md2Lines) return okGroup;
            if (o.fMode2 == md2Close) return okBlock;
            break;
        case mdLine:
            if (o.fMode2 == md2Lines) return okLine;
            break;
        case mdLines:
            if (o.fMode2 == md2Lines) return okLines;
            break;
        case mdPolygon:
            if (o.fMode2 == md2Close) return okPolygon;
            break;
        case mdCircle:
            if (o.fMode2 == md2Close) return okCircle;
            break;
        case mdArcLine:
            if (o.fMode2 == md2ArcLine) return okArcLine;
            break;
    }
    throw std::invalid_argument("no object kind has these modes");
}

// Group and block keep the default fMode, and a group also keeps the default fMode2. The returned
// reference points to a heap object owned by the page, so later push_backs do not move it.
TJDrawObject1& AddObject(TScreenPage& page, TObjectKind kind, std::string name) {
    auto o = std::make_unique<TJDrawObject1>();
    o->fName = std::move(name);
    switch (kind) {
        case okGroup:
            break;
        case okLine:
            o->fMode = mdLine;
            break;
        case okLines:
            o->fMode = mdLines;
            break;
        case okBlock:
            o->fMode2 = md2Close;
            break;
        case okPolygon:
            o->fMode = mdPolygon, o->fMode2 = md2Close;
            break;
        case okCircle:
            o->fMode = mdCircle, o->fMode2 = md2Close;
            break;
        case okArcLine:
            o->fMode = mdArcLine, o->fMode2 = md2ArcLine;
            break;
    }
    page.fItems.push_back(std::move(o));
    return *page.fItems.back();
}

// Only members already on the page shape the box. Names not found stay in fgrMem, and several
// items sharing a member name all count. For example, A at (0,0,10,10) and B at (20,5,5,30) give
// right 25 and bottom 35, so the box is (0,0,25,35). With no match, no box is set.
TJDrawObject1& AddGroup(TScreenPage& page, std::string name, std::vector<std::string> members) {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (const auto& item : page.fItems) {
        if (std::find(members.begin(), members.end(), item->fName) == members.end()) continue;
        const float r = item->fLeft + item->fWidth, b = item->fTop + item->fHeight;
        // The first match takes its values outright, so the zero start cannot pull the box towards
        // the origin.
        left = any ? std::min(left, item->fLeft) : item->fLeft;
        top = any ? std::min(top, item->fTop) : item->fTop;
        right = any ? std::max(right, r) : r;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
    }
    // The group is appended only after the scan, so it never counts towards its own box.
    TJDrawObject1& g = AddObject(page, okGroup, std::move(name));
    g.fgrMem = std::move(members);
    if (any) g.SetBox(left, top, right - left, bottom - top);
    return g;
}

TScreenBytes WriteObject(const TJDrawObject1& o) {
    const TJDrawObject1 d;
    TScreenBytes rec;
    TRecords r(rec);
    WriteGeometry(rec, o);
    // An absent list writes nothing, but a present, empty one throws.
    if (o.fgrMem) {
        Require(!o.fgrMem->empty(), "a member list needs members");
        TScreenBytes names;
        names.Int32(static_cast<int32_t>(o.fgrMem->size()));
        for (const auto& m : *o.fgrMem) names.NamedText(m);
        rec.Record(8, names);
    }
    // The base attributes are element 0 of each list; at() throws std::out_of_range if a list is
    // empty.
    WriteLineBase(r, o.fLineAttrb.at(0));
    WriteBrushBase(r, o.fBrushAttrb.at(0));
    WriteTextBase(r, o.fTextAttrb.at(0));
    // The two alignments are written as a pair whenever either one differs.
    if (o.fTextHAlign != d.fTextHAlign || o.fTextVAlign != d.fTextVAlign) {
        rec.Record(19,
                   TScreenBytes().Byte(AlignCode(o.fTextHAlign)).Byte(AlignCode(o.fTextVAlign)));
    }
    r.Int(21, o.fTransparency, d.fTransparency);
    r.Int(22, o.fTextSize, d.fTextSize);
    WriteList(rec, 26, o.fLineAttrb, WriteLineBase);
    WriteList(rec, 27, o.fTextAttrb, WriteTextBase);
    WriteList(rec, 29, o.fBrushAttrb, WriteBrushBase);
    WriteList(rec, 44, o.fDispAttrb,
              [](TRecords& er, const TDispAttrb& e) { er.Int(45, e.fiDisp, 0); });
    if (o.fShadow.Visible) r.Int(36, 1, 0);
    r.Fill(37, o.fShadow.Color, 0);
    r.Int(38, o.fShadow.HOffset, 0);
    r.Int(39, o.fShadow.VOffset, 0);
    r.Int(40, o.fShadow.fTransparency, 0);
    if (!o.fTextFont.empty()) rec.Record(46, TScreenBytes().Text(o.fTextFont));
    const TFillAttrb& f = o.fFillAttrb;
    r.Int(53, f.fEnable, 0);
    r.Text(54, f.fExpValueR);
    r.Text(55, f.fExpMaxR);
    r.Text(56, f.fExpMinR);
    r.Int(57, f.fDir, 0);
    WriteEvent(r, rec, o.fEventAttrb);
    rec.Byte(kEnd);

    // The outer length covers the name and the records together.
    TScreenBytes body;
    body.NamedText(o.fName).Append(rec);
    TScreenBytes out;
    // FileKindOf may still throw here, after all records are built. Len takes one byte for sizes
    // below 255, otherwise 255 and an int32.
    out.Byte(FileKindOf(o)).Len(body.Size()).Append(body);
    return out;
}

std::vector<uint8_t> WriteScreen(const TScreenPage& page, std::string_view header) {
    TScreenBytes file;
    file.FileStart(1, header);
    // Both sides must lie in 1..1000000; the page size record is always written.
    const auto pageSizeOk = [](int32_t v) { return v >= 1 && v <= 1000000; };
    Require(pageSizeOk(page.fPageWidth) && pageSizeOk(page.fPageHeight), "page size out of range");
    file.Record(1, TScreenBytes().Int32(page.fPageWidth).Int32(page.fPageHeight));
    // A zero background gives no record, and any other value must be opaque.
    if (page.fPageBackColor != 0) {
        file.Record(2, TScreenBytes().Int32(FileFillColor(page.fPageBackColor)));
    }
    if (page.fPng) file.Record(3, TScreenBytes().Raw(page.fPng->fData));
    // The objects record appears only when the page has items: their bytes are concatenated and
    // closed by kEnd.
    if (!page.fItems.empty()) {
        TScreenBytes objects;
        for (const auto& o : page.fItems) objects.Append(WriteObject(*o));
        objects.Byte(kEnd);
        file.Record(7, objects);
    }
    file.Byte(kEnd);
    return file.Data();
}

// The state is checked after close, so a failed open, write or close all end in
// std::runtime_error.
void SaveScreen(const TScreenPage& page, const std::filesystem::path& file) {
    const std::vector<uint8_t> bytes = WriteScreen(page);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace krv
