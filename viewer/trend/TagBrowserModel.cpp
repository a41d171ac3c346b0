/*
 * Holds a sorted list of tab-separated catalogue lines and a current folder position, and derives
 * the browser's list, header and entry lookups from the two. SetCatalogue sorts the lines and
 * resets the position to the top level. EnterFolder and FolderUp edit the position as a "/"-joined
 * string. Entries, Header and FindEntry read that position against the lines. Entries and
 * FindEntry split every line again on each call.
 */
#include "TagBrowserModel.h"

#include <algorithm>

#include "TrendCatalogue.h"
#include "Utf8.h"

namespace krv {

// The result points into one of the arguments, so the caller must keep that vector alive while
// using it.
const std::vector<std::string>* TTagBrowserModel::PickSource(
    const std::vector<std::string>& trend, const std::vector<std::string>& project) {
    if (!trend.empty()) return &trend;
    if (!project.empty()) return &project;
    return nullptr;
}

void TTagBrowserModel::SetCatalogue(std::vector<std::string> lines) {
    fBMsl = std::move(lines);
    // A sorter set after this call does not re-sort lines already stored.
    if (fSorter) {
        fSorter(fBMsl);
    } else {
        SortCatalogue(fBMsl);
    }
    // The old folder may not exist in the new catalogue, so navigation restarts at the top.
    fBMPos.clear();
}

std::vector<TBrowserEntry> TTagBrowserModel::Entries() const {
    const std::vector<std::string> pos = CataloguePath(fBMPos);
    const size_t d = pos.size();
    const std::string prefix = fBMPos + "/";
    std::vector<TBrowserEntry> out;
    std::vector<std::string> seen;  // folded folder names, sorted
    for (const std::string& line : fBMsl) {
        const std::vector<std::string> fields = CatalogueFields(line);
        const std::string path = fields.empty() ? std::string() : fields[0];
        // At the top level (d == 0) no prefix test is made and every line counts. The prefix test
        // is exact in letter case, while folder names below are folded.
        if (d > 0 && path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::vector<std::string> elements = CataloguePath(path);
        // At position "A" (d = 1): "A/x" splits into two elements and lists tag "x"; "A/B/y"
        // splits into three and lists folder "B" once.
        if (elements.size() == d + 1) {
            out.push_back(TBrowserEntry{elements[d], false});
        } else if (elements.size() > d + 1) {
            const std::string key = FoldCase(elements[d]);
            // seen stays sorted because each key is inserted at its lower_bound, so the duplicate
            // check is a binary search while out keeps catalogue order.
            const auto at = std::lower_bound(seen.begin(), seen.end(), key);
            if (at != seen.end() && *at == key) continue;
            seen.insert(at, key);
            out.push_back(TBrowserEntry{elements[d], true});
        }
    }
    return out;
}

// Top level: label "TREND", no button. Position "A": button "TREND", label "A". Position "A/B":
// button "A", label "B".
TBrowserHeader TTagBrowserModel::Header() const {
    const std::vector<std::string> pos = CataloguePath(fBMPos);
    TBrowserHeader h;
    if (pos.empty()) {
        h.label = "TREND";
    } else if (pos.size() == 1) {
        h.buttonVisible = true;
        h.buttonText = "TREND";
        h.label = pos[0];
    } else {
        h.buttonVisible = true;
        h.buttonText = pos[pos.size() - 2];
        h.label = pos.back();
    }
    return h;
}

void TTagBrowserModel::EnterFolder(const std::string& name) {
    // The name is not checked against the catalogue, and a name holding "/" descends several
    // levels.
    fBMPos = fBMPos.empty() ? name : fBMPos + "/" + name;
}

void TTagBrowserModel::FolderUp() {
    const size_t slash = fBMPos.rfind('/');
    // "A/B" becomes "A", and "A" becomes the top level; at the top level the position stays empty.
    fBMPos = slash == std::string::npos ? std::string() : fBMPos.substr(0, slash);
}

const std::string* TTagBrowserModel::FindEntry(const std::string& text) const {
    // The match is exact in letter case. The returned pointer is valid until the next
    // SetCatalogue.
    const std::string full = fBMPos.empty() ? text : fBMPos + "/" + text;
    for (const std::string& line : fBMsl) {
        const std::vector<std::string> fields = CatalogueFields(line);
        if (!fields.empty() && fields[0] == full) return &line;
    }
    return nullptr;
}

}  // namespace krv
