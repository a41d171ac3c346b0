#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Source tag -> destination tag, carried by a command to a graphic screen.
using TRenameMap = std::map<std::string, std::string>;

enum TCommandKind {
    ckEmpty,  // only closes the drawer
    ckFile,   // a file of the project folder
    ckImage,  // ":JPG:" server path
    ckPdf,    // ":PDF:" server path
    ckExcel,  // ":EXCEL:" server path
    ckUrl,    // "::URL " address
    ckBack,   // "::BACK;"
};

// A document command taken apart.
struct TDocumentCommand {
    TCommandKind kind = ckEmpty;
    // File name, server path or web address.
    std::string target;
    // Upper-case extension of a file command, with its dot (".KRVE"); "" without one.
    std::string extension;
    TRenameMap renames;
};

// Builds the rename map from items (each "source<TAB>destination"; later pairs win).
TRenameMap BuildRenameMap(const std::vector<std::string>& items, size_t first);
TDocumentCommand ParseDocumentCommand(std::string_view command);
// A file command from a file name and rename pairs, as a graphic screen's jump builds it.
std::string MakeFileCommand(std::string_view file, const TRenameMap& renames);

// Navigation callbacks: a sender and a command; a sender, a path and a jump flag.
using TKRVMenuNotify = std::function<void(const void* sender, const std::string& command)>;
using TFileListCallback =
    std::function<void(const void* sender, const std::string& path, bool jump)>;

// Set by the side menu when it loads a menu file; graphic screens call it for jumps.
extern TKRVMenuNotify gJumpNotify;

}  // namespace krv
