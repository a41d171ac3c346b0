#include "PaintCache.h"

#include <algorithm>
#include <vector>

#include "LevelFill.h"
#include "PaintRules.h"
#include "QtPictureDecoder.h"

namespace krv {

namespace {

size_t ImageBytes(const QImage& img) {
    return static_cast<size_t>(img.sizeInBytes());
}

}  // namespace

TBrushKey BrushKeyOf(const TJDrawObject1& o, const TBrushWindow& win) {
    const TBrushAttrb& b = ActiveBrush(o);
    TBrushKey k;
    k.bkColor = b.fBkColor;
    k.brColor = b.fBrColor;
    k.grad1 = b.fGradColor1;
    k.grad2 = b.fGradColor2;
    k.bkEnable = b.fBkColorEnable;
    k.bkStyle = b.fBkStyle;
    k.gradEnable = b.fGradEnable;
    k.gradMode = b.fGradMode;
    k.picMode = b.fPicMode;
    if (b.fBmp) {
        k.picData = b.fBmp->fData.data();
        k.picSize = b.fBmp->fData.size();
    }
    k.p = Opacity(o);
    k.boxW = o.fWidth;
    k.boxH = o.fHeight;
    k.levelOn = LevelFillOn(o);
    if (k.levelOn) {
        k.levelDir = o.fFillAttrb.fDir;
        k.levelRatio = LevelRatio(o.fFillAttrb.fVal);
    }
    k.window = win;
    return k;
}

const QImage& TPaintCache::Picture(const TPicture& pic) {
    TPictureEntry& e = fPictures[pic.fData.data()];
    if (!e.decoded || e.size != pic.fData.size()) {
        e.decoded = true;
        e.size = pic.fData.size();
        e.image = DecodePicture(pic);
    }
    return e.image;
}

const QImage& TPaintCache::HatchTile(int32_t style, uint32_t argb) {
    const auto key = std::make_pair(style, argb);
    auto it = fHatches.find(key);
    if (it == fHatches.end()) it = fHatches.emplace(key, MakeHatchTile(style, argb)).first;
    return it->second;
}

const QImage& TPaintCache::BrushBitmap(const TJDrawObject1& o, const TBrushWindow& win) {
    TBrushKey key = BrushKeyOf(o, win);
    TBrushEntry& e = fBrushes[&o];
    e.lastUse = fPaintCount;
    if (e.image.isNull() || !(e.key == key)) {
        fBrushBytes -= ImageBytes(e.image);
        e.key = std::move(key);
        e.image = MakeBrushBitmap(o, win, *this);
        fBrushBytes += ImageBytes(e.image);
        ++fBrushBuilds;
    }
    return e.image;
}

const TTextBlock& TPaintCache::TextBlock(const TJDrawObject1& o, const TTextKey& key) {
    TTextEntry& e = fTexts[&o];
    if (!e.block || !(e.key == key)) {
        e.key = key;
        e.block = LayoutText(key);
        ++fTextBuilds;
    }
    return *e.block;
}

void TPaintCache::EndPaint() {
    ++fPaintCount;
    if (fBrushBytes <= fBrushBudget) return;
    std::vector<std::pair<uint64_t, const TJDrawObject1*>> byAge;
    byAge.reserve(fBrushes.size());
    for (const auto& [o, e] : fBrushes) byAge.emplace_back(e.lastUse, o);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [use, o] : byAge) {
        if (fBrushBytes <= fBrushBudget / 2) break;
        const auto it = fBrushes.find(o);
        fBrushBytes -= ImageBytes(it->second.image);
        fBrushes.erase(it);
    }
}

void TPaintCache::Clear() {
    fPictures.clear();
    fHatches.clear();
    fBrushes.clear();
    fTexts.clear();
    fBrushBytes = 0;
}

}  // namespace krv
