/*
 * Takes a navigation command apart into kind, target, upper-case extension and rename pairs, and
 * builds a file command back from a name and pairs. Server prefixes are tried first, then "::URL
 * "; any other text is a file command, cut at ';' by SplitItems, whose first item is the file and
 * whose further items are tab-separated rename pairs.
 */
#include "DocumentCommand.h"

#include "ItemSplit.h"

namespace krv {

TKRVMenuNotify gJumpNotify;

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Empty when there is no dot or the last dot sits in a folder name: "a.d/file" gives "",
// "doc.krve" gives ".KRVE".
std::string UpperExtension(std::string_view name) {
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) {
        return {};
    }
    std::string ext(name.substr(dot));
    for (char& c : ext) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return ext;
}

}  // namespace

TRenameMap BuildRenameMap(const std::vector<std::string>& items, size_t first) {
    TRenameMap map;
    for (size_t i = first; i < items.size(); ++i) {
        // The added tab makes every item give at least one field, so fields[0] exists even for an
        // empty item; an item without a tab maps its source to "".
        const auto fields = SplitItems(items[i] + '\t', '\t');
        map[fields[0]] = fields.size() > 1 ? fields[1] : std::string();
    }
    return map;
}

TDocumentCommand ParseDocumentCommand(std::string_view command) {
    TDocumentCommand cmd;
    if (command.empty()) return cmd;
    struct Prefix {
        std::string_view text;
        TCommandKind kind;
    };
    // Prefixes match in their exact letter case, and "::BACK;" carries no target.
    static constexpr Prefix prefixes[] = {
        {":EXCEL:", ckExcel}, {":JPG:", ckImage}, {":PDF:", ckPdf}, {"::BACK;", ckBack}};
    for (const auto& p : prefixes) {
        if (StartsWith(command, p.text)) {
            cmd.kind = p.kind;
            if (p.kind != ckBack) cmd.target = std::string(command.substr(p.text.size()));
            return cmd;
        }
    }
    if (StartsWith(command, "::URL ")) {
        cmd.kind = ckUrl;
        // 6 skips "::URL "; the address ends at the first ';' or at the end of the command.
        const std::string_view rest = command.substr(6);
        cmd.target = std::string(rest.substr(0, rest.find(';')));
        return cmd;
    }
    const auto items = SplitItems(command, ';');
    cmd.kind = ckFile;
    cmd.target = items.empty() ? std::string() : items[0];
    cmd.extension = UpperExtension(cmd.target);
    cmd.renames = BuildRenameMap(items, 1);
    return cmd;
}

// Pairs follow in the map's ascending source order, each as ";source<TAB>destination": "a.krve"
// with X to Y gives "a.krve;X<TAB>Y".
std::string MakeFileCommand(std::string_view file, const TRenameMap& renames) {
    std::string cmd(file);
    for (const auto& [from, to] : renames) cmd += ";" + from + "\t" + to;
    return cmd;
}

}  // namespace krv
