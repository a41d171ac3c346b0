/*
 * Resets a screen page to its empty defaults and compares two pages by content.
 */
#include "ScreenPage.h"

#include <algorithm>

namespace krv {

void TScreenPage::Clear() {
    fItems.clear();
    fPageWidth = 640;
    fPageHeight = 480;
    fPng.reset();
}

bool TScreenPage::operator==(const TScreenPage& o) const {
    // Objects are compared by what they point to, not by address. Lists of different lengths are
    // unequal.
    return fPageWidth == o.fPageWidth && fPageHeight == o.fPageHeight &&
           fPageBackColor == o.fPageBackColor && fPng == o.fPng &&
           std::equal(fItems.begin(), fItems.end(), o.fItems.begin(), o.fItems.end(),
                      [](const auto& a, const auto& b) { return *a == *b; });
}

}  // namespace krv
