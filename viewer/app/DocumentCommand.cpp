/*
 * Cuts a document command into its document name and rename pairs, and takes the upper-cased
 * extension that picks the screen for a project file name.
 */
#include "DocumentCommand.h"

#include "ItemSplit.h"

namespace krv {

TDocumentCommand SplitDocumentCommand(std::string_view cmd) {
    TDocumentCommand dc;
    const auto items = SplitItems(cmd, ';');
    if (items.empty()) return dc;
    dc.name = items[0];
    for (size_t i = 1; i < items.size(); ++i) {
        const auto fields = SplitItems(items[i] + "\t", '\t');
        dc.renames[fields[0]] = fields.size() > 1 ? fields[1] : std::string();
    }
    return dc;
}

std::string UpperExtension(std::string_view name) {
    const size_t dot = name.find_last_of('.');
    const size_t sep = name.find_last_of("\\/:");
    // A dot before the last separator belongs to a folder: "dir.v1/file" gives empty text,
    // "a/b.krv" gives ".KRV" with its dot kept.
    if (dot == std::string_view::npos || (sep != std::string_view::npos && sep > dot)) return {};
    std::string ext(name.substr(dot));
    for (char& c : ext) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return ext;
}

}  // namespace krv
