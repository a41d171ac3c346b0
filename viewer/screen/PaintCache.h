#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "BrushBitmap.h"
#include "DrawObject.h"
#include "ObjectText.h"
#include "Picture.h"

namespace krv {

// What the brush bitmap of an object depends on; equal keys give equal bitmaps.
struct TBrushKey {
    uint32_t bkColor = 0, brColor = 0, grad1 = 0, grad2 = 0;
    int32_t bkEnable = 0, bkStyle = 0, gradEnable = 0, gradMode = 0, picMode = 0;
    const void* picData = nullptr;
    size_t picSize = 0;
    float p = 0;
    float boxW = 0, boxH = 0;
    bool levelOn = false;
    int32_t levelDir = 0;
    std::optional<float> levelRatio;
    TBrushWindow window;
    bool operator==(const TBrushKey&) const = default;
};
TBrushKey BrushKeyOf(const TJDrawObject1& o, const TBrushWindow& win);

// What the painter keeps between paints: decoded pictures, hatch tiles, each object's brush
// bitmap and text layout. Entries are keyed by object and checked against what they depend
// on, so a refresh that changes an attribute only rebuilds that object's entry. Objects and
// pictures are known by address: Clear whenever the page's objects are replaced.
class TPaintCache {
public:
    // The decoded picture (a null image when it cannot be decoded).
    const QImage& Picture(const TPicture& pic);
    const QImage& HatchTile(int32_t style, uint32_t argb);
    // The object's brush bitmap for a window of its grid, made when not kept.
    const QImage& BrushBitmap(const TJDrawObject1& o, const TBrushWindow& win);
    // The object's text block, laid out when not kept.
    const TTextBlock& TextBlock(const TJDrawObject1& o, const TTextKey& key);

    // Ends a paint: drops the least recently used brush bitmaps beyond the byte budget.
    void EndPaint();
    void Clear();

    size_t BrushBytes() const { return fBrushBytes; }
    size_t BrushBuilds() const { return fBrushBuilds; }
    size_t TextBuilds() const { return fTextBuilds; }

    // Bytes of brush bitmaps kept across paints.
    size_t fBrushBudget = 128u * 1024 * 1024;

private:
    struct TBrushEntry {
        TBrushKey key;
        QImage image;
        uint64_t lastUse = 0;
    };
    struct TTextEntry {
        TTextKey key;
        std::unique_ptr<TTextBlock> block;
    };
    struct TPictureEntry {
        bool decoded = false;
        size_t size = 0;
        QImage image;
    };

    std::unordered_map<const void*, TPictureEntry> fPictures;
    std::map<std::pair<int32_t, uint32_t>, QImage> fHatches;
    std::unordered_map<const TJDrawObject1*, TBrushEntry> fBrushes;
    std::unordered_map<const TJDrawObject1*, TTextEntry> fTexts;
    uint64_t fPaintCount = 1;
    size_t fBrushBytes = 0;
    size_t fBrushBuilds = 0;
    size_t fTextBuilds = 0;
};

}  // namespace krv
