#pragma once

// The generated live screen of the refresh, load and call-up benchmarks: 2,000 blocks over
// 500 tags with 3,000 expressions.
#include <cstdint>
#include <string>
#include <vector>

#include "MemStream.h"
#include "ScreenWriter.h"
#include "Wire.h"

namespace krv::bench {

constexpr int kObjects = 2000;
constexpr int kTags = 500;
constexpr int kConditions = 1000;  // plus one live text per object: 3,000 expressions

inline std::string Tag(int k) {
    return "[!T" + std::to_string(k) + "]";
}

// Object i shows "[!T(i mod 500)] + i"; the first 1,000 also switch their brush on a
// comparison. Every text differs, so every one is its own expression.
inline std::vector<std::string> ExpressionTexts() {
    std::vector<std::string> out;
    for (int i = 0; i < kObjects; ++i) out.push_back(Tag(i % kTags) + " + " + std::to_string(i));
    for (int i = 0; i < kConditions; ++i)
        out.push_back(Tag(i % kTags) + " > " + std::to_string(i % 100));
    return out;
}

inline std::vector<uint8_t> ScreenBytes() {
    krv::TScreenPage page;
    page.fPageWidth = 800;  // 40 columns of 20
    page.fPageHeight = 1000;
    const std::vector<std::string> texts = ExpressionTexts();
    for (int i = 0; i < kObjects; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'o');
        krv::TJDrawObject1& o = krv::AddObject(page, krv::okBlock, std::move(name));
        o.SetBox(static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 20, 18, 18);
        o.fTextAttrb[0].fTextR.assign(1, '=').append(texts[static_cast<size_t>(i)]);
        o.fTextAttrb[0].fTextColor = 0xFF000000;  // shown in black
        if (i < kConditions)
            o.fBrushAttrb.push_back(
                {.fExpR = texts[static_cast<size_t>(kObjects + i)], .fBkColor = 0xFFFF0000});
    }
    return krv::WriteScreen(page);
}

// A live frame that changes all 500 tags (doubles with a fraction, so every text changes).
inline std::vector<uint8_t> Frame(int round) {
    krv::TMemStream values;
    std::vector<uint8_t> codes;
    for (int k = 0; k < kTags; ++k) {
        krv::WriteInt32(values, k);
        codes.push_back(static_cast<uint8_t>(krv::WriteDouble(values, k % 100 + round + 0.25)));
    }
    krv::TMemStream f;
    krv::WriteInt32(f, 0);
    krv::WriteInt32(f, kTags);
    f.Write(codes.data(), codes.size());
    krv::WritePadToAlign(f);
    f.Write(values.Data(), values.Size());
    f.PutInt32At(0, static_cast<int32_t>(f.Size()));
    return f.Bytes();
}

}  // namespace krv::bench
