/*
 * Compares two file names by their FoldCase forms.
 */
#include "CaseFold.h"

namespace krv {

bool SameFileName(std::string_view a, std::string_view b) {
    return FoldCase(a) == FoldCase(b);
}

}  // namespace krv
