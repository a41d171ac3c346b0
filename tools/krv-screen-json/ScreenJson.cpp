/*
 * Turns a loaded screen page into one JSON document: an optional error, the page's size, colour
 * and picture, one entry per drawing object with all its attributes, and the registration lists.
 * Everything passes through one TJsonWriter in call order, so the order of keys in the text
 * follows the order of the calls below. Objects name their group by its position in the page's
 * item list, through a pointer-to-index map built first. Pictures appear only as byte count,
 * guessed format and size.
 */
#include "ScreenJson.h"

#include <map>

#include "JsonWriter.h"
#include "Registrations.h"

namespace krv {

namespace {

// Values outside the listed ones give "?"; Mode2Name and AlignName do the same.
const char* ModeName(TDrawMode m) {
    switch (m) {
        case mdBlock:
            return "mdBlock";
        case mdLine:
            return "mdLine";
        case mdPolygon:
            return "mdPolygon";
        case mdLines:
            return "mdLines";
        case mdCircle:
            return "mdCircle";
        case mdArcLine:
            return "mdArcLine";
    }
    return "?";
}

const char* Mode2Name(TDrawMode2 m) {
    switch (m) {
        case md2Lines:
            return "md2Lines";
        case md2Close:
            return "md2Close";
        case md2ArcLine:
            return "md2ArcLine";
    }
    return "?";
}

const char* AlignName(TTextAlign a) {
    switch (a) {
        case TTextAlign::Center:
            return "Center";
        case TTextAlign::Leading:
            return "Leading";
        case TTextAlign::Trailing:
            return "Trailing";
    }
    return "?";
}

// Guess of the picture's format from its first bytes (the tool decodes nothing).
const char* PictureFormat(const TPicture& p) {
    // Tests the signatures in turn and the first match wins; data shorter than a signature never
    // matches it.
    const auto& d = p.fData;
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        return d.size() >= magic.size() && std::equal(magic.begin(), magic.end(), d.begin());
    };
    if (starts({0x89, 'P', 'N', 'G'})) return "png";
    if (starts({0xFF, 0xD8, 0xFF})) return "jpeg";
    if (starts({'B', 'M'})) return "bmp";
    if (starts({'G', 'I', 'F', '8'})) return "gif";
    return "unknown";
}

void Picture(TJsonWriter& j, const std::optional<TPicture>& p) {
    // An absent picture writes null, so the key that the caller has already written still gets a
    // value.
    if (!p) {
        j.Null();
        return;
    }
    j.BeginObject();
    j.Key("bytes").Int(static_cast<int64_t>(p->fData.size()));
    j.Key("format").String(PictureFormat(*p));
    j.Key("width").Int(p->fWidth);
    j.Key("height").Int(p->fHeight);
    j.EndObject();
}

// The condition of an element; the base element (index 0) has none.
void Condition(TJsonWriter& j, size_t index, const std::string& exp) {
    if (index > 0) j.Key("condition").String(exp);
}

void Lines(TJsonWriter& j, const TJDrawObject1& o) {
    // Array position equals attribute index, so the base element at 0 is the one without a
    // condition key.
    j.Key("line").BeginArray();
    for (size_t i = 0; i < o.fLineAttrb.size(); ++i) {
        const TLineAttrb& e = o.fLineAttrb[i];
        j.BeginObject();
        Condition(j, i, e.fExpR);
        j.Key("color").Color(e.fLineColor);
        j.Key("width").Int(e.fLineWidth);
        j.Key("style").Int(e.fLineStyle);
        j.Key("arrow1").Int(e.fLineArrow1);
        j.Key("arrow2").Int(e.fLineArrow2);
        j.EndObject();
    }
    j.EndArray();
}

void Brushes(TJsonWriter& j, const TJDrawObject1& o) {
    j.Key("brush").BeginArray();
    for (size_t i = 0; i < o.fBrushAttrb.size(); ++i) {
        const TBrushAttrb& e = o.fBrushAttrb[i];
        j.BeginObject();
        Condition(j, i, e.fExpR);
        j.Key("bkColor").Color(e.fBkColor);
        j.Key("brColor").Color(e.fBrColor);
        j.Key("bkColorEnable").Int(e.fBkColorEnable);
        j.Key("bkStyle").Int(e.fBkStyle);
        j.Key("gradEnable").Int(e.fGradEnable);
        j.Key("gradMode").Int(e.fGradMode);
        j.Key("gradColor1").Color(e.fGradColor1);
        j.Key("gradColor2").Color(e.fGradColor2);
        j.Key("picMode").Int(e.fPicMode);
        // The key is written here because Picture writes only the value.
        j.Key("picture");
        Picture(j, e.fBmp);
        j.Key("brushMode").Int(e.fBrushMode);
        j.EndObject();
    }
    j.EndArray();
}

void Texts(TJsonWriter& j, const TJDrawObject1& o) {
    j.Key("text").BeginArray();
    for (size_t i = 0; i < o.fTextAttrb.size(); ++i) {
        const TTextAttrb& e = o.fTextAttrb[i];
        j.BeginObject();
        Condition(j, i, e.fExpR);
        j.Key("text").String(e.fTextR);
        j.Key("color").Color(e.fTextColor);
        j.EndObject();
    }
    j.EndArray();
}

void Displays(TJsonWriter& j, const TJDrawObject1& o) {
    j.Key("display").BeginArray();
    for (size_t i = 0; i < o.fDispAttrb.size(); ++i) {
        j.BeginObject();
        Condition(j, i, o.fDispAttrb[i].fExpR);
        j.Key("disp").Int(o.fDispAttrb[i].fiDisp);
        j.EndObject();
    }
    j.EndArray();
}

void Fill(TJsonWriter& j, const TFillAttrb& f) {
    j.Key("fill").BeginObject();
    j.Key("enable").Int(f.fEnable);
    j.Key("value").String(f.fExpValueR);
    j.Key("max").String(f.fExpMaxR);
    j.Key("min").String(f.fExpMinR);
    j.Key("dir").Int(f.fDir);
    j.EndObject();
}

void Event(TJsonWriter& j, const TEventAttrb& e) {
    j.Key("event").BeginObject();
    j.Key("auth").Int(e.fAuth);
    j.Key("jumpEnable").String(e.fJumpEnableR);
    j.Key("jumpFile").String(e.fJumpFileR);
    j.Key("replaceTags").BeginArray();
    for (const auto& pair : e.fReplaceTag) {
        // Each replacement pair becomes a two-string array on one line, as in ["src", "des"].
        j.BeginInlineArray().String(pair.fSrcTag).String(pair.fDesTag).EndArray();
    }
    j.EndArray();
    j.Key("writeEnable").Bool(e.fWriteEnable);
    j.Key("writeType").Int(e.fWriteType);
    j.Key("writeAssign").String(e.fWriteAssignR);
    j.Key("writeExp").String(e.fWriteExpR);
    j.Key("dlgEnable").Bool(e.fDlgEnable);
    j.Key("dlgTitleEnable").Bool(e.fDlgTitleEnable);
    j.Key("dlgMsgEnable").Bool(e.fDlgMsgEnable);
    j.Key("dlgTitle").String(e.fDlgTitleR);
    j.Key("dlgMsg").String(e.fDlgMsgR);
    j.Key("title").String(e.fTitleR);
    j.Key("min").String(e.fMinR);
    j.Key("max").String(e.fMaxR);
    j.Key("digits").Int(e.fDigits);
    j.Key("close").Bool(e.fClose);
    j.EndObject();
}

void Object(TJsonWriter& j, const TJDrawObject1& o, size_t index,
            const std::map<const TJDrawObject1*, size_t>& indexOf) {
    j.BeginObject();
    j.Key("index").Int(static_cast<int64_t>(index));
    j.Key("name").String(o.fName);
    j.Key("mode").String(ModeName(o.fMode));
    j.Key("mode2").String(Mode2Name(o.fMode2));
    // Left, top, width and height on one line.
    j.Key("box").BeginInlineArray().Float(o.fLeft).Float(o.fTop).Float(o.fWidth).Float(o.fHeight);
    j.EndArray();
    j.Key("angle").Float(o.fAngle);
    j.Key("points").BeginArray();
    for (const TPointF& p : o.fPoints) j.BeginInlineArray().Float(p.x).Float(p.y).EndArray();
    j.EndArray();
    // Without a member list the key is left out entirely.
    if (o.fgrMem) {
        j.Key("members").BeginInlineArray();
        for (const auto& m : *o.fgrMem) j.String(m);
        j.EndArray();
    }
    j.Key("group");
    // A group pointer that is not one of the page's items, null included, gives null.
    const auto g = indexOf.find(o.fgroup);
    if (g == indexOf.end()) {
        j.Null();
    } else {
        j.Int(static_cast<int64_t>(g->second));
    }
    j.Key("textHAlign").String(AlignName(o.fTextHAlign));
    j.Key("textVAlign").String(AlignName(o.fTextVAlign));
    j.Key("textSize").Int(o.fTextSize);
    j.Key("textFont").String(o.fTextFont);
    j.Key("transparency").Int(o.fTransparency);
    j.Key("shadow").BeginObject();
    j.Key("visible").Bool(o.fShadow.Visible);
    j.Key("hOffset").Int(o.fShadow.HOffset);
    j.Key("vOffset").Int(o.fShadow.VOffset);
    j.Key("color").Color(o.fShadow.Color);
    j.Key("transparency").Int(o.fShadow.fTransparency);
    j.EndObject();
    Lines(j, o);
    Brushes(j, o);
    Texts(j, o);
    Displays(j, o);
    Fill(j, o.fFillAttrb);
    Event(j, o.fEventAttrb);
    j.EndObject();
}

// Expressions and tags come in separate arrays, each in registration order; only expressions get
// an index.
void Registrations(TJsonWriter& j, const TScreenPage& page) {
    // Identical expression texts share one index, as the client numbers them.
    std::map<std::string, size_t> expIndex;
    const auto regs = RegistrationsOf(page);
    j.Key("expressions").BeginArray();
    for (const auto& r : regs) {
        if (r.tag) continue;
        // emplace adds a text only when it is new, taking the map's current size, so "a", "b", "a"
        // get 0, 1, 0 while the repeat is still listed.
        const auto [it, added] = expIndex.emplace(r.text, expIndex.size());
        j.BeginObject();
        j.Key("index").Int(static_cast<int64_t>(it->second));
        j.Key("object").Int(static_cast<int64_t>(r.object));
        j.Key("use").String(r.use);
        j.Key("text").String(r.text);
        j.EndObject();
    }
    j.EndArray();
    j.Key("tags").BeginArray();
    for (const auto& r : regs) {
        if (!r.tag) continue;
        j.BeginObject();
        j.Key("object").Int(static_cast<int64_t>(r.object));
        j.Key("use").String(r.use);
        j.Key("text").String(r.text);
        j.EndObject();
    }
    j.EndArray();
}

}  // namespace

std::string ScreenJson(const TScreenPage& page, const std::string& error) {
    std::map<const TJDrawObject1*, size_t> indexOf;
    // Filled before writing so that an object can name a group that comes later in the list.
    for (size_t i = 0; i < page.fItems.size(); ++i) indexOf[page.fItems[i].get()] = i;

    TJsonWriter j;
    j.BeginObject();
    // The error comes first and only when there is one; the page follows either way.
    if (!error.empty()) j.Key("error").String(error);
    j.Key("page").BeginObject();
    j.Key("width").Int(page.fPageWidth);
    j.Key("height").Int(page.fPageHeight);
    j.Key("backColor").Color(page.fPageBackColor);
    j.Key("picture");
    Picture(j, page.fPng);
    j.EndObject();
    j.Key("objects").BeginArray();
    for (size_t i = 0; i < page.fItems.size(); ++i) Object(j, *page.fItems[i], i, indexOf);
    j.EndArray();
    Registrations(j, page);
    j.EndObject();
    // The document ends with a line break.
    return j.Text() + "\n";
}

}  // namespace krv
