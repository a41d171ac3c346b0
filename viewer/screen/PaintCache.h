#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>
#include <cstdint>
#include <functional>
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

// What the drawing of a closed object of the full route (shadow, fill, outline) depends on,
// and the device pixels it is drawn for: the transformation from page units to device
// pixels and the rectangle of device pixels it covers.
struct TLayerKey {
    TBrushKey brush;
    uint32_t lineColor = 0;
    int32_t lineWidth = 0, lineStyle = 0;
    TShadow shadow;
    uint8_t mode = 0;
    float left = 0, top = 0, width = 0, height = 0;
    size_t pointCount = 0;
    uint64_t pointHash = 0;
    double m11 = 0, m12 = 0, m21 = 0, m22 = 0, dx = 0, dy = 0;
    QRect device;
    bool operator==(const TLayerKey&) const = default;
};
TLayerKey LayerKeyOf(const TJDrawObject1& o, const QTransform& toDevice, const QRect& device);

// What the painter keeps between paints: decoded pictures, hatch tiles, each object's brush
// bitmap, text layout and, for closed objects of the full route, its finished drawing in
// device pixels (so that a repaint at the same zoom is one copy). Entries are keyed by object and
// checked against what they depend on, so a refresh that changes an attribute only rebuilds that
// object's entry. Objects and pictures are known by address: Clear whenever the page's objects are
// replaced.
class TPaintCache {
public:
    // The decoded picture (a null image when it cannot be decoded).
    const QImage& Picture(const TPicture& pic);
    const QImage& HatchTile(int32_t style, uint32_t argb);
    // The object's brush bitmap for a window of its grid, made when not kept.
    const QImage& BrushBitmap(const TJDrawObject1& o, const TBrushWindow& win);
    // The object's text block, laid out when not kept.
    const TTextBlock& TextBlock(const TJDrawObject1& o, const TTextKey& key);
    // The object's drawing in device pixels, made by make when not kept.
    const QImage& Layer(const TJDrawObject1& o, const TLayerKey& key,
                        const std::function<QImage()>& make);

    // Ends a paint: drops the least recently used images beyond the byte budget.
    void EndPaint();
    void Clear();

    // Bytes of the brush bitmaps and layers kept.
    size_t ImageBytes() const { return fImageBytes; }
    size_t BrushBuilds() const { return fBrushBuilds; }
    size_t LayerBuilds() const { return fLayerBuilds; }
    size_t TextBuilds() const { return fTextBuilds; }

    // Bytes of brush bitmaps and layers kept across paints.
    size_t fImageBudget = 128u * 1024 * 1024;

private:
    template <typename K>
    struct TImageEntry {
        K key;
        QImage image;
        uint64_t lastUse = 0;
    };
    template <typename K>
    const QImage& Kept(std::unordered_map<const TJDrawObject1*, TImageEntry<K>>& map,
                       const TJDrawObject1& o, K key, const std::function<QImage()>& make,
                       size_t& builds);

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
    std::unordered_map<const TJDrawObject1*, TImageEntry<TBrushKey>> fBrushes;
    std::unordered_map<const TJDrawObject1*, TImageEntry<TLayerKey>> fLayers;
    std::unordered_map<const TJDrawObject1*, TTextEntry> fTexts;
    uint64_t fPaintCount = 1;
    size_t fImageBytes = 0;
    size_t fBrushBuilds = 0;
    size_t fLayerBuilds = 0;
    size_t fTextBuilds = 0;
};

}  // namespace krv
