/*
 * Keeps paint results per drawing object: brush bitmaps, layers and text blocks. It also keeps
 * decoded pictures by their data address and hatch tiles by style and colour. On each paint the
 * caller rebuilds a key from the object's current state, and an entry is rebuilt only when that
 * key differs from the stored one. EndPaint counts paints and, when the bytes held by brush
 * bitmaps and layers exceed the budget, evicts the least recently used of them until half the
 * budget remains.
 */
#include "PaintCache.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <vector>

#include "LevelFill.h"
#include "PaintRules.h"
#include "QtPictureDecoder.h"

namespace krv {

namespace {

size_t BytesOf(const QImage& img) {
    return static_cast<size_t>(img.sizeInBytes());
}

// FNV-1a over the bits of the points.
uint64_t HashPoints(const std::vector<TPointF>& points) {
    // These are the standard 64-bit FNV-1a offset basis and prime. Hashing each float's bit
    // pattern means 0 and -0 hash differently.
    uint64_t h = 1469598103934665603ull;
    for (TPointF p : points) {
        for (float v : {p.x, p.y}) {
            h ^= std::bit_cast<uint32_t>(v);
            h *= 1099511628211ull;
        }
    }
    return h;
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
    // A picture is identified by its data address and size, not by its bytes.
    if (b.fBmp) {
        k.picData = b.fBmp->fData.data();
        k.picSize = b.fBmp->fData.size();
    }
    k.p = Opacity(o);
    k.boxW = o.fWidth;
    k.boxH = o.fHeight;
    // The level fields are filled in only when the level fill is on. Otherwise they keep their
    // defaults, so unused fill values never force a rebuild.
    k.levelOn = LevelFillOn(o);
    if (k.levelOn) {
        k.levelDir = o.fFillAttrb.fDir;
        k.levelRatio = LevelRatio(o.fFillAttrb.fVal);
    }
    k.window = win;
    return k;
}

TLayerKey LayerKeyOf(const TJDrawObject1& o, const QTransform& toDevice, const QRect& device) {
    TLayerKey k;
    // A layer's brush key carries an empty window.
    k.brush = BrushKeyOf(o, {});
    const TLineAttrb& line = ActiveLine(o);
    k.lineColor = line.fLineColor;
    k.lineWidth = line.fLineWidth;
    k.lineStyle = line.fLineStyle;
    k.shadow = o.fShadow;
    k.mode = o.fMode;
    k.left = o.fLeft;
    k.top = o.fTop;
    k.width = o.fWidth;
    k.height = o.fHeight;
    k.pointCount = o.fPoints.size();
    k.pointHash = HashPoints(o.fPoints);
    // The transform and device rectangle are part of the key, so a zoom or a resize rebuilds the
    // layer.
    k.m11 = toDevice.m11();
    k.m12 = toDevice.m12();
    k.m21 = toDevice.m21();
    k.m22 = toDevice.m22();
    k.dx = toDevice.dx();
    k.dy = toDevice.dy();
    k.device = device;
    return k;
}

const QImage& TPaintCache::Picture(const TPicture& pic) {
    TPictureEntry& e = fPictures[pic.fData.data()];
    // An entry is decoded again when the same address is seen with a different size.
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
    // Hatch tiles are never evicted by EndPaint; only Clear drops them.
    if (it == fHatches.end()) it = fHatches.emplace(key, MakeHatchTile(style, argb)).first;
    return it->second;
}

template <typename K>
const QImage& TPaintCache::Kept(std::unordered_map<const TJDrawObject1*, TImageEntry<K>>& map,
                                const TJDrawObject1& o, K key, const std::function<QImage()>& make,
                                size_t& builds) {
    // Looking up the entry creates it on the first use. The paint stamp is updated on a hit too,
    // so the eviction order follows use, not build time.
    TImageEntry<K>& e = map[&o];
    e.lastUse = fPaintCount;
    if (e.image.isNull() || !(e.key == key)) {
        // The old image's bytes leave the running total before it is replaced; a null image counts
        // as 0.
        fImageBytes -= BytesOf(e.image);
        e.key = std::move(key);
        // This entry's old image is dropped before make runs, so the entry does not hold both
        // images while the new one is built.
        e.image = QImage();
        e.image = make();
        fImageBytes += BytesOf(e.image);
        ++builds;
    }
    return e.image;
}

const QImage& TPaintCache::BrushBitmap(const TJDrawObject1& o, const TBrushWindow& win) {
    return Kept(
        fBrushes, o, BrushKeyOf(o, win), [&] { return MakeBrushBitmap(o, win, *this); },
        fBrushBuilds);
}

const QImage& TPaintCache::Layer(const TJDrawObject1& o, const TLayerKey& key,
                                 const std::function<QImage()>& make) {
    return Kept(fLayers, o, key, make, fLayerBuilds);
}

const TTextBlock& TPaintCache::TextBlock(const TJDrawObject1& o, const TTextKey& key) {
    // Text blocks are not counted in the byte budget and are not evicted by EndPaint.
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
    // For example, with a budget of 100 MB and 130 MB held, the oldest entries are evicted until
    // at most 50 MB remain.
    if (fImageBytes <= fImageBudget) return;
    // Least recently used first, brush bitmaps and layers alike.
    std::vector<std::tuple<uint64_t, bool, const TJDrawObject1*>> byAge;
    byAge.reserve(fBrushes.size() + fLayers.size());
    for (const auto& [o, e] : fBrushes) byAge.emplace_back(e.lastUse, false, o);
    for (const auto& [o, e] : fLayers) byAge.emplace_back(e.lastUse, true, o);
    // Tuples sort by last use first; on a tie, brush bitmaps (false) come before layers.
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [use, layer, o] : byAge) {
        if (fImageBytes <= fImageBudget / 2) break;
        if (layer) {
            const auto it = fLayers.find(o);
            fImageBytes -= BytesOf(it->second.image);
            fLayers.erase(it);
        } else {
            const auto it = fBrushes.find(o);
            fImageBytes -= BytesOf(it->second.image);
            fBrushes.erase(it);
        }
    }
}

// The paint count and the build counters are not reset.
void TPaintCache::Clear() {
    fPictures.clear();
    fHatches.clear();
    fBrushes.clear();
    fLayers.clear();
    fTexts.clear();
    fImageBytes = 0;
}

}  // namespace krv
