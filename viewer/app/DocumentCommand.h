#pragma once

#include <map>
#include <string>
#include <string_view>

namespace krv {

// Source tag to destination tag, handed with a graphic screen.
using TRenameMap = std::map<std::string, std::string>;

// A document command cut at ";": the document (a project file name or a prefixed
// command) and the rename pairs that follow it, each source tab destination; a later
// pair with the same source wins, an item without a tab maps to the empty text.
struct TDocumentCommand {
    std::string name;
    TRenameMap renames;
};

TDocumentCommand SplitDocumentCommand(std::string_view cmd);

// The extension of a project file name, upper-cased: the text from its last "." after
// its last "\", "/" or ":"; empty when there is none.
std::string UpperExtension(std::string_view name);

}  // namespace krv
